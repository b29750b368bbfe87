#include "engine/storage/TDataTable.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/TFileList.h"
#include "engine/storage/TableFileNames.h"
#include "engine/storage/tests/TableTestFixture.h"

using namespace korvel;
using namespace korvel::test;

class DataTableTest : public TableTest {};

TEST_F(DataTableTest, CreateWithoutBlobFieldsMakesNoBlobFile) {
  MakeTable("People");
  EXPECT_TRUE(FileExists("People.DAT"));
  EXPECT_TRUE(FileExists("People.IDX"));
  EXPECT_FALSE(FileExists("People.BLB"));
  // The name is matched without regard to case, and its extension is dropped, so this opens the
  // table made as "People".
  TDataTable* table = OpenTable("people.dat");
  EXPECT_FALSE(table->HasBlobFields());
  EXPECT_FALSE(table->BlobFile().Handler().Opened);
  directory->CloseTable(table, false, false, false);
  EXPECT_EQ(directory->DeleteTable("People", false), 0);
  EXPECT_FALSE(FileExists("People.DAT"));
}

TEST_F(DataTableTest, BlobFileTakesTheDataFilesBlockSize) {
  MakeTable("Notes", 2);
  EXPECT_TRUE(FileExists("Notes.BLB"));
  TDataTable* table = OpenTable("Notes");
  EXPECT_TRUE(table->BlobFile().Handler().Opened);
  // The block size is handed from the data file to the blob file, so the two cannot disagree.
  EXPECT_EQ(Blob(*table).blockSizeGiven, 512u);
}

TEST_F(DataTableTest, MissingIndexFileIsMadeAgain) {
  MakeTable("People");
  ASSERT_EQ(std::remove(folder.Linux("People.IDX").c_str()), 0);
  TDataTable* table = OpenTable("People");
  // A lost index file does not stop the open. IndexRecreated() tells the caller that the index is
  // a new one.
  EXPECT_TRUE(table->IndexRecreated());
  EXPECT_TRUE(table->IndexFile().Handler().Opened);
  EXPECT_TRUE(FileExists("People.IDX"));
}

TEST_F(DataTableTest, MissingDataFileFailsAndLeavesNothingOpen) {
  MakeTable("People");
  ASSERT_EQ(std::remove(folder.Linux("People.DAT").c_str()), 0);
  TDataTable* table = nullptr;
  EXPECT_EQ(RaisedCode([&] { directory->OpenTable("People", false, false, false, false, false, false, table); }),
            KORVEL_OSENOENT);
  // The index file is still there, so an open that fails halfway could leave it open; the
  // process-wide list shows that no file stayed behind.
  EXPECT_EQ(ProcessFileList().Count(), 0u);
}

TEST_F(DataTableTest, FilesCloseAtTheLastClose) {
  MakeTable("People");
  TDataTable* table = OpenTable("People");
  // Opening the table again returns no second set of files but raises the open count to 2, so it
  // takes two Close calls to close them.
  OpenTable("People");
  table->Close(false);
  EXPECT_TRUE(table->Opened());
  EXPECT_TRUE(table->DataFile().Handler().Opened);
  table->Close(false);
  EXPECT_FALSE(table->Opened());
  EXPECT_FALSE(table->DataFile().Handler().Opened);
  EXPECT_FALSE(table->IndexFile().Handler().Opened);
  table->Close(false);  // not open: nothing
  EXPECT_EQ(table->OpenCount(), 0);
}

TEST_F(DataTableTest, ClosingAnExclusiveTableWritesOrDiscards) {
  // Discarding takes effect just for a table that is both exclusive and temporary; an exclusive
  // table that is not temporary is written even when discard is asked for. A shared table writes
  // nothing at its close.
  struct {
    bool exclusive, temporary, discard;
    int expectedWrites;
  } cases[] = {{true, false, false, 1}, {true, false, true, 1}, {true, true, false, 1}, {true, true, true, 0},
               {false, false, false, 0}};
  MakeTable("People");
  for (const auto& c : cases) {
    TDataTable table(*directory, "People");
    table.SetOpenFlags(c.exclusive, false, false);
    table.Open();
    // The temporary flag is set after Open, so the table opens as an ordinary one on the existing
    // files and the flag bears on Close alone.
    table.SetOpenFlags(c.exclusive, false, c.temporary);
    Data(table).Put(1, 42);
    table.Close(c.discard);
    EXPECT_EQ(Data(table).itemWrites, c.expectedWrites) << c.exclusive << c.temporary << c.discard;
    // One dirty item is expected to remain in the last case alone: nothing was written there and
    // no discard was asked for.
    EXPECT_EQ(Data(table).DirtyCount(), 0u + (c.expectedWrites == 0 && !c.discard ? 1u : 0u));
  }
}

TEST_F(DataTableTest, RenameKeepsTheFolderAndBackupReplacesOlderBackups) {
  MakeTable("People");
  EXPECT_EQ(directory->RenameTable("People", "Staff", false, false), 0);
  EXPECT_TRUE(FileExists("Staff.DAT"));
  EXPECT_TRUE(FileExists("Staff.IDX"));
  EXPECT_FALSE(FileExists("People.DAT"));
  EXPECT_FALSE(FileExists("Staff.BLB"));

  folder.WriteText("Old.DBK", "older backup");
  // The third argument asks for a backup: the files take the extensions .DBK and .IBK, and an
  // older backup of that name is overwritten rather than making the rename fail.
  EXPECT_EQ(directory->RenameTable("Staff", "Old", true, false), 0);
  EXPECT_TRUE(FileExists("Old.DBK"));
  EXPECT_TRUE(FileExists("Old.IBK"));
  EXPECT_NE(folder.ReadText("Old.DBK"), "older backup");
  EXPECT_FALSE(FileExists("Staff.DAT"));
}

TEST_F(DataTableTest, RenameIntoAnotherFolder) {
  platform::TempTestFolder other;
  MakeTable("People");
  // A new name with a path moves the files to that folder; a bare name, as in the test above,
  // keeps them where they are.
  EXPECT_EQ(directory->RenameTable("People", other.Win("Moved"), false, false), 0);
  struct stat st;
  EXPECT_EQ(::stat(other.Linux("Moved.DAT").c_str(), &st), 0);
  EXPECT_FALSE(FileExists("People.DAT"));
}

TEST_F(DataTableTest, FileNamesFollowTheTableNamesCase) {
  MakeTable("MixedCase");
  TDataTable* table = OpenTable("mixedcase.DAT");
  EXPECT_EQ(table->FileName(kIndexFileExt), folder.Win("mixedcase.IDX"));
  // The lower-case name still finds the files made as "MixedCase.*".
  EXPECT_TRUE(table->IndexFile().Handler().Opened);
}

TEST_F(DataTableTest, EmptyCutsTheFilesBackAndDropsTheCaches) {
  MakeTable("Notes", 1);
  TDataTable* table = OpenTable("Notes", nullptr, true);
  Data(*table).Put(1, 7);
  Blob(*table).Put(1, 8);
  table->FlushBuffers({});
  ASSERT_GT(::std::filesystem::file_size(folder.Linux("Notes.DAT")), 16u);
  table->Empty();
  // Sixteen bytes are what remains of each file once its items are cut off; the check before Empty
  // makes sure there was more.
  EXPECT_EQ(std::filesystem::file_size(folder.Linux("Notes.DAT")), 16u);
  EXPECT_EQ(std::filesystem::file_size(folder.Linux("Notes.BLB")), 16u);
  EXPECT_EQ(Data(*table).DirtyCount(), 0u);
  EXPECT_EQ(Data(*table).RecordCount(), 0);
}

TEST_F(DataTableTest, BackupAndRestoreTheIndexFile) {
  MakeTable("People");
  TDataTable* table = OpenTable("People", nullptr, true);
  Index(*table).Put(1, 11);
  table->BackupIndexFile();  // writes the buffers first
  ASSERT_TRUE(FileExists("People.IBK"));
  // The backup holds 11 and the index file now holds 99, so reading 11 at the end proves that the
  // restore replaced the file.
  Index(*table).Put(1, 99);
  table->FlushBuffers({});
  table->RestoreIndexFile(false, true);
  EXPECT_FALSE(FileExists("People.IBK"));
  // Without dropping the cache, Get could answer from memory and say nothing about the restored
  // file.
  Index(*table).DropCache(true);
  EXPECT_EQ(Index(*table).Get(1), 11);
}

TEST_F(DataTableTest, FlushWritesEachOpenFileAndMarksHeadersInTransactions) {
  MakeTable("Notes", 1);
  TDataTable* table = OpenTable("Notes");
  const int32_t before = Index(*table).ChangeCounter();
  table->FlushBuffers({.IndexHeader = true});
  EXPECT_EQ(Index(*table).ChangeCounter(), before + 1);
  directory->StartTransaction(false);
  table->FlushBuffers({.DataHeader = true, .IndexHeader = true, .BlobHeader = true});
  EXPECT_TRUE(table->Written());
  // The counter in memory rises at once, from before + 1 to before + 2, while the file keeps
  // before + 1 until a commit.
  EXPECT_EQ(Index(*table).ChangeCounter(), before + 2);
  // Only marked: the file still holds the counter written before the transaction.
  EXPECT_FALSE(Index(*table).RefreshHeader() && Index(*table).ChangeCounter() == before + 2);
  directory->Rollback(false);
}

TEST_F(DataTableTest, RemoteTablesTouchNoFiles) {
  session->SetRemote(true);
  TDataTable table(*directory, "Nowhere");
  table.Open();
  EXPECT_TRUE(table.Opened());
  EXPECT_FALSE(table.DataFile().Handler().Opened);
  // The false result is no failure: the lock is noted in LockedRecords() without any file being
  // touched.
  EXPECT_FALSE(table.LockRecord(3));
  EXPECT_TRUE(table.LockedRecords().HasRecord(3));
  table.UnlockRecord(3);
  EXPECT_FALSE(table.LockedRecords().HasRecord(3));
  table.Close(false);
  EXPECT_FALSE(table.Opened());
  // The session belongs to the fixture, so it is made local again before the fixture cleans up.
  session->SetRemote(false);
}
