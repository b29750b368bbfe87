#pragma once
// The rollback journal's file (layout in TTableJournal.h), reached through POSIX calls
// on its Linux path rather than the process file list: it is never shared with another
// handle of this process, and only the holder of the table's write lock (or of the
// table alone) writes it. A writer keeps it open between writes and cuts it to nothing
// after each one (TTableJournal.h says how); the table's last close removes it. Its
// writes and whole reads are steps of the failing-file seam like the file layer's.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/TTableJournal.h"

namespace korvel {

// The journal's Linux path for a table whose data file is at `dataFileWinPath`: named
// after the data file as it lies on disk, so that every process finds the same journal
// however it spells the table's name.
std::string JournalPathOf(const std::string& dataFileWinPath);

// Writes all of `bytes` at `offset` of the file open as `fd`. Each call is one write step
// of the failing-file seam, as a write of the file layer is, so that a sweep of a
// table's steps stops and fails the journal's writes too: a failed step writes nothing,
// a step cut short its first half. False on failure (errno tells why).
bool WriteSteppedAt(int fd, std::span<const uint8_t> bytes, int64_t offset);

class TTableJournalFile {
 public:
  TTableJournalFile() = default;
  ~TTableJournalFile() { Close(); }
  TTableJournalFile(const TTableJournalFile&) = delete;
  TTableJournalFile& operator=(const TTableJournalFile&) = delete;

  void SetPath(const std::string& linuxPath) { linuxPath_ = linuxPath; }
  // Other processes have the table open too, and the last of them to close removes
  // the file.
  void SetShared(bool value) { shared_ = value; }
  const std::string& Path() const { return linuxPath_; }
  // Each append is one positioned write after the segments before it, synced to the
  // disk with `sync`. False on failure (errno tells why).
  bool Append(std::span<const uint8_t> segment, bool sync);
  // Segments were appended since the last cut.
  bool HasContent() const { return fd_ >= 0 && end_ > 0; }
  // Where the next segment goes: the bytes appended since the last cut.
  int64_t End() const { return fd_ >= 0 ? end_ : 0; }
  // Cuts the journal to nothing: the write it guarded is complete (or was written back).
  bool Cut();
  // Cuts the journal back to its first `end` bytes (segments appended before): the
  // writes the later segments guarded were written back.
  bool CutTo(int64_t end);
  // The journal as it lies in the file, when it starts with a segment (someone else's:
  // this object has appended nothing since its last cut). Raises 9217 when it started
  // but cannot be read.
  bool ReadStarted(std::vector<uint8_t>& image);
  // Closes the file, leaving it where it is.
  void Close();

 private:
  // Opens the file, again when it lost its name (a last close removed it meanwhile).
  bool OpenNamed();

  std::string linuxPath_;
  int fd_ = -1;
  int64_t end_ = 0;
  bool shared_ = false;
};

// The whole journal at a Linux path; false when there is none or it cannot be read.
bool ReadJournalFile(const std::string& linuxPath, std::vector<uint8_t>& image);
// The journal at the path starts with a segment.
bool JournalStarted(const std::string& linuxPath);
// Removes the journal at the path, when it was cut or `evenWithContent`; true when none
// is left.
bool RemoveJournalFile(const std::string& linuxPath, bool evenWithContent);

// Before a table's files are opened: a journal left by a writer that is gone is written
// back into the files at `tablePaths` (data, index, blob, Windows form) and removed, so
// that nothing of the interrupted write is read. The writer is gone when no open of any
// process holds the data file (an open holds its share lock until it closes); the
// table's open gate is held alone meanwhile (TableOpenGate.h). True when a journal was
// written back. A journal that another open holds the table for is left to it. A
// started journal that cannot be written back refuses the open, with the journal's
// path as the error's table: 9217 when it cannot be read, 10249 when the gate cannot
// be had, 9218 when a table file cannot be opened for writing or the write back
// fails; the journal stays for the next owner.
bool RecoverUnopenedTable(const std::array<std::string, kJournalFileCount>& tablePaths);

}  // namespace korvel
