// Access databases shared between processes: writers wait for each other's
// transactions up to the busy time-out, a killed writer leaves the old rows, and an
// idle file copies whole.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/access/tests/AccessFixture.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/tests/ChildProcess.h"

namespace platform::access::testing {
namespace {

// Gives each test a table with one committed row, 'old' with N = 1, and a connection closed again
// before a child is forked, so that no child inherits it open. Parent and child talk over single
// bytes: the child reports when it holds its lock, and the parent decides when it may go on.
class SharedAccess : public AccessFixture {
 protected:
  SharedAccess() {
    connection.Execute("CREATE TABLE T (A varchar(10), N INT IDENTITY(1,1))");
    connection.Execute("INSERT INTO T (A) VALUES ('old')");
    connection.Close();
  }
  // A child that holds a write transaction with one new row, says 'y', and then
  // commits after `holdMs` or, with 0, rolls back when the parent says so.
  ForkedChild Writer(int holdMs) {
    // The string is copied into the child's function, which opens a connection of its own and does
    // not touch the fixture's.
    const std::string connectionString = connection.ConnectionString();
    return ForkedChild([connectionString, holdMs](int fromParent, int toParent) {
      TADOConnection child;
      child.SetConnectionString(connectionString);
      child.BeginTrans();
      child.Execute("INSERT INTO T (A) VALUES ('child')");
      // Sent only after the insert, so a parent that has read 'y' knows that the write transaction
      // is open. The exit codes 3 and 4 tell which of the two pipe steps failed.
      if (::write(toParent, "y", 1) != 1) ::_exit(3);
      if (holdMs > 0) {
        ::usleep(static_cast<useconds_t>(holdMs) * 1000);
        child.CommitTrans();
      }
      char go;
      // With `holdMs` 0 the transaction stays open for as long as this read blocks, so the parent
      // alone decides how long the lock lasts. With a positive value it was already committed
      // above.
      if (::read(fromParent, &go, 1) != 1) ::_exit(4);
      if (holdMs == 0) child.RollbackTrans();
    });
  }
};

TEST_F(SharedAccess, AWriterWaitsForAnotherTransaction) {
  // The 300 ms must stay below the connection's default busy time-out, or the parent's insert
  // would raise instead of waiting.
  ForkedChild child = Writer(300);
  ASSERT_EQ(child.Read(), 'y');
  connection.Execute("INSERT INTO T (A) VALUES ('parent')");  // waits for the child's commit
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_EQ(Scalar("SELECT Count(*) FROM T"), "3");
  // 'old' has 1, the child's row 2, and the parent's row, numbered after the child's commit, 3.
  EXPECT_EQ(Scalar("SELECT Max(N) FROM T"), "3");
}

TEST_F(SharedAccess, AWriterErrsClearlyAfterTheTimeOut) {
  // The child holds its lock until it is told to finish, so the insert cannot succeed within these
  // 100 ms.
  connection.SetBusyTimeoutMs(100);
  ForkedChild child = Writer(0);
  ASSERT_EQ(child.Read(), 'y');
  std::string message;
  try {
    connection.Execute("INSERT INTO T (A) VALUES ('parent')");
  } catch (const EDatabaseError& e) {
    // If nothing is raised the message stays empty, and both searches below fail.
    message = e.what();
  }
  EXPECT_NE(message.find("in use by another program"), std::string::npos) << message;
  EXPECT_NE(message.find("INSERT INTO T (A) VALUES ('parent')"), std::string::npos) << message;
  // The child rolls back here, before the table is read, so only the old row is left to count.
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_EQ(Scalar("SELECT A FROM T"), "old");
  EXPECT_EQ(Scalar("SELECT Count(*) FROM T"), "1");
}

TEST_F(SharedAccess, AWriterKilledInATransactionLeavesTheOldRows) {
  const std::string connectionString = connection.ConnectionString();
  ForkedChild child([connectionString](int, int toParent) {
    TADOConnection writer;
    writer.SetConnectionString(connectionString);
    writer.BeginTrans();
    writer.Execute("DELETE FROM T");
    // The child deletes the old row and adds 300 new ones without committing; it then pauses with
    // the transaction open, so the kill is what ends it.
    for (int i = 0; i < 300; ++i) writer.Execute("INSERT INTO T (A) VALUES ('" + std::string(10, 'k') + "')");
    if (::write(toParent, "y", 1) != 1) ::_exit(3);
    ::pause();
  });
  ASSERT_EQ(child.Read(), 'y');
  child.Kill();
  EXPECT_EQ(Scalar("SELECT A FROM T"), "old");
  EXPECT_EQ(Scalar("SELECT Count(*) FROM T"), "1");
  EXPECT_EQ(connection.IntegrityCheck(), "ok");
  connection.Execute("INSERT INTO T (A) VALUES ('next')");
  // The numbers given out in the killed transaction went with it: 'old' keeps 1 and the next row
  // gets 2, not 302.
  EXPECT_EQ(Scalar("SELECT Max(N) FROM T"), "2");
}

TEST_F(SharedAccess, AFileCopiedBetweenStatementsChecksClean) {
  for (int i = 0; i < 200; ++i) connection.Execute("INSERT INTO T (A) VALUES ('r" + std::to_string(i) + "')");
  auto query = Query("SELECT * FROM T");
  query->Open();  // read whole: no statement stays open
  query->Last();
  std::filesystem::copy_file(DatabaseLinux(), folder.Linux("copy.mdb"));
  TADOConnection copy;
  copy.SetConnectionString(ConnectionStringFor(folder.Win("copy.mdb")));
  EXPECT_EQ(copy.IntegrityCheck(), "ok");
  // The fixture's Query helper is bound to the fixture's own connection, so the query on the copy
  // is put together by hand. It must count the 'old' row and the 200 added ones.
  auto counted = std::make_unique<TADOQuery>();
  counted->SetConnection(&copy);
  counted->SQL().Add("SELECT Count(*) FROM T");
  counted->Open();
  EXPECT_EQ(counted->Fields(0)->AsInteger(), 201);
  // No side file may stand next to the database, for the copy took the .mdb file alone and would
  // lack whatever such a file still held.
  EXPECT_FALSE(std::filesystem::exists(DatabaseLinux() + "-journal"));
  EXPECT_FALSE(std::filesystem::exists(DatabaseLinux() + "-wal"));
}

}  // namespace
}  // namespace platform::access::testing
