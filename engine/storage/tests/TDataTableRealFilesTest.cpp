// The open table over the engine's own data, index and blob files.

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/TOpenTableBlobFile.h"
#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TOpenTableIndexFile.h"
#include "engine/storage/tests/DataFileFixture.h"
#include "engine/storage/tests/TableTestFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class TableRealFilesTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    SetTableFilesFactory(nullptr);
  }
  // A table with one string field of 10 characters, and a memo field when asked.
  void MakeNamesTable(const std::string& name, bool withMemo = false) {
    TTableDefinition definition;
    definition.Fields = {korvel::testing::Field(1, "NAME", edtString, 0, 10, 11, 9)};
    if (withMemo) definition.Fields.push_back(korvel::testing::Field(2, "NOTE", edtBlob, edsMemo, 0, 10, 20));
    TDataTable* table = nullptr;
    ASSERT_EQ(directory->CreateTable(name, false, false, definition, table), 0);
    ASSERT_EQ(directory->CloseTable(table, false, true, false), 0);
  }
  static TBlobFile& BlobOf(TDataTable& table) {
    return dynamic_cast<TOpenTableBlobFile&>(table.BlobFile()).File();
  }
  // A new block holding `byte`, given back at once.
  static void AddBlock(TDataTable& table, uint8_t byte) {
    TBlock* block = BlobOf(table).AllocateBlock(nullptr);
    block->WriteData(0, 1, &byte);
    BlobOf(table).ReleaseBlock(block);
  }
  static TDataFile& DataOf(TDataTable& table) {
    return dynamic_cast<TOpenTableDataFile&>(table.DataFile()).File();
  }
  // Appends a record holding `text` under the table's write lock.
  static void Append(TDataTable& table, const std::string& text) {
    table.BeginWrite();
    TRecord* record = DataOf(table).NewSlot(nullptr);
    record->Data[9] = 1;
    std::memcpy(&record->Data[10], text.data(), text.size());
    record->MarkDirty();
    DataOf(table).ReleaseRecord(record);
    table.FlushBuffers({.DataHeader = true});
    table.EndWrite();
  }
};

TEST_F(TableRealFilesTest, CreateOpenAndCloseKeepTheHeader) {
  MakeNamesTable("Names");
  TDataTable* table = OpenTable("names");
  EXPECT_EQ(DataOf(*table).FieldCount(), 1);
  EXPECT_FALSE(table->HasBlobFields());
  EXPECT_TRUE(table->IndexFile().RecordOrder());
  EXPECT_FALSE(FileExists("Names.BLB"));
}

TEST_F(TableRealFilesTest, RollbackLeavesTheDataFileAsItWasWithATinyRecordCache) {
  session->RecordBufferBytes = 64;  // room for a record or two
  MakeNamesTable("Names");
  TDataTable* table = OpenTable("Names");
  Append(*table, "first");
  const std::string before = folder.ReadText("Names.DAT");

  directory->StartTransaction(false);
  for (int i = 0; i < 6; ++i) Append(*table, "txn" + std::to_string(i));
  EXPECT_EQ(DataOf(*table).RecordCount(), 7);
  EXPECT_EQ(folder.ReadText("Names.DAT"), before);
  directory->Rollback(false);
  EXPECT_EQ(folder.ReadText("Names.DAT"), before);
  EXPECT_EQ(DataOf(*table).RecordCount(), 1);

  directory->StartTransaction(false);
  Append(*table, "kept");
  directory->Commit(true, false, false);
  EXPECT_EQ(DataOf(*table).RecordCount(), 2);
  EXPECT_NE(folder.ReadText("Names.DAT"), before);
}

TEST_F(TableRealFilesTest, RollbackLeavesTheBlobFileAsItWasWithTwoCachedBlocks) {
  session->BlobBufferBytes = 1024;  // two blocks of 512 bytes
  MakeNamesTable("Notes", true);
  ASSERT_TRUE(FileExists("Notes.BLB"));
  TDataTable* table = OpenTable("Notes");
  ASSERT_TRUE(table->HasBlobFields());
  table->BeginWrite();
  AddBlock(*table, 1);
  table->FlushBuffers({});
  table->EndWrite();
  const std::string before = folder.ReadText("Notes.BLB");

  directory->StartTransaction(false);
  table->BeginWrite();
  AddBlock(*table, 2);  // two dirty blocks fill the cache; block 1 leaves it
  AddBlock(*table, 3);
  table->FlushBuffers({.BlobHeader = true});
  table->EndWrite();
  // Between operations a read that misses the full cache must not write the
  // transaction's blocks to make room.
  TBlock* block = BlobOf(*table).GetBlock(nullptr, 1, 1, false);
  ASSERT_NE(block, nullptr);
  BlobOf(*table).ReleaseBlock(block);
  EXPECT_EQ(folder.ReadText("Notes.BLB"), before);
  directory->Rollback(false);
  EXPECT_EQ(folder.ReadText("Notes.BLB"), before);
  EXPECT_EQ(BlobOf(*table).LastBlockNumber(), 1);
}

TEST_F(TableRealFilesTest, EmptyCutsAllThreeFilesBackToTheirHeaders) {
  MakeNamesTable("Notes", true);
  const std::string emptyBlob = folder.ReadText("Notes.BLB");
  TDataTable* table = OpenTable("Notes", nullptr, true);
  Append(*table, "one");
  AddBlock(*table, 1);
  table->FlushBuffers({});
  ASSERT_NE(folder.ReadText("Notes.BLB").size(), emptyBlob.size());
  table->Empty();
  table->FlushBuffers({});
  EXPECT_EQ(DataOf(*table).RecordCount(), 0);
  EXPECT_EQ(folder.ReadText("Notes.DAT").size(), static_cast<size_t>(DataOf(*table).HeaderArea()));
  EXPECT_EQ(folder.ReadText("Notes.IDX").size(), 4096u);
  EXPECT_EQ(folder.ReadText("Notes.BLB").size(), emptyBlob.size());
}

TEST_F(TableRealFilesTest, AnInMemoryTableKeepsItsRecordsBetweenOpens) {
  TDataDirectory* memory = session->OpenDirectory("Memory", "", false);
  TTableDefinition definition;
  definition.Fields = {korvel::testing::Field(1, "NAME", edtString, 0, 10, 11, 9)};
  TDataTable* table = nullptr;
  ASSERT_EQ(memory->CreateTable("Scratch", true, false, definition, table), 0);
  Append(*table, "kept");
  ASSERT_EQ(memory->CloseTable(table, false, false, false), 0);
  ASSERT_EQ(memory->OpenTable("scratch", false, false, true, false, false, false, table), 0);
  EXPECT_EQ(DataOf(*table).RecordCount(), 1);
  EXPECT_FALSE(FileExists("Scratch.DAT"));
}

TEST_F(TableRealFilesTest, ChangesOfAnotherSessionAreSeenAtTheNextReadLock) {
  MakeNamesTable("Names");
  TDataTable* table = OpenTable("Names");
  TDataSession other;
  TDataTable* writer = OpenTable("Names", other.OpenDirectory("Other", folder.Win(""), false));
  Append(*writer, "other");
  EXPECT_EQ(DataOf(*table).RecordCount(), 0);
  const int32_t counters[] = {table->DataChangeCounter(), table->IndexChangeCounter()};
  EXPECT_TRUE(table->BeginRead());
  EXPECT_NE(table->DataChangeCounter(), counters[0]);
  EXPECT_EQ(table->IndexChangeCounter(), counters[1]);
  EXPECT_EQ(table->BlobChangeCounter(), 0);
  EXPECT_EQ(DataOf(*table).RecordCount(), 1);
  table->EndRead();
}

// A gathered read answers each slot with that slot's own image however the slots lie:
// in the walk's order, not the file's; next to each other or a few records apart (read
// as one piece); far apart; and one slot named twice, which only a damaged index does.
TEST_F(TableRealFilesTest, AGatheredReadAnswersEachSlotWithItsOwnImage) {
  session->RecordBufferBytes = 64;  // room for a record or two: the read passes the cache
  MakeNamesTable("Names");
  TDataTable* table = OpenTable("Names");
  for (int i = 1; i <= 120; ++i) Append(*table, "r" + std::to_string(i));
  TDataFile& file = DataOf(*table);
  file.DropCache();
  struct TUnchanged : TDataFileCursor {
    bool ResyncIfChanged() override { return false; }
    int32_t ReadAheadEstimate(TReadDirection) override { return 1; }
  } cursor;
  const std::vector<int32_t> walk = {60, 7, 5, 6, 118, 7, 30, 1, 61, 120};
  for (size_t i = 0; i < walk.size(); ++i) {
    SCOPED_TRACE(walk[i]);
    // The first call reads the walk's slots; each later one is answered from that read.
    const std::span<const int32_t> coming =
        i == 0 ? std::span<const int32_t>(walk) : std::span<const int32_t>(&walk[i], 1);
    bool resynced = false;
    const uint8_t* image = file.ReadGatheredImage(&cursor, coming, TReadDirection::Forward, resynced);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(resynced);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 10), strnlen(reinterpret_cast<const char*>(image + 10), 10)),
              "r" + std::to_string(walk[i]));
    EXPECT_GE(file.GatheredPlace(walk[i]), 0);
  }
}

}  // namespace
