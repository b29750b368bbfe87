#pragma once
// The bytes of an open Access database as one consistent state, for a backup that
// copies the file while the program keeps it open. The bytes are read under a read
// transaction, so no other connection or program can commit in between, and through
// the connection's own file handle: opening the file a second time in this process
// and closing it again would drop the locks the connection holds on it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::access {

class TADOConnection;

// The whole file of the connection's database (opening the connection when it is
// closed). Raises EDatabaseError when the file cannot be read or another program
// holds it for writing past the busy time-out.
std::string ReadDatabaseBytes(TADOConnection& connection);

// Takes one piece of the file: its bytes, the bytes read so far (these included) and
// the file's size. False stops the reading.
using DatabasePieceTaker = std::function<bool(std::string_view piece, int64_t done, int64_t size)>;

// The same file as ReadDatabaseBytes, as one consistent state under the same lock, but
// handed on in pieces of at most 1 MiB from the start, so that a big database need not
// be held in memory. False when `take` stopped it; raises as ReadDatabaseBytes does,
// and passes on what `take` raises (the read transaction is ended either way).
bool ReadDatabasePieces(TADOConnection& connection, const DatabasePieceTaker& take);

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
