#pragma once
// The bytes of an open Access database as one consistent state, for a backup that
// copies the file while the program keeps it open. The bytes are read under a read
// transaction, so no other connection or program can commit in between, and through
// the connection's own file handle: opening the file a second time in this process
// and closing it again would drop the locks the connection holds on it.

#include <string>

namespace platform::access {

class TADOConnection;

// The whole file of the connection's database (opening the connection when it is
// closed). Raises EDatabaseError when the file cannot be read or another program
// holds it for writing past the busy time-out.
std::string ReadDatabaseBytes(TADOConnection& connection);

// Holds the database of a connection for this process alone: while it exists no
// other connection or program can read or write the file. A journal left by a
// writer that was killed is rolled back first, so nothing of it can reach a file
// renamed over this one later.
class TExclusiveDatabaseHold {
 public:
  // Raises EDatabaseError when another connection or program uses the file.
  explicit TExclusiveDatabaseHold(TADOConnection& connection);
  ~TExclusiveDatabaseHold();
  TExclusiveDatabaseHold(const TExclusiveDatabaseHold&) = delete;
  TExclusiveDatabaseHold& operator=(const TExclusiveDatabaseHold&) = delete;

 private:
  TADOConnection& connection_;
};

}  // namespace platform::access
