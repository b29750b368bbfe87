/*
 * Runs the database component against test folders and checks what it accepts, what it refuses and
 * what a refusal leaves behind. A persistent database comes from NewDatabase and has its own name
 * and settings, while a temporary one comes from the session's OpenDatabase, which counts its
 * users and has to be matched by CloseDatabase. Both kinds are found through the default session
 * component, so the tests read its lookup, its database count and the engine session's directory
 * count to see who holds what. The last tests start from an open database with one record and
 * judge transactions by the record count.
 */
#include <filesystem>

#include "engine/sql/SessionTexts.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/sql/tests/SessionFixture.h"
#include "engine/storage/TDataSession.h"
#include "platform/text/Gbk.h"

namespace korvel::test {
namespace {

using TKORVELDatabaseTest = SessionTest;

// In GBK the second byte of a character can have the value of a backslash, so a plain byte search
// would take such a name for a path. The scan has to step over both bytes and still notice a real
// separator right after the character.
TEST(IsPathLikeName, ColonOrBackslashOutsideDoubleByteCharacters) {
  struct Case {
    std::string name;
    bool pathLike;
  };
  const Case cases[] = {
      {"Reports", false},
      {"C:", true},
      {"data\\2024", true},
      {"\\\\server\\share", true},
      {platform::Gbk("乗"), false},          // 81 5C: the 5C is the trail byte
      {platform::Gbk("乗表"), false},
      {platform::Gbk("乗") + "\\x", true},  // a backslash after the character
      {platform::Gbk("统计") + ":", true},
      {"", false},
  };
  // The names are GBK bytes, so they are converted for a readable failure message.
  for (const Case& c : cases) EXPECT_EQ(IsPathLikeName(c.name), c.pathLike) << platform::GbkToUtf8(c.name);
}

TEST_F(TKORVELDatabaseTest, NameRefusals) {
  TKORVELDatabase& database = NewDatabase("", folder.Win(""));
  // A missing name is refused at opening, not when the component is set up.
  EXPECT_EQ(RaisedMessage([&] { database.Open(); }), sesstext::kDatabaseNameMissing);
  EXPECT_EQ(RaisedMessage([&] { database.SetDatabaseName("C:\\data"); }),
            Formatted(sesstext::kDatabaseNameInvalid, "C:\\data"));
  database.SetDatabaseName(platform::Gbk("乗"));  // not path-like
  database.Open();
  EXPECT_TRUE(database.Connected());
  // Name, folder and session are all fixed while the database is open; each setter raises before
  // anything changes hands, and the Close below makes the session name settable again.
  EXPECT_EQ(RaisedMessage([&] { database.SetDatabaseName("Other"); }), sesstext::kDatabaseOpen);
  EXPECT_EQ(RaisedMessage([&] { database.SetDirectory("C:\\"); }), sesstext::kDatabaseOpen);
  EXPECT_EQ(RaisedMessage([&] { database.SetSessionName("Other"); }), sesstext::kDatabaseOpen);
  database.Close();
  // The setter takes a session name that does not exist; only Open looks it up and raises.
  database.SetSessionName("Nowhere");
  EXPECT_EQ(RaisedMessage([&] { database.Open(); }), Formatted(sesstext::kSessionNameInvalid, "Nowhere"));
  EXPECT_FALSE(database.Connected());
}

TEST_F(TKORVELDatabaseTest, SlashesReadAsBackslashesOnlyInRelease324) {
  struct Case {
    EngineRelease release;
    bool slashRefused;
    std::string directory;
    std::string remote;
  };
  // R312 keeps both texts exactly as set, blanks included. R324 turns the folder's slashes into
  // backslashes and strips the remote name of its outer blanks and separators, so " /base/ "
  // becomes "base".
  const Case cases[] = {
      {EngineRelease::R312, false, "C:/data/2024", " /base/ "},
      {EngineRelease::R324, true, "C:\\data\\2024", "base"},
  };
  for (const Case& c : cases) {
    SetEngineRelease(c.release);
    TKORVELDatabase database(nullptr);
    // An empty message means nothing was raised, so "a/b" is an ordinary name in R312 and a
    // refused one in R324.
    EXPECT_EQ(RaisedMessage([&] { database.SetDatabaseName("a/b"); }).empty(), !c.slashRefused);
    database.SetDirectory("C:/data/2024");
    database.SetRemoteDatabase(" /base/ ");
    EXPECT_EQ(database.Directory(), c.directory);
    EXPECT_EQ(database.RemoteDatabase(), c.remote);
  }
  // The release is not a setting of one database, so without this it would stay at R324 after the
  // loop.
  SetEngineRelease(EngineRelease::R312);
}

TEST_F(TKORVELDatabaseTest, SameNameTwiceIsRefusedUnlessBothShareHandles) {
  NewDatabase("Reports", folder.Win(""));
  TKORVELDatabase& second = NewDatabase("", folder.Win(""));
  // Names are compared without regard to case: "REPORTS" collides with "Reports".
  EXPECT_EQ(RaisedMessage([&] { second.SetDatabaseName("REPORTS"); }),
            Formatted(sesstext::kDatabaseNameExists, "REPORTS"));

  // The sharing flag is set on both databases before the refused name is tried again.
  static_cast<TKORVELDatabase&>(*owned[0]).SetHandleShared(true);
  second.SetHandleShared(true);
  second.SetDatabaseName("REPORTS");
  EXPECT_EQ(second.DatabaseName(), "REPORTS");
}

TEST_F(TKORVELDatabaseTest, SharedHandleIsBorrowedAndReleasedByItsOwner) {
  TKORVELDatabase& first = NewDatabase("", folder.Win(""));
  first.SetHandleShared(true);
  first.SetDatabaseName("Shared");
  // The second database gets no folder of its own, so the handle it ends up with can only be the
  // first one's.
  TKORVELDatabase& second = NewDatabase("", std::string());
  second.SetHandleShared(true);
  second.SetDatabaseName("Shared");
  first.Open();
  second.Open();
  EXPECT_EQ(second.Handle(), first.Handle());
  EXPECT_EQ(first.Handle()->UseCount(), 1);  // no engine call for the second
  MakePeople(first, "people", {1, 2});
  second.Close();
  EXPECT_EQ(RecordCount(first, "people"), 2);  // the first keeps working
  // Closing the borrower leaves the engine's directory open; the count drops from 1 to 0 only when
  // the owner closes.
  EXPECT_EQ(DefaultSessionComponent->Handle()->DirectoryCount(), 1u);
  first.Close();
  EXPECT_EQ(DefaultSessionComponent->Handle()->DirectoryCount(), 0u);
}

TEST_F(TKORVELDatabaseTest, FolderPathIsAcceptedOnlyAsATemporaryDatabase) {
  const std::string path = folder.Win("");
  TKORVELDatabase& persistent = NewDatabase("", path);
  EXPECT_EQ(RaisedMessage([&] { persistent.SetDatabaseName(path); }), Formatted(sesstext::kDatabaseNameInvalid, path));

  // The path refused as a name just above is accepted here, and it also becomes the temporary
  // database's folder. The call itself counts as the first user.
  TKORVELDatabase* temporary = DefaultSessionComponent->OpenDatabase(path, nullptr);
  EXPECT_TRUE(temporary->Temporary());
  EXPECT_TRUE(temporary->Connected());
  EXPECT_EQ(temporary->Directory(), path);
  EXPECT_EQ(temporary->UserCount(), 1);
}

TEST_F(TKORVELDatabaseTest, TemporaryDatabaseServesEveryTableOfItsFolder) {
  const std::string path = folder.Win("");
  TKORVELDatabase* database = DefaultSessionComponent->OpenDatabase(path, nullptr);
  MakePeople(*database, "data", {1, 2, 3});
  MakePeople(*database, "zb", {4});
  // The same path in other letter case finds the existing database instead of making a second one,
  // and raises its user count from 1 to 2. That is why two CloseDatabase calls follow.
  EXPECT_EQ(DefaultSessionComponent->OpenDatabase(platform::GbkUpperAscii(path), nullptr), database);
  EXPECT_EQ(database->UserCount(), 2);
  EXPECT_EQ(RecordCount(*database, "data"), 3);
  EXPECT_EQ(RecordCount(*database, "zb"), 1);

  DefaultSessionComponent->CloseDatabase(database);
  DefaultSessionComponent->CloseDatabase(database);
  EXPECT_EQ(DefaultSessionComponent->FindDatabase(path), database);  // KeepConnections
  EXPECT_TRUE(database->Connected());
}

TEST_F(TKORVELDatabaseTest, TemporaryDatabaseWithoutKeepConnectionGoesWithItsLastUser) {
  // Has to come before OpenDatabase: the new temporary database takes its KeepConnection from the
  // session.
  DefaultSessionComponent->SetKeepConnections(false);
  const std::string path = folder.Win("");
  TKORVELDatabase* database = DefaultSessionComponent->OpenDatabase(path, nullptr);
  EXPECT_FALSE(database->KeepConnection());
  DefaultSessionComponent->CloseDatabase(database);
  // The only user has left, so the session no longer knows the database and the pointer must not
  // be used from here on.
  EXPECT_EQ(DefaultSessionComponent->FindDatabase(path), nullptr);
}

TEST_F(TKORVELDatabaseTest, DeactivationFreesTemporaryAndClosesPersistentDatabases) {
  TKORVELDatabase& persistent = NewDatabase("Kept", folder.Win(""));
  // Even a database told to keep its connection is closed when the session is deactivated.
  persistent.SetKeepConnection(true);
  persistent.Open();
  const std::string path = folder.Win("");
  DefaultSessionComponent->OpenDatabase(path, nullptr);
  ASSERT_EQ(DefaultSessionComponent->DatabaseCount(), 2);

  DefaultSessionComponent->SetActive(false);
  EXPECT_FALSE(EngineInitialized());
  EXPECT_EQ(DefaultSessionComponent->FindDatabase(path), nullptr);
  // Of the two databases only the temporary one is gone; the persistent one stays registered,
  // closed but ready to open again.
  EXPECT_EQ(DefaultSessionComponent->DatabaseCount(), 1);
  EXPECT_FALSE(persistent.Connected());
  EXPECT_EQ(persistent.Directory(), folder.Win(""));  // settings kept

  persistent.Open();  // activates the session again
  EXPECT_TRUE(persistent.Connected());
  EXPECT_TRUE(DefaultSessionComponent->Active());
}

TEST_F(TKORVELDatabaseTest, NamedDatabaseDisplacesAnIdleTemporaryOne) {
  const std::string name = "Memory";  // the in-memory database: no folder needed
  TKORVELDatabase* temporary = DefaultSessionComponent->OpenDatabase(name, nullptr);
  TKORVELDatabase& named = NewDatabase("", folder.Win(""));
  // While the temporary database still has a user, its name is taken.
  EXPECT_EQ(RaisedMessage([&] { named.SetDatabaseName(name); }), Formatted(sesstext::kDatabaseNameExists, name));

  DefaultSessionComponent->CloseDatabase(temporary);  // idle now, still connected
  named.SetDatabaseName(name);
  EXPECT_EQ(DefaultSessionComponent->FindDatabase(name), &named);
  // The count of 1 shows that the idle temporary database was removed, not merely hidden behind
  // the named one.
  EXPECT_EQ(DefaultSessionComponent->DatabaseCount(), 1);
}

TEST_F(TKORVELDatabaseTest, KeepConnectionOffClosesAnUnusedDatabase) {
  TKORVELDatabase& database = NewDatabase("Reports", folder.Win(""));
  database.Open();
  // Switching the setting off takes effect at once, as no dataset is using the database.
  database.SetKeepConnection(false);
  EXPECT_FALSE(database.Connected());
}

TEST_F(TKORVELDatabaseTest, LongFolderReachesTheEngineWhole) {
  // Two folders that agree in their first 255 bytes.
  const std::string stem = std::string(200, 'a') + "/" + std::string(60, 'b');
  // The shared stem is 200 + 1 + 60 = 261 bytes and the paths differ only in the digit after it. A
  // path cut at 255 bytes would make both folders the same.
  std::filesystem::create_directories(folder.Linux(stem + "1"));
  std::filesystem::create_directories(folder.Linux(stem + "2"));
  ASSERT_GT(folder.Win(stem + "1").size(), 255u);

  TKORVELDatabase* first = DefaultSessionComponent->OpenDatabase(folder.Win(stem + "1"), nullptr);
  MakePeople(*first, "data", {1});
  TKORVELDatabase* second = DefaultSessionComponent->OpenDatabase(folder.Win(stem + "2"), nullptr);
  EXPECT_NE(second->Handle(), first->Handle());
  // Had the path been cut, the second database would find the table just made in the first folder.
  EXPECT_FALSE(second->Handle()->TableExists("data", false));
  EXPECT_TRUE(std::filesystem::exists(folder.Linux(stem + "1/data.DAT")));
}

TEST_F(TKORVELDatabaseTest, ClosingClosesItsDataSetsLastAttachedFirst) {
  TKORVELDatabase& database = NewDatabase("Reports", folder.Win(""));
  database.Open();
  MakePeople(database, "first", {1});
  MakePeople(database, "second", {2});
  // Declared before the tables, so it outlives them: their AfterClose handlers write into it.
  std::vector<std::string> closed;
  std::vector<std::unique_ptr<TKORVELTable>> tables;
  for (const char* name : {"first", "second"}) {
    tables.push_back(std::make_unique<TKORVELTable>());
    tables.back()->SetDatabaseName("Reports");
    tables.back()->SetTableName(name);
    tables.back()->AfterClose = [&closed, name](platform::TDataSet&) { closed.emplace_back(name); };
    tables.back()->Open();
  }
  ASSERT_EQ(database.DataSetCount(), 2);
  database.Close();
  EXPECT_FALSE(tables[0]->Active());
  EXPECT_FALSE(tables[1]->Active());
  // The tables were opened as first, second, so closing from the last attached gives the reverse
  // order.
  EXPECT_EQ(closed, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(database.DataSetCount(), 0);
}

TEST_F(TKORVELDatabaseTest, RemoteSessionIsRefusedAndLeftInactive) {
  auto* session = new TKORVELSession(nullptr);
  owned.emplace_back(session);
  session->SetSessionName("Far");
  session->SetSessionType(stRemote);
  TKORVELDatabase& database = NewDatabase("Remote", std::string());
  database.SetSessionName("Far");
  database.SetRemoteDatabase("\\base\\");
  // Opening the database is what would activate its session; after the refusal neither may be left
  // half open.
  EXPECT_EQ(RaisedCode([&] { database.Open(); }), 11280);
  EXPECT_FALSE(session->Active());
  EXPECT_FALSE(database.Connected());
}

// --- Transactions ---------------------------------------------------------------------------

class DatabaseTransactionTest : public SessionTest {
 protected:
  // The base set-up has to run first, as it prepares what NewDatabase relies on. The one record
  // made here is the baseline the tests count from.
  void SetUp() override {
    SessionTest::SetUp();
    database = &NewDatabase("Reports", folder.Win(""));
    database->Open();
    MakePeople(*database, "people", {1});
  }
  // Appends through a cursor on the database's own handle, so that the records belong to the
  // transaction started on that database. The cursor is closed again before the caller commits or
  // rolls back.
  void AppendTwo() {
    TDataCursor cursor(*database->Handle());
    cursor.SetTableName("people");
    cursor.Open();
    AppendNumbered(cursor, 2);
    AppendNumbered(cursor, 3);
    cursor.Close();
  }
  TKORVELDatabase* database = nullptr;
};

TEST_F(DatabaseTransactionTest, RollbackLeavesNothing) {
  database->StartTransaction();
  AppendTwo();
  database->Rollback();
  EXPECT_FALSE(database->InTransaction());
  EXPECT_EQ(RecordCount(*database, "people"), 1);
}

TEST_F(DatabaseTransactionTest, CommitKeepsTheRecords) {
  database->StartTransaction();
  AppendTwo();
  database->Commit(true);
  EXPECT_FALSE(database->InTransaction());
  // Reopening makes the count come from the stored table: 1 record from the set-up plus 2 appended
  // is 3.
  database->Close();
  database->Open();
  EXPECT_EQ(RecordCount(*database, "people"), 3);
}

TEST_F(DatabaseTransactionTest, Refusals) {
  const std::string none = Formatted(sesstext::kNoTransaction, "Reports");
  EXPECT_EQ(RaisedMessage([&] { database->Commit(false); }), none);
  EXPECT_EQ(RaisedMessage([&] { database->Rollback(); }), none);
  database->StartTransaction();
  EXPECT_EQ(RaisedMessage([&] { database->StartTransaction(); }), Formatted(sesstext::kTransactionActive, "Reports"));
  // The refused second start leaves the first transaction running, so this rollback has something
  // to end.
  database->Rollback();
  database->Close();
  EXPECT_EQ(RaisedMessage([&] { database->StartTransaction(); }), sesstext::kDatabaseClosed);
  // The closed state is checked before the transaction: the same calls that raised kNoTransaction
  // on the open database now report that it is closed.
  EXPECT_EQ(RaisedMessage([&] { database->Commit(false); }), sesstext::kDatabaseClosed);
  EXPECT_EQ(RaisedMessage([&] { database->Rollback(); }), sesstext::kDatabaseClosed);
}

}  // namespace
}  // namespace korvel::test
