#pragma once
// The open gate of a table: a lock of one byte of its data file at kOpenGateByte
// (TableLockPositions.h), taken through a descriptor of its own.
//
// A first open of a table that finds a journal left beside it holds the data file
// alone for a moment, to know that the writer of the journal is gone and to write the
// journal back before anyone reads the files. Every other open takes the data file's
// share lock, which that moment refuses. So the moment is spent with the gate held
// alone, and every open of the table's files passes the gate shared: a shared open
// that comes meanwhile waits for it, as for any short lock of the table, instead of
// being refused the table. Opens that pass the gate shared do not wait for each other.

#include <string>

namespace korvel {

class TTableOpenGate {
 public:
  TTableOpenGate() = default;
  ~TTableOpenGate() { Leave(); }
  TTableOpenGate(const TTableOpenGate&) = delete;
  TTableOpenGate& operator=(const TTableOpenGate&) = delete;

  // Enters the gate of the table whose data file is at `dataFileWinPath`, alone or
  // shared, trying within the lock budget (LockAttempts.h). False when it is not held:
  // the data file cannot be opened (the open that follows says why), or the budget ran
  // out.
  bool Enter(const std::string& dataFileWinPath, bool alone);
  void Leave();

 private:
  int fd_ = -1;
};

}  // namespace korvel
