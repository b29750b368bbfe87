#pragma once
// The rollback journal's file (layout in TTableJournal.h), reached through POSIX calls
// on its resolved path rather than the process file list: it is never shared with
// another handle of this process, it exists only while one write of its table runs,
// and whoever owns the table's write lock is the only one who touches it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/storage/TTableJournal.h"

namespace korvel {

class TTableJournalFile {
 public:
  TTableJournalFile() = default;
  ~TTableJournalFile();
  TTableJournalFile(const TTableJournalFile&) = delete;
  TTableJournalFile& operator=(const TTableJournalFile&) = delete;

  // The journal's path (Windows form, as the table's files are named).
  void SetPath(const std::string& winPath);
  // The first append creates the file (emptying a stale one); each append is one
  // positioned write after the segments before it, synced to the disk with `sync`.
  // False on failure (errno tells why).
  bool Append(std::span<const uint8_t> segment, bool sync);
  bool Opened() const { return fd_ >= 0; }
  // Removes the file and closes it: the journal is cut to nothing.
  void Remove();
  // Closes the file and leaves it where it is, for the table's next owner to write back.
  void Leave();

 private:
  std::string linuxPath_;
  int fd_ = -1;
  int64_t end_ = 0;
};

// The whole journal at a Windows-form path; false when there is none or it cannot be
// read.
bool ReadJournalFile(const std::string& winPath, std::vector<uint8_t>& image);
// Removes a journal at a Windows-form path; true when none is left.
bool RemoveJournalFile(const std::string& winPath);
bool JournalFileExists(const std::string& winPath);

// Before a table's files are opened: a journal left by a writer that is gone is written
// back into the files at `tablePaths` (data, index, blob, Windows form) and removed,
// so that nothing of the interrupted write is read. The writer is gone when no open of
// any process holds the data file (an open holds its share lock until it closes). True
// when a journal was written back.
bool RecoverUnopenedTable(const std::string& journalPath, const std::array<std::string, kJournalFileCount>& tablePaths);

}  // namespace korvel
