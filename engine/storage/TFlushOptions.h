#pragma once
// What a flush of a table's buffers writes, as options instead of a row of flags.

namespace korvel {

// The open table's flush: which headers are written even when unchanged, and how far.
struct TTableFlush {
  bool Trim = false;         // the caches shrink back to their configured size
  bool DataHeader = false;
  bool IndexHeader = false;
  bool BlobHeader = false;
  bool ToDisk = false;       // through the system's buffers onto the disk
};

// A cursor's flush after a write: which files the write changed.
struct TWriteFlush {
  bool DataChanged = false;
  bool IndexChanged = false;
  bool BlobChanged = false;
  bool ToDisk = false;       // through the system's buffers onto the disk (shared path)
  bool SharedPath = false;   // an exclusive cursor flushes as a shared one does
};

}  // namespace korvel
