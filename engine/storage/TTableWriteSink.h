#pragma once
// Where the data, index and blob files send every write of their own bytes (records,
// pages, headers, blocks) and every change of their length. An open table puts its
// rollback journal here, so that whatever a flush overwrites can be put back after a
// kill; without a sink (tests, files of no table) the bytes go straight to the file.
//
// The positioned transfers below are the one place where the table files' writes and
// the journal's reads of old contents meet the file layer.

#include <cstdint>
#include <span>

#include "engine/base/TFileHandler.h"

namespace korvel {

// Of a write's bytes, [Start, End) counted from its first byte.
struct TChangedStretch {
  uint32_t Start = 0;
  uint32_t End = 0;
};

class TTableWriteSink {
 public:
  virtual ~TTableWriteSink() = default;
  virtual void Write(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) = 0;
  // A write whose bytes outside the stretches `changed` (in ascending order, apart) are
  // those that CopyKnown gave for the same places: a sink that keeps old contents keeps
  // those of the stretches only.
  virtual void WriteChanged(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes,
                            std::span<const TChangedStretch> /*changed*/) {
    Write(file, offset, bytes);
  }
  virtual void SetLength(TFileHandler& file, int64_t length) = 0;
  // The file was read at `offset` and held `bytes` there (as on disk, still enciphered):
  // a sink that keeps old contents need not read them again when a write covers them.
  virtual void Saw(TFileHandler& /*file*/, int64_t /*offset*/, std::span<const uint8_t> /*bytes*/) {}
  // Copies into `into` the bytes the file holds at `offset` (as on disk), when the sink
  // knows them and no write it still holds covers them; false when it cannot tell.
  virtual bool CopyKnown(TFileHandler& /*file*/, int64_t /*offset*/, std::span<uint8_t> /*into*/) { return false; }
};

// Through `sink` when there is one, straight to the file otherwise.
void WriteTableBytes(TTableWriteSink* sink, TFileHandler& file, int64_t offset, const void* data, int32_t count);
// The same, for bytes that differ from the file's only inside `changed` (WriteChanged).
void WriteTableBytes(TTableWriteSink* sink, TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes,
                     std::span<const TChangedStretch> changed);
void SetTableFileLength(TTableWriteSink* sink, TFileHandler& file, int64_t length);
// Cuts a table file back to `length` when emptying it, synced when `sync`. A file
// that nobody else reads (`privately`) is cut only when it is longer, never synced:
// what lies past its end is never read before it is written again.
void CutTableFile(TTableWriteSink* sink, TFileHandler& file, int64_t length, bool privately, bool sync);

// Straight to the file.
void WriteFileBytes(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes);
void SetFileLength(TFileHandler& file, int64_t length);
// Reads up to bytes.size() bytes at `offset`; fewer only at the end of the file.
int64_t ReadFileBytes(TFileHandler& file, int64_t offset, std::span<uint8_t> bytes);
int64_t FileLength(TFileHandler& file);

}  // namespace korvel
