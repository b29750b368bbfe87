// CreateTable: the engine's descriptors made from the field and index definitions
// (or the data fields), where the primary index goes, and definitions the engine
// refuses whole instead of having them cut, leaving no file behind.
#include <filesystem>
#include <functional>

#include "engine/sql/tests/TableFixture.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/MessageFormat.h"

namespace korvel::test {
namespace {

using namespace platform;

class TableCreateTest : public TableTest {
 protected:
  bool FilesExist(const std::string& name) const {
    // One of the three files is enough to count, so a creation that stopped halfway is noticed
    // too.
    for (const char* extension : {".DAT", ".IDX", ".BLB"})
      if (std::filesystem::exists(folder.Linux(name + extension))) return true;
    return false;
  }
};

TEST_P(TableCreateTest, DataLayoutReopensWithItsDescriptors) {
  TKORVELTable& table = NewTable("data");
  DefineDataTable(table);
  table.CreateTable();
  // CreateTable takes the database only for its own duration and leaves the component closed and
  // detached.
  EXPECT_EQ(table.Database(), nullptr);
  // The table is read back through a second component, so the descriptors come from the files and
  // not from the definitions still held by the first.
  TKORVELTable& data = NewTable("data");
  data.Open();
  struct Expected {
    std::string name;
    uint8_t type, subType, size, required;
  };
  const std::vector<Expected> expected = {{f.number, edtWord, 0, 0, 1}, {f.unit, edtString, 0, 32, 0},
                                          {f.memo, edtBlob, edsMemo, 0, 0}, {f.status, edtWord, 0, 0, 0},
                                          {f.reporter, edtString, 0, 8, 0},  {f.phone, edtString, 0, 16, 0},
                                          {f.selected, edtBoolean, 0, 0, 0}};
  ASSERT_EQ(data.Handle()->GetFieldCount(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The engine numbers fields from 1, the expected list from 0: i = 0 is field 1.
    const TFieldDescriptor& field = data.Handle()->GetFieldDesc(static_cast<int>(i + 1));
    EXPECT_EQ(field.Name, expected[i].name);
    EXPECT_EQ(field.FieldType, expected[i].type) << i;
    EXPECT_EQ(field.SubType, expected[i].subType) << i;
    EXPECT_EQ(field.Size, expected[i].size) << i;
    EXPECT_EQ(field.Required, expected[i].required) << i;
  }
  // Index 0 is the primary index. Here it is a real one over field 1, not the record order that
  // stands in when no primary definition is given.
  EXPECT_FALSE(data.Handle()->PrimaryIndexIsRecordOrder());
  const TIndexDescriptor primary = data.Handle()->GetIndexDesc(0);
  EXPECT_EQ(primary.FieldCount, 1);
  EXPECT_EQ(primary.FieldNumbers[0], 1);
  EXPECT_TRUE(primary.Unique);
  EXPECT_EQ(data.Handle()->GetSecondaryIndexCount(), 0);
  EXPECT_EQ(data.Handle()->GetUserMajorVersion(), 1);
  EXPECT_EQ(data.Handle()->GetUserMinorVersion(), 0);
  EXPECT_EQ(data.Handle()->GetBlobBlockSize(), 512);
  EXPECT_EQ(data.Handle()->GetLanguageId(), 0);
}

TEST_P(TableCreateTest, WithoutAPrimaryDefinitionTheTableKeepsRecordOrder) {
  TKORVELTable& table = NewTable("plain");
  table.FieldDefs().Add("A", ftInteger);
  table.FieldDefs().Add("B", ftString, 10);
  table.IndexDefs().Add("ByB", "B", ixCaseInsensitive);
  table.IndexDefs().Add("ByBA", "B;A", ixDescending | ixUnique);
  table.CreateTable();
  TKORVELTable& plain = NewTable("plain");
  plain.Open();
  // Neither definition carries ixPrimary, so both become secondary indexes and the primary index
  // falls back to record order.
  EXPECT_TRUE(plain.Handle()->PrimaryIndexIsRecordOrder());
  ASSERT_EQ(plain.Handle()->GetSecondaryIndexCount(), 2);
  // Number 0 is kept for the primary index even when that is only the record order, so the second
  // definition is found at 2.
  const TIndexDescriptor second = plain.Handle()->GetIndexDesc(2);
  EXPECT_EQ(second.Name, "ByBA");
  EXPECT_TRUE(second.Descending && second.Unique && !second.CaseInsensitive);
  // ixDescending applies to the whole index, so it must be set for both of its fields.
  EXPECT_EQ(second.FieldDescending[0], 1);
  EXPECT_EQ(second.FieldDescending[1], 1);
  // The index is over "B;A", and A is the table's first field, so the second entry is 1.
  EXPECT_EQ(second.FieldNumbers[1], 1);
  EXPECT_TRUE(plain.Handle()->GetIndexDesc(1).CaseInsensitive);
  plain.IndexDefs().Update();
  // The record order is not listed as a definition, so reading the indexes back gives 2 and not 3.
  EXPECT_EQ(plain.IndexDefs().Count(), 2);
}

TEST_P(TableCreateTest, PrimaryDefinitionListedThirdMovesToTheFront) {
  TKORVELTable& table = NewTable("moved");
  table.FieldDefs().Add("A", ftInteger);
  table.FieldDefs().Add("B", ftInteger);
  table.FieldDefs().Add("C", ftInteger);
  table.IndexDefs().Add("ByA", "A", 0);
  table.IndexDefs().Add("ByB", "B", 0);
  table.IndexDefs().Add("", "C", ixPrimary | ixUnique);
  table.CreateTable();
  // CreateTable reorders the component's own list as well, so it matches the engine's numbering,
  // where the primary index comes first. The other two keep their order behind it.
  ASSERT_EQ(table.IndexDefs().Count(), 3);
  EXPECT_EQ(table.IndexDefs()[0].Fields, "C");
  EXPECT_EQ(table.IndexDefs()[1].Name, "ByA");
  EXPECT_EQ(table.IndexDefs()[2].Name, "ByB");
  TKORVELTable& moved = NewTable("moved");
  moved.Open();
  // The primary index is over C, the third field; moving the index definition does not change the
  // field numbers.
  EXPECT_EQ(moved.Handle()->GetIndexDesc(0).FieldNumbers[0], 3);
  EXPECT_EQ(moved.Handle()->GetSecondaryIndexCount(), 2);
  EXPECT_EQ(moved.Handle()->GetIndexDesc(1).Name, "ByA");
}

TEST_P(TableCreateTest, PersistentDataFieldsStandInForMissingDefinitions) {
  TKORVELTable& table = NewTable("fields");
  std::vector<std::unique_ptr<TField>> fields;
  for (const TFieldDef& def : {TFieldDef{"Code", 0, ftString, 6, 0, true}, TFieldDef{"Amount", 0, ftFloat},
                               TFieldDef{"Shown", 0, ftInteger}}) {
    fields.emplace_back(def.CreateField(nullptr));
    fields.back()->SetDataSet(&table);
  }
  // The last field, "Shown", becomes calculated. It has no place in the stored record, so only
  // "Code" and "Amount" reach the file.
  fields.back()->SetFieldKind(fkCalculated);
  table.CreateTable();
  TKORVELTable& made = NewTable("fields");
  // Update fills the definitions from the table without the test opening it.
  made.FieldDefs().Update();
  ASSERT_EQ(made.FieldDefs().Count(), 2);
  EXPECT_EQ(made.FieldDefs()[0].Name, "Code");
  EXPECT_EQ(made.FieldDefs()[0].Size, 6);
  EXPECT_TRUE(made.FieldDefs()[0].Required);
  EXPECT_EQ(made.FieldDefs()[1].DataType, ftFloat);
}

TEST_P(TableCreateTest, NamesOfThirtyBytesAreKept) {
  const std::string field = Gbk("一二三四五六七八九十一二三四五");  // 30 bytes
  TKORVELTable& table = NewTable("names");
  table.FieldDefs().Add(field, ftInteger);
  table.IndexDefs().Add(std::string(30, 'I'), field, 0);
  table.CreateTable();
  TKORVELTable& names = NewTable("names");
  names.Open();
  // Fifteen characters of two bytes each make 30 bytes. The limit counts bytes, so one more
  // character, 32 bytes, is refused in the next test.
  EXPECT_EQ(names.Handle()->GetFieldDesc(1).Name, field);
  EXPECT_EQ(names.Handle()->GetIndexDesc(1).Name, std::string(30, 'I'));
}

// A definition the engine refuses, and what it raises.
struct Refusal {
  const char* what;
  std::function<void(TKORVELTable&)> define;
  int code;
};

TEST_P(TableCreateTest, RefusedDefinitionsLeaveNoFile) {
  // Adds the fields F1 to Fn and returns their names as an index field list, "F1;F2;F3" for a
  // count of 3. As an argument of IndexDefs().Add it runs before the index is added, so the fields
  // are defined by then.
  const auto manyFields = [](TKORVELTable& table, int count) {
    std::string list;
    for (int i = 1; i <= count; ++i) {
      const std::string name = "F" + std::to_string(i);
      table.FieldDefs().Add(name, ftInteger);
      list += (i > 1 ? ";" : "") + name;
    }
    return list;
  };
  const std::vector<Refusal> refusals = {
      {"field name of 31 bytes", [](TKORVELTable& t) { t.FieldDefs().Add(std::string(31, 'F'), ftInteger); },
       KORVEL_INVALIDFIELDNAME},
      {"GBK field name of 32 bytes",
       [](TKORVELTable& t) { t.FieldDefs().Add(Gbk("一二三四五六七八九十一二三四五六"), ftInteger); },
       KORVEL_INVALIDFIELDNAME},
      {"index name of 31 bytes",
       [](TKORVELTable& t) {
         // The field itself is valid, so the refusal can only come from the index name.
         t.FieldDefs().Add("A", ftInteger);
         t.IndexDefs().Add(std::string(31, 'I'), "A", 0);
       },
       KORVEL_INVALIDINDEXNAME},
      {"index over 17 fields",
       [&](TKORVELTable& t) { t.IndexDefs().Add("Wide", manyFields(t, 17), 0); }, KORVEL_INDEXLIMIT},
      {"primary index over 17 fields",
       [&](TKORVELTable& t) { t.IndexDefs().Add("", manyFields(t, 17), ixPrimary | ixUnique); }, KORVEL_INDEXLIMIT},
      {"31 secondary indexes",
       [](TKORVELTable& t) {
         t.FieldDefs().Add("A", ftInteger);
         // The 31 indexes differ only in name, I0 to I30, so it is their number that is refused.
         for (int i = 0; i < 31; ++i) t.IndexDefs().Add("I" + std::to_string(i), "A", 0);
       },
       KORVEL_INDEXLIMIT},
      {"string of 300 bytes", [](TKORVELTable& t) { t.FieldDefs().Add("S", ftString, 300); }, KORVEL_INVALIDFLDTYPE},
  };
  for (const Refusal& refusal : refusals) {
    // Each case gets a fresh component, so no definitions carry over from the case before; the
    // table name stays the same throughout.
    TKORVELTable& table = NewTable("refused");
    refusal.define(table);
    EXPECT_EQ(RaisedCode([&] { table.CreateTable(); }), refusal.code) << refusal.what;
    EXPECT_FALSE(FilesExist("refused")) << refusal.what;
    EXPECT_EQ(table.Database(), nullptr) << refusal.what;
  }
}

TEST_P(TableCreateTest, UnknownIndexFieldAndExistingTableAreRefused) {
  TKORVELTable& table = NewTable("data");
  table.FieldDefs().Add("A", ftInteger);
  table.IndexDefs().Add("ByB", "B", 0);
  // An index over an undefined field is refused with a dataset message that names the field, not
  // with an engine code as in the test above.
  EXPECT_EQ(RaisedMessage([&] { table.CreateTable(); }), FormatMessage(dbtext::kFieldNotFound, {"B"}));
  EXPECT_FALSE(FilesExist("data"));
  // Only the index definitions are cleared. Field A is still defined, so the same component can
  // now create the table.
  table.IndexDefs().Clear();
  table.CreateTable();
  // The write time is kept to show that the refused second creation leaves the existing file as it
  // was instead of writing it anew.
  const auto written = std::filesystem::last_write_time(folder.Linux("data.DAT"));
  EXPECT_EQ(RaisedCode([&] { table.CreateTable(); }), KORVEL_TABLEEXISTS);
  EXPECT_EQ(std::filesystem::last_write_time(folder.Linux("data.DAT")), written);
}

// Every test of this fixture runs for both releases, so the layouts and refusal codes above must
// be the same in each.
INSTANTIATE_TEST_SUITE_P(BothReleases, TableCreateTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);

}  // namespace
}  // namespace korvel::test
