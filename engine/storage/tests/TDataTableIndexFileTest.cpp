// The open table over the real index file (data and blob files are the test doubles).

#include <gtest/gtest.h>

#include "MemoryPageStore.h"
#include "engine/storage/TOpenTableIndexFile.h"
#include "engine/storage/tests/TableTestFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// A cursor whose table never changes under it.
class TUnchangedTable : public TIndexFileCursor {
 public:
  bool ResyncIfChanged() override { return false; }
};

class TableIndexFileTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    SetTableFilesFactory([](TDataTable& table) {
      TTableFiles files;
      files.Data = std::make_unique<FakeDataFile>();
      files.Index = std::make_unique<TOpenTableIndexFile>(table);
      files.Blob = std::make_unique<FakeBlobFile>();
      return files;
    });
  }
  static TIndexFile& IndexOf(TDataTable& table) {
    return dynamic_cast<TOpenTableIndexFile&>(table.IndexFile()).File();
  }
  // A new dirty leaf page of the primary index, given back at once.
  void AddPage(TDataTable& table) {
    TPage* page = nullptr;
    ASSERT_TRUE(IndexOf(table).AllocatePage(kPrimaryIndex, cursor, page));
    page->Type = kLeafPage;
    page->Dirty = true;
    IndexOf(table).ReleasePage(page);
  }
  TUnchangedTable cursor;
};

TEST_F(TableIndexFileTest, RollbackLeavesTheIndexFileAsItWasWithTwoPagesPerIndex) {
  ASSERT_EQ(session->RecordBufferBytes / 8192, 2);  // two cached pages per index
  MakeTable("People");
  TDataTable* table = OpenTable("People");
  table->BeginWrite();
  AddPage(*table);
  table->FlushBuffers({});
  table->EndWrite();
  const std::string before = folder.ReadText("People.IDX");
  const int32_t counter = table->IndexFile().ChangeCounter();

  directory->StartTransaction(false);
  table->BeginWrite();
  // Two dirty pages fill the cache; page 1 leaves it.
  AddPage(*table);
  AddPage(*table);
  table->FlushBuffers({.IndexHeader = true});
  table->EndWrite();
  // Between operations a read that misses the full cache must not write the
  // transaction's pages to make room.
  TPage* page = nullptr;
  ASSERT_TRUE(IndexOf(*table).GetPage(kPrimaryIndex, cursor, 1, false, page));
  IndexOf(*table).ReleasePage(page);
  EXPECT_EQ(folder.ReadText("People.IDX"), before);

  directory->Rollback(false);
  EXPECT_EQ(folder.ReadText("People.IDX"), before);
  EXPECT_EQ(table->IndexFile().ChangeCounter(), counter);
  EXPECT_EQ(IndexOf(*table).Header.PageCounter(), 2);
}

TEST_F(TableIndexFileTest, MissingIndexFileIsMadeAgainEmpty) {
  MakeTable("People");
  ASSERT_EQ(std::remove(folder.Linux("People.IDX").c_str()), 0);
  TDataTable* table = OpenTable("People");
  EXPECT_TRUE(table->IndexRecreated());
  EXPECT_EQ(IndexOf(*table).Header.PageCounter(), 1);
  EXPECT_EQ(folder.ReadText("People.IDX").size(), 4096u);
}

TEST_F(TableIndexFileTest, AnotherSessionsIndexChangeIsSeen) {
  MakeTable("People");
  TDataTable* table = OpenTable("People");
  TDataSession other;
  TDataTable* writer = OpenTable("People", other.OpenDirectory("Other", folder.Win(""), false));
  writer->BeginWrite();
  AddPage(*writer);
  writer->FlushBuffers({});
  writer->EndWrite();
  EXPECT_TRUE(table->BeginRead());
  EXPECT_EQ(IndexOf(*table).Header.PageCounter(), 2);
  table->EndRead();
}

}  // namespace
