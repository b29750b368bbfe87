// Adding and dropping secondary indexes on a table that holds records.

#include <unistd.h>

#include <functional>

#include "engine/base/TFileList.h"
#include "engine/storage/tests/AnotherProgram.h"
#include "engine/storage/tests/CursorFixture.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class CursorIndexBuildTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    definition = PeopleDefinition();
    MakeTable("People", definition);
  }
  void Fill(TDataCursor& cursor, const std::vector<std::pair<std::string, int32_t>>& rows) {
    for (const auto& [name, number] : rows) AppendRecord(cursor, NameNumber(&name, kNameSize, &number));
  }
  TTableDefinition definition;
};

TEST_F(CursorIndexBuildTest, NewIndexOrdersTheRecordsAndReportsProgress) {
  TDataCursor& cursor = OpenCursor("People", true);
  Fill(cursor, {{"Carol", 3}, {"Alice", 1}, {"Bob", 2}});
  std::vector<int32_t> reported;
  cursor.SetIndexProgressHook(nullptr, [&](void*, int32_t percent) { reported.push_back(percent); });
  TIndexDescriptor byName = IndexOn(definition.Fields, "ByName", {1}, true);
  byName.KeyLength = 0;  // computed by the cursor
  cursor.AddIndex(byName, 0);
  EXPECT_EQ(cursor.GetSecondaryIndexCount(), 1);
  EXPECT_EQ(cursor.GetIndexDesc(1).KeyLength, kNameSize + 2);
  EXPECT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 100);
  cursor.SetIndexName("byname");
  std::vector<std::string> names;
  cursor.SetToBegin();
  while (cursor.GetNextRecord(nullptr) == 0) names.emplace_back(reinterpret_cast<const char*>(cursor.CurrentRecordData() + 10));
  EXPECT_EQ(names, (std::vector<std::string>{"Alice", "Bob", "Carol"}));

  cursor.DeleteIndex("BYNAME ", true);
  EXPECT_EQ(cursor.GetSecondaryIndexCount(), 0);
  EXPECT_EQ(cursor.GetIndexNumber(), 0);
  EXPECT_EQ(RaisedCode([&] { cursor.SetIndexName("ByName"); }), KORVEL_INVALIDINDEXNAME);
  EXPECT_EQ(RaisedCode([&] { cursor.DeleteIndex("ByName", true); }), KORVEL_INVALIDINDEXNAME);
}

TEST_F(CursorIndexBuildTest, UniqueIndexOverDuplicatesIsRefusedAndEveryRecordStays) {
  TDataCursor& cursor = OpenCursor("People", true);
  Fill(cursor, {{"Alice", 1}, {"Bob", 2}, {"Alice", 3}, {"Dan", 4}});
  const int32_t pagesBefore = IndexFileOf(cursor).Header.PageCounter();
  TIndexDescriptor byName = IndexOn(definition.Fields, "ByName", {1}, true);
  const uint16_t code = RaisedCode([&] { cursor.AddIndex(byName, 0); });
  EXPECT_EQ(code, KORVEL_KEYVIOL);
  EXPECT_EQ(GetEngineErrorMessage(KORVEL_KEYVIOL).find("ByName") != std::string::npos, true);
  EXPECT_EQ(cursor.GetSecondaryIndexCount(), 0);
  EXPECT_EQ(cursor.GetTableRecordCount(), 4);
  EXPECT_EQ(cursor.GetRecordCount(), 4);
  EXPECT_EQ(RaisedCode([&] { cursor.SetIndexName("ByName"); }), KORVEL_INVALIDINDEXNAME);
  // The same name can be added again, and the pages of the removed index are reused.
  byName.Unique = false;
  byName.KeyLength = 0;
  cursor.AddIndex(byName, 0);
  cursor.SetIndexName("ByName");
  EXPECT_EQ(cursor.GetRecordCount(), 4);
  EXPECT_EQ(IndexFileOf(cursor).Header.PageCounter(), pagesBefore + 1);
}

TEST_F(CursorIndexBuildTest, GuardsOfAddIndex) {
  TDataCursor& shared = OpenCursor("People");
  TIndexDescriptor byName = IndexOn(definition.Fields, "ByName", {1}, false);
  EXPECT_EQ(RaisedCode([&] { shared.AddIndex(byName, 0); }), KORVEL_NEEDEXCLACCESS);
  EXPECT_EQ(RaisedCode([&] { shared.DeleteIndex("", true); }), KORVEL_NEEDEXCLACCESS);
  shared.Close();
  TDataCursor& cursor = OpenCursor("People", true);
  TIndexDescriptor empty;
  empty.Name = "NoFields";
  empty.Unique = true;
  EXPECT_EQ(RaisedCode([&] { cursor.AddIndex(empty, 0); }), KORVEL_INVALIDKEY);
}

}  // namespace

// Dropping an index moves the later indexes down one slot; their cached pages go with
// them, and the pages the dropped index freed never reach another index or file. A
// dropped temporary index's pages live in the temporary file: written into the index
// file they would overwrite pages of the table's own indexes.
TEST_F(CursorIndexBuildTest, DroppingAnIndexLeavesTheOtherIndexesWhole) {
  TIndexDescriptor temporary = IndexOn(definition.Fields, "ByNameTemp", {1}, false);
  temporary.Temporary = true;
  const TIndexDescriptor byName = IndexOn(definition.Fields, "ByName", {1}, false);
  const TIndexDescriptor byNum = IndexOn(definition.Fields, "ByNum", {2}, false);
  // The temporary index above the others, and between them.
  for (const auto& added : {std::vector<TIndexDescriptor>{byName, byNum, temporary},
                            std::vector<TIndexDescriptor>{byName, temporary, byNum}}) {
    for (const char* dropped : {"ByNameTemp", "ByName", "ByNum"}) {
      SCOPED_TRACE(::testing::Message() << dropped << " of " << added[0].Name << ", " << added[1].Name << ", "
                                        << added[2].Name);
      MakeTable("Drop", definition);
      {
        TDataCursor& cursor = OpenCursor("Drop", true);
        for (int32_t n = 0; n < 3000; ++n) {
          const std::string name = "N" + std::to_string((n * 7919) % 3000);
          AppendRecord(cursor, NameNumber(&name, kNameSize, &n));
        }
        for (const TIndexDescriptor& descriptor : added) cursor.AddIndex(descriptor, 0);
        cursor.DeleteIndex(dropped, true);
        for (int32_t n = 3000; n < 4000; ++n) {
          const std::string name = "M" + std::to_string(n);
          AppendRecord(cursor, NameNumber(&name, kNameSize, &n));
        }
        cursor.Close();
      }
      EXPECT_EQ(CheckIndexConsistency(*directory, "Drop"), "");
      ASSERT_EQ(directory->DeleteTable("Drop", false), 0);
    }
  }
}

// A persistent index added while a temporary one exists comes after it; the header on
// disk holds the persistent indexes alone, with no gap where the temporary one was,
// both while the table is open and after it is closed.
TEST_F(CursorIndexBuildTest, AnIndexAddedAfterATemporaryOneSurvivesTheClose) {
  TDataCursor& cursor = OpenCursor("People", true);
  for (int32_t n = 0; n < 2000; ++n) {
    const std::string name = "N" + std::to_string((n * 7919) % 2000);
    AppendRecord(cursor, NameNumber(&name, kNameSize, &n));
  }
  TIndexDescriptor temporary = IndexOn(definition.Fields, "ByNameTemp", {1}, false);
  temporary.Temporary = true;
  cursor.AddIndex(temporary, 0);
  cursor.AddIndex(IndexOn(definition.Fields, "ByName", {1}, false), 0);
  for (int32_t n = 2000; n < 2500; ++n) {
    const std::string name = "M" + std::to_string(n);
    AppendRecord(cursor, NameNumber(&name, kNameSize, &n));
  }
  cursor.Close();
  EXPECT_EQ(CheckIndexConsistency(*directory, "People"), "");
  TDataCursor& again = OpenCursor("People", true);
  EXPECT_EQ(again.GetSecondaryIndexCount(), 1);
  again.SetIndexName("ByName");
  EXPECT_EQ(again.GetRecordCount(), 2500);
}

namespace {

// Appends records numbered from `first` and deletes every third of them again.
void AppendAndDelete(TDataDirectory& directory, int32_t first, int32_t count) {
  TDataCursor writer(directory);
  writer.SetTableName("Shared");
  writer.Open();
  for (int32_t n = first; n < first + count; ++n) {
    const int32_t slot = AppendNumbered(writer, n);
    if (n % 3 == 0) DeleteRecord(writer, slot);
  }
  writer.Close();
}

// A temporary index added to a table that another process changes: the index file's
// header written with it is the other process's, so every index of the table holds
// every record afterwards, the new temporary one included.
TEST_F(CursorIndexBuildTest, ATemporaryIndexOnATableAnotherProcessChanges) {
  TTableDefinition shared = definition;
  shared.SecondaryIndexes.push_back(IndexOn(definition.Fields, "ByName", {1}, false));
  TIndexDescriptor temporary = IndexOn(definition.Fields, "ByNameTemp", {1}, false);
  temporary.Temporary = true;
  const std::string location = folder.Win("");
  // Records already in the table when the adding process last read it.
  for (int32_t before : {0, 4}) {
    SCOPED_TRACE(before);
    MakeTable("Shared", shared);
    TDataCursor& adder = OpenCursor("Shared");
    for (int32_t n = 1; n <= before; ++n) AppendNumbered(adder, n);
    adder.SetToBegin();
    ASSERT_TRUE(AnotherProgramSucceeded(StartAnotherProgram(location, [](TDataDirectory& dir) { AppendAndDelete(dir, 100, 6); })));
    adder.AddIndex(temporary, 0);
    adder.SetIndexName("ByNameTemp");
    EXPECT_EQ(adder.GetRecordCount(), before + 4);
    adder.Close();
    EXPECT_EQ(CheckIndexConsistency(*directory, "Shared"), "");
    ASSERT_EQ(directory->DeleteTable("Shared", false), 0);
  }
  // The same while the other process goes on writing.
  MakeTable("Shared", shared);
  const pid_t child = StartAnotherProgram(location, [](TDataDirectory& dir) { AppendAndDelete(dir, 1000, 600); });
  for (int i = 0; i < 30; ++i) {
    TDataCursor& adder = OpenCursor("Shared");
    adder.AddIndex(temporary, 0);
    adder.Close();
  }
  ASSERT_TRUE(AnotherProgramSucceeded(child));
  EXPECT_EQ(CheckIndexConsistency(*directory, "Shared"), "");
}

}  // namespace
