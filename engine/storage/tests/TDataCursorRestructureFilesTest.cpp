// The table-file work of a restructure: backups, descriptor replacement, and which
// indexes a changed field list spoils.

#include "engine/storage/TIndexFile.h"
#include "engine/storage/TableFileNames.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// Each test starts from a new People table with an integer Id under a unique primary index and a
// ten-character Name under the secondary index ByName. The tests call single cursor steps directly
// instead of running a whole restructure, then check which files exist, what a descriptor holds or
// which verdict comes back. The rebuild test changes field lists held only in memory, and the
// renumbering test calls a static method and opens no cursor.
class RestructureFilesTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Create("People", Definition({Field("Id", edtInteger), Field("Name", edtString, 10)}, Index("", {1}, true),
                                {Index("ByName", {2}, false)}));
  }
};

TEST_F(RestructureFilesTest, BackupsOfTheFiles) {
  TDataCursor& cursor = Open("People", true);
  cursor.BackupIndexFile();
  EXPECT_TRUE(ProcessFileList().FileExists(TableFileName(directory->Folder(), "People", kIndexBackupExt), false));
  cursor.RestoreIndexFile(false, true);
  EXPECT_FALSE(ProcessFileList().FileExists(TableFileName(directory->Folder(), "People", kIndexBackupExt), false));
  // Drops the open cursor first, because the table's files are backed up next through a cursor
  // that is never opened.
  cursors.clear();

  TDataCursor closed(*directory);
  closed.SetTableName("People");
  closed.BackupTableFiles();
  EXPECT_FALSE(directory->TableExists("People", false));
  EXPECT_TRUE(ProcessFileList().FileExists(TableFileName(directory->Folder(), "People", kDataBackupExt), false));
}

TEST_F(RestructureFilesTest, ReplacedDescriptorLosesItsPages) {
  TDataCursor& cursor = Open("People", true);
  RecordBuffer record(cursor);
  record.SetInt(1, 1);
  record.SetText(2, "ann");
  cursor.AppendRecord(record.data(), false);
  TIndexDescriptor byName = cursor.GetIndexDesc(1);
  // The appended key has given ByName a root page, so the zero root checked below comes from the
  // replacement and not from an index that was empty all along.
  EXPECT_NE(byName.RootPage, 0);
  byName.Name = "Names";
  cursor.ReplaceIndexDesc(1, byName);
  EXPECT_EQ(cursor.GetIndexDesc(1).Name, "Names");
  EXPECT_EQ(cursor.GetIndexDesc(1).RootPage, 0);
}

TEST_F(RestructureFilesTest, WhichIndexesNeedRebuilding) {
  std::vector<TFieldDescriptor> fields =
      Definition({Field("Id", edtInteger), Field("Name", edtString, 10), Field("Note", edtString, 20)}).Fields;
  // Name, of size 10, gets a physical size of 11, so the widened case's 21 is a real difference.
  for (TFieldDescriptor& field : fields) field.PhysicalSize = static_cast<uint8_t>(field.Size + 1);
  const TIndexDescriptor byName = Index("ByName", {2}, false);
  TDataCursor& cursor = Open("People");

  struct Case {
    const char* name;
    // Edits only the new field list and new index; the old ones stay as the baseline. Element 1 is
    // Name, the key field of ByName, and element 2 is Note, outside the key.
    std::function<void(std::vector<TFieldDescriptor>&, TIndexDescriptor&)> change;
    bool rebuild;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](auto&, auto&) {}, false},
      {"another field changed", [](auto& f, auto&) { f[2].Size = 30; f[2].PhysicalSize = 31; }, false},
      {"key field widened", [](auto& f, auto&) { f[1].PhysicalSize = 21; }, true},
      {"key field made required", [](auto& f, auto&) { f[1].Required = 1; }, true},
      {"default differing only in case", [](auto& f, auto&) { f[1].DefaultValue = "ABC"; }, false},
      {"key field moved", [](auto& f, auto&) { std::swap(f[0], f[1]); }, true},
      {"made unique", [](auto&, auto& i) { i.Unique = true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TFieldDescriptor> before = fields, after = fields;
    before[1].DefaultValue = "abc";
    // Must come before the change, which may overwrite it with "ABC".
    after[1].DefaultValue = "abc";
    TIndexDescriptor changed = byName;
    c.change(after, changed);
    EXPECT_EQ(cursor.IndexNeedsRebuild(byName, changed, before, after), c.rebuild);
  }
  // Name, the field ByName is built on, is missing here, so the call raises an error instead of
  // answering true or false.
  std::vector<TFieldDescriptor> gone = {fields[0], fields[2]};
  EXPECT_EQ(RaisedCode([&] { cursor.IndexNeedsRebuild(byName, byName, fields, gone); }), KORVEL_OUTOFRANGE);
}

TEST_F(RestructureFilesTest, RenumberFieldsFollowsPositions) {
  std::vector<TFieldDescriptor> fields = {Field("C", edtInteger), Field("A", edtInteger), Field("B", edtInteger)};
  // Old numbers 3, 1, 2 stand at positions 1, 2, 3, so the mapping is 3 to 1, 1 to 2 and 2 to 3.
  fields[0].FieldNo = 3;
  fields[1].FieldNo = 1;
  fields[2].FieldNo = 2;
  std::vector<TIndexDescriptor> indexes(kIndexSlots);
  indexes[0] = Index("", {1}, true);
  indexes[1] = Index("ByCB", {3, 2}, false);
  indexes[kTextIndex] = Index("Sys Text", {2}, false);
  TDataCursor::RenumberFields(fields, indexes, 1);
  EXPECT_EQ(indexes[0].FieldNumbers[0], 2);
  // Each number is mapped once from its old value: 3 becomes 1 and must not go on to become 2.
  EXPECT_EQ(indexes[1].FieldNumbers[0], 1);
  EXPECT_EQ(indexes[1].FieldNumbers[1], 3);
  EXPECT_EQ(indexes[kTextIndex].FieldNumbers[0], 3);
  EXPECT_EQ(fields[0].FieldNo, 1);
  EXPECT_EQ(fields[2].FieldNo, 3);
}

}  // namespace
