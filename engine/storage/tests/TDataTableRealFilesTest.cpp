// The open table over the real data and index files (the blob file is a test double).

#include <cstring>

#include <gtest/gtest.h>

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
    SetTableFilesFactory([](TDataTable& table) {
      TTableFiles files;
      files.Data = std::make_unique<TOpenTableDataFile>(table);
      files.Index = std::make_unique<TOpenTableIndexFile>(table);
      files.Blob = std::make_unique<FakeBlobFile>();
      return files;
    });
  }
  // A table with one string field of 10 characters.
  void MakeNamesTable(const std::string& name) {
    TTableDefinition definition;
    definition.Fields = {korvel::testing::Field(1, "NAME", edtString, 0, 10, 11, 9)};
    TDataTable* table = nullptr;
    ASSERT_EQ(directory->CreateTable(name, false, false, definition, table), 0);
    ASSERT_EQ(directory->CloseTable(table, false, true, false), 0);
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
    table.FlushBuffers(false, true, false, false, false);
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

TEST_F(TableRealFilesTest, ChangesOfAnotherSessionAreSeenAtTheNextReadLock) {
  MakeNamesTable("Names");
  TDataTable* table = OpenTable("Names");
  TDataSession other;
  TDataTable* writer = OpenTable("Names", other.OpenDirectory("Other", folder.Win(""), false));
  Append(*writer, "other");
  EXPECT_EQ(DataOf(*table).RecordCount(), 0);
  EXPECT_TRUE(table->BeginRead());
  EXPECT_EQ(DataOf(*table).RecordCount(), 1);
  table->EndRead();
}

}  // namespace
