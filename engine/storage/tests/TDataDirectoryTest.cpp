/*
 * Checks how a session shares directory objects between openers, and how a directory shares,
 * closes, creates, deletes and names its tables. The fixture tests put a table on disk, open it
 * through the directory, then read the counts and the result codes. Failures arrive in two ways: a
 * refusal is returned as a negative code, while a missing file or an unreachable server is raised
 * and read through RaisedCode. Opens and closes have to balance, since an object leaves its list
 * with the last close.
 */
#include "engine/storage/TDataDirectory.h"

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineTempFileName.h"
#include "engine/storage/tests/RemoteTestServer.h"
#include "engine/storage/tests/TableTestFixture.h"

using namespace korvel;
using namespace korvel::test;

TEST(DataSessionDirectories, MemoryDatabaseAndSharedFolders) {
  TDataSession session;
  TDataDirectory* memory = session.OpenDirectory("memory", "", false);
  EXPECT_EQ(memory->Folder(), "");
  // The name matches in spite of the spaces and the other case, so this is a second use of the
  // same object and not a new directory.
  EXPECT_EQ(session.OpenDirectory(" MEMORY ", "", false), memory);
  EXPECT_EQ(memory->UseCount(), 2);

  TDataDirectory* a = session.OpenDirectory("One", "C:\\Data\\Tables", false);
  // Folders match without regard to case, outer spaces or a trailing backslash. The first opener's
  // spelling stays, with the backslash added.
  TDataDirectory* b = session.OpenDirectory("Two", "  c:\\data\\TABLES\\ ", false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Folder(), "C:\\Data\\Tables\\");
  EXPECT_EQ(a->GetLocation(), "C:\\Data\\Tables\\");

  // An empty location under a name other than the memory one falls back to the session's current
  // folder.
  TDataDirectory* current = session.OpenDirectory("Other", "", false);
  EXPECT_EQ(current->Folder(), session.CurrentDir());

  // Three objects for five opens: memory, the shared folder and the current one. The shared folder
  // was opened twice, so its first close leaves the count at 3 and its second brings it to 2.
  EXPECT_EQ(session.DirectoryCount(), 3u);
  session.CloseDirectory(a, false);
  EXPECT_EQ(session.DirectoryCount(), 3u);
  session.CloseDirectory(a, false);
  EXPECT_EQ(session.DirectoryCount(), 2u);
  session.CloseDirectory(nullptr, false);
  session.CloseDirectory(a, false);  // no longer held: ignored
  EXPECT_EQ(session.DirectoryCount(), 2u);
}

TEST(DataSessionDirectories, RemoteSessionWithoutServerCannotConnect) {
  TDataSession session;
  session.SetRemote(true);
  // A remote session connects while opening the directory, so the error comes from OpenDirectory
  // itself.
  session.SetRemotePort(RemoteTestServer::StoppedPort());
  EXPECT_EQ(RaisedCode([&] { session.OpenDirectory("Db", "", false); }), KORVEL_REMOTECONNECT);
}

class DataDirectoryTest : public TableTest {};

TEST_F(DataDirectoryTest, SameNameInOtherCaseSharesTheTableObject) {
  MakeTable("People");
  TDataTable* first = OpenTable("People");
  // The trailing space and the case are both ignored: two opens raise the counts of one listed
  // table to 2.
  TDataTable* second = OpenTable("PEOPLE ");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->OpenCount(), 2);
  EXPECT_EQ(first->RetainCount(), 2);
  EXPECT_EQ(directory->TableCount(), 1u);
}

TEST_F(DataDirectoryTest, ExclusiveUseClashesUnlessOverridden) {
  MakeTable("People");
  TDataTable* shared = OpenTable("People");
  TDataTable* table = nullptr;
  EXPECT_EQ(directory->OpenTable("People", true, false, false, false, false, false, table), -KORVEL_OSEACCES);
  // The third argument lifts the clash. The caller then gets the table already open, still shared,
  // although it asked for exclusive use.
  EXPECT_EQ(directory->OpenTable("People", true, true, false, false, false, false, table), 0);
  EXPECT_EQ(table, shared);
  EXPECT_FALSE(table->Exclusive());  // the first opener's flags stay
}

TEST_F(DataDirectoryTest, ExclusiveTableRefusesOtherOpeners) {
  MakeTable("People");
  TDataTable* table = OpenTable("People", nullptr, true);
  ASSERT_TRUE(table->Exclusive());
  TDataTable* other = nullptr;
  // Even a request for shared use is refused while the table is held exclusively.
  EXPECT_EQ(directory->OpenTable("People", false, false, false, false, false, false, other), -KORVEL_OSEACCES);
}

TEST_F(DataDirectoryTest, CloseFreesAtTheLastCloseAndRefusesStrangers) {
  MakeTable("People");
  TDataTable* table = OpenTable("People");
  OpenTable("People");
  EXPECT_EQ(directory->CloseTable(table, false, false, false), 0);
  EXPECT_EQ(directory->TableCount(), 1u);
  EXPECT_EQ(table->RetainCount(), 1);
  EXPECT_EQ(directory->CloseTable(table, false, false, false), 0);
  EXPECT_EQ(directory->TableCount(), 0u);
  // The directory no longer lists the table after two closes for two opens, so a third is answered
  // with a code, not raised.
  EXPECT_EQ(directory->CloseTable(table, false, false, false), -KORVEL_OSENOENT);
}

TEST_F(DataDirectoryTest, OpenFailureListsNothing) {
  TDataTable* table = nullptr;
  // Unlike a clash, a missing file raises. The failed open must leave no entry behind, or later
  // calls would find a table that never opened.
  EXPECT_EQ(RaisedCode([&] { directory->OpenTable("Missing", false, false, false, false, false, false, table); }),
            KORVEL_OSENOENT);
  EXPECT_EQ(directory->TableCount(), 0u);
}

TEST_F(DataDirectoryTest, CreateRefusesAnOpenTable) {
  MakeTable("People");
  OpenTable("People");
  TDataTable* table = nullptr;
  // Creating, deleting and renaming are each refused while the table is open, and the name is
  // matched without regard to case here too.
  EXPECT_EQ(directory->CreateTable("people", false, false, TTableDefinition{}, table), -KORVEL_OSEACCES);
  EXPECT_EQ(directory->DeleteTable("people", false), -KORVEL_OSEACCES);
  EXPECT_EQ(directory->RenameTable("people", "Others", false, false), -KORVEL_OSEACCES);
}

TEST_F(DataDirectoryTest, TableExistsForOpenTablesAndFilesOnDisk) {
  MakeTable("People");
  EXPECT_TRUE(directory->TableExists("people.dat", false));
  EXPECT_TRUE(directory->TableExists("PEOPLE", false));
  // The second argument chooses where to look: a table on disk is not found among the in-memory
  // ones.
  EXPECT_FALSE(directory->TableExists("People", true));
  EXPECT_FALSE(directory->TableExists("Others", false));


  // An in-memory table lives in the file list between its cursors.
  TDataDirectory* memory = session->OpenDirectory("Memory", "", false);
  TDataTable* table = nullptr;
  ASSERT_EQ(memory->CreateTable("Scratch", true, false, TTableDefinition{}, table), 0);
  ASSERT_EQ(memory->CloseTable(table, false, true, false), 0);
  EXPECT_TRUE(memory->TableExists("scratch", true));
  EXPECT_FALSE(memory->TableExists("scratch", false));
  // The table outlived its only close, so it opens again by name, provided the fourth argument
  // asks for the in-memory one.
  EXPECT_EQ(memory->OpenTable("Scratch", false, false, true, false, false, false, table), 0);
  EXPECT_TRUE(table->InMemory());
}

TEST_F(DataDirectoryTest, TemporaryTableNamesSkipTakenOnes) {
  const std::string prefix = TempNamePrefix();
  EXPECT_EQ(directory->NewTempTableName(false), prefix + "0.DAT");
  MakeTable(prefix + "0");
  EXPECT_EQ(directory->NewTempTableName(false), prefix + "1.DAT");
  // Names in memory are checked apart from those on disk, so number 0, taken on disk, is still
  // free here.
  EXPECT_EQ(directory->NewTempTableName(true), prefix + "0.DAT");
}

TEST_F(DataDirectoryTest, DeleteANeverOpenedTable) {
  MakeTable("People");
  EXPECT_EQ(directory->DeleteTable("People", false), 0);
  EXPECT_FALSE(FileExists("People.DAT"));
  EXPECT_FALSE(FileExists("People.IDX"));
  // The first delete removed both the data and the index file, so the second finds nothing and
  // raises.
  EXPECT_EQ(RaisedCode([&] { directory->DeleteTable("People", false); }), KORVEL_OSENOENT);
}

TEST_F(DataDirectoryTest, RemoteDirectoryWithoutServerCannotConnect) {
  // The directory was opened while the session was local. Its later calls follow the session's
  // present mode, so each tries to connect, whereas GetLocation answers without a server.
  session->SetRemote(true);
  session->SetRemotePort(RemoteTestServer::StoppedPort());
  EXPECT_EQ(RaisedCode([&] { directory->TableExists("People", false); }), KORVEL_REMOTECONNECT);
  EXPECT_EQ(RaisedCode([&] { directory->StartTransaction(false); }), KORVEL_REMOTECONNECT);
  EXPECT_EQ(directory->GetLocation(), "Test");
  // Back to local, so that the fixture's cleanup does not run against a remote session.
  session->SetRemote(false);
}
