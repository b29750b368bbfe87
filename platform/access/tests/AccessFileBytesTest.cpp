// The bytes of an open database for a backup, and the exclusive hold of a restore:
// the copy is the database as committed, reading it inside the program's own
// transaction keeps that transaction's lock, and the hold shuts out other programs and
// is refused while one uses the file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/access/AccessFileBytes.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/files/WholeFile.h"
#include "platform/tests/ChildProcess.h"

namespace platform::access::testing {
namespace {

class AccessFileBytes : public AccessFixture {
 protected:
  AccessFileBytes() {
    connection.Execute("CREATE TABLE T (N INTEGER)");
    connection.Execute("INSERT INTO T VALUES (1)");
  }
  // 'y' when a child process could write to the database at once, 'n' when not.
  char ChildCanWrite() {
    const std::string file = DatabaseWin();
    ForkedChild child([file](int, int toParent) {
      char answer = 'y';
      try {
        TADOConnection other;
        other.SetBusyTimeoutMs(0);
        other.SetConnectionString(ConnectionStringFor(file));
        other.Execute("INSERT INTO T VALUES (9)");
      } catch (const std::exception&) {
        answer = 'n';
      }
      if (::write(toParent, &answer, 1) != 1) ::_exit(1);
    });
    return child.Read();
  }
};

TEST_F(AccessFileBytes, TheCopyIsTheCommittedDatabaseAndTheLocksStay) {
  std::string onDisk;
  ASSERT_TRUE(ReadWholeFile(DatabaseWin(), onDisk));
  EXPECT_TRUE(ReadDatabaseBytes(connection) == onDisk);
  // Inside the program's own transaction the copy is read under its lock, which stays.
  connection.BeginTrans();
  ReadDatabaseBytes(connection);
  EXPECT_EQ(ChildCanWrite(), 'n');
  connection.RollbackTrans();
  EXPECT_EQ(ChildCanWrite(), 'y');
  // Outside one, the read transaction ends with the copy.
  ReadDatabaseBytes(connection);
  EXPECT_FALSE(connection.InTransaction());
  EXPECT_EQ(ChildCanWrite(), 'y');
}

TEST_F(AccessFileBytes, TheExclusiveHoldShutsOthersOutAndWaitsForNone) {
  {
    TExclusiveDatabaseHold hold(connection);
    EXPECT_EQ(ChildCanWrite(), 'n');
  }
  EXPECT_EQ(ChildCanWrite(), 'y');

  const std::string file = DatabaseWin();
  ForkedChild writer([file](int fromParent, int toParent) {
    TADOConnection other;
    other.SetConnectionString(ConnectionStringFor(file));
    other.BeginTrans();
    other.Execute("INSERT INTO T VALUES (5)");
    char c = 'r';
    if (::write(toParent, &c, 1) != 1 || ::read(fromParent, &c, 1) != 1) ::_exit(1);
    other.RollbackTrans();
  });
  ASSERT_EQ(writer.Read(), 'r');
  connection.SetBusyTimeoutMs(0);
  EXPECT_THROW(TExclusiveDatabaseHold hold(connection), std::exception);
  EXPECT_FALSE(connection.InTransaction());
}

}  // namespace
}  // namespace platform::access::testing
