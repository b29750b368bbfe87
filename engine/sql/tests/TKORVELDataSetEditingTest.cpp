// Editing through the dataset: every mapped type written and read back after reopening,
// new records, the two lock protocols between datasets, copies on append, block reads.
#include <cmath>

#include "engine/sql/tests/DataSetFixture.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/text/Gbk.h"

namespace korvel::test {
namespace {

using namespace platform;
using korvel::testing::RaisedCode;

// Builds a column descriptor from the attributes these tests vary and leaves the others at the
// descriptor's defaults. The zero defaults let a plain type be written as name and type alone. The
// tests pass the finished list through LayFields before they make a table from it.
TFieldDescriptor Field(const char* name, uint8_t type, uint8_t subType = 0, uint8_t size = 0, uint8_t scale = 0) {
  TFieldDescriptor field;
  field.Name = name;
  field.FieldType = type;
  field.SubType = subType;
  field.Size = size;
  field.Scale = scale;
  return field;
}

// One field of every engine type the dataset maps, with the value written into it.
struct TypedValue {
  // Goes into the table definition as it stands, and its Name is the key by which the test finds
  // the field again.
  TFieldDescriptor descriptor;
  TFieldType expectedType;
  // A null value means that the test writes nothing into the field and expects the engine to fill
  // it, as for Auto.
  Variant value;
};

// Gives the columns and values of the round-trip test. Values sit near the edges of their types:
// 65000 does not fit a signed 16-bit integer, 1 << 40 does not fit 32 bits, and the byte fields
// contain zero bytes, which would cut a value treated as a C string.
std::vector<TypedValue> TypedValues() {
  int32_t day = 0;
  TryEncodeDayNumber(2024, 3, 7, day);
  const double date = JoinDateTime(day, 0);
  // 9:05:30 as milliseconds of the day: 9 * 60 + 5 = 545 minutes, 545 * 60 + 30 = 32730 seconds,
  // so 32730000.
  const double stamp = JoinDateTime(day, ((9 * 60 + 5) * 60 + 30) * 1000);
  // The bytes FF FE at the start and the lone B1 at the end, a GBK lead byte with no trail byte,
  // are not valid GBK. The memo therefore comes back equal only if no step converts its text.
  const std::string memo = std::string("\xFF\xFE", 2) + Gbk("备注") + std::string("\xB1", 1);
  // Fixed and Raw get values that fill their size of 4, so padding cannot make the value read back
  // differ from the one written. The time 3723000 is 1:02:03 in milliseconds (3600 + 120 + 3
  // seconds).
  return {
      {Field("S", edtString, 0, 10), ftString, Variant(Gbk("汉字ab"))},
      {Field("Fixed", edtString, 31, 4), ftFixedChar, Variant("abcd")},
      {Field("D", edtDate), ftDate, Variant::FromDateTime(date)},
      {Field("M", edtBlob, edsMemo), ftMemo, Variant(memo)},
      {Field("B", edtBlob, edsBinary), ftBlob, Variant::FromBytes({0, 1, 0xFF, 0xFE, 0x81})},
      {Field("G", edtBlob, edsGraphic), ftGraphic, Variant::FromBytes({9, 8, 7})},
      {Field("L", edtBoolean), ftBoolean, Variant(true)},
      {Field("Small", edtSmallInt), ftSmallint, Variant(-1234)},
      {Field("I", edtInteger), ftInteger, Variant(123456789)},
      {Field("Auto", edtInteger, edsAutoInc), ftAutoInc, Variant()},
      {Field("F", edtFloat), ftFloat, Variant(2.5)},
      {Field("Money", edtFloat, edsMoney), ftCurrency, Variant(12.25)},
      {Field("N", edtBCD, 0, 0, 2), ftBCD, Variant::FromCurrency(1234500)},
      {Field("Raw", edtBytes, 0, 4), ftBytes, Variant::FromBytes({1, 2, 3, 4})},
      // The engine keeps no length: a value of the full size comes back as written.
      {Field("VarRaw", edtBytes2, 0, 3), ftVarBytes, Variant::FromBytes({7, 0, 9})},
      {Field("T", edtTime), ftTime, Variant::FromDateTime(JoinDateTime(kDateTimeDayDelta, 3723000))},
      {Field("TS", edtTimeStamp), ftDateTime, Variant::FromDateTime(stamp)},
      {Field("W", edtWord), ftWord, Variant(65000)},
      {Field("Big", edtLargeInt), ftLargeint, Variant(int64_t{1} << 40)},
  };
}

using DataSetEditingTest = DataSetTest;

// Writes one record holding all the values, closes the dataset and compares through a newly opened
// one, so the values must come from the table and not from a record buffer still in memory.
TEST_P(DataSetEditingTest, EveryMappedTypeRoundTripsThroughFieldsAndReopen) {
  const std::vector<TypedValue> values = TypedValues();
  TTableDefinition definition;
  for (const TypedValue& v : values) definition.Fields.push_back(v.descriptor);
  // The descriptors come from Field without a layout, so the list has to go through LayFields
  // before MakeTable uses it.
  definition.Fields = LayFields(definition.Fields);
  MakeTable("Types", definition);
  {
    TestDataSet& dataSet = OpenDataSet("Types");
    // The type mapping is checked before anything is written, so a wrong field class shows up by
    // name and not as a failed conversion later.
    for (const TypedValue& v : values)
      EXPECT_EQ(dataSet.FieldByName(v.descriptor.Name)->DataType(), v.expectedType) << v.descriptor.Name;
    dataSet.Append();
    // Auto is skipped here because its value is null; writing to it would defeat the check of the
    // number the engine assigns.
    for (const TypedValue& v : values)
      if (!v.value.IsNull()) dataSet.FieldByName(v.descriptor.Name)->SetAsVariant(v.value);
    dataSet.Post();
    dataSet.Close();
  }
  TestDataSet& reopened = OpenDataSet("Types");
  // An assertion and not an expectation: without a record the field comparisons below would mean
  // nothing.
  ASSERT_EQ(reopened.RecordCount(), 1);
  for (const TypedValue& v : values) {
    TField* field = reopened.FieldByName(v.descriptor.Name);
    if (v.value.IsNull()) {
      // The table is new and this is its first record, so the engine's counter must have given 1.
      EXPECT_EQ(field->AsInteger(), 1) << "the first auto-increment value";
      continue;
    }
    // Compares variants, which keeps the check on the value itself; the string form serves the
    // failure message alone.
    EXPECT_EQ(field->AsVariant(), v.value) << v.descriptor.Name << ": " << field->AsString();
  }
}

// A record being inserted has no place in the order yet, so RecNo answers -1. After Post the
// record with Num 3 sorts behind 1 and 2 and gets number 3.
TEST_P(DataSetEditingTest, NewRecordHasNoNumberUntilPosted) {
  MakePeople("P", {1, 2});
  TestDataSet& dataSet = OpenDataSet("P");
  dataSet.Append();
  EXPECT_EQ(dataSet.RecNo(), -1);
  dataSet.FieldByName("Num")->SetAsInteger(3);
  dataSet.FieldByName("Name")->SetAsString("three");
  dataSet.Post();
  EXPECT_EQ(dataSet.RecNo(), 3);
  EXPECT_EQ(dataSet.FieldByName("Name")->AsString(), "three");
  EXPECT_EQ(dataSet.RecordCount(), 3);
}

// Takes one dataset through the edit states in sequence, each step building on the one before.
// Next moves to record 2, whose name goes from n2 to two; the cancelled edit must fall back to
// two, the last posted value, and not to n2.
TEST_P(DataSetEditingTest, EditPostCancelAndDelete) {
  MakePeople("P", {1, 2, 3});
  TestDataSet& dataSet = OpenDataSet("P");
  dataSet.Next();
  dataSet.Edit();
  dataSet.FieldByName("Name")->SetAsString("two");
  // While the edit is open, OldValue still reads the record as it was before the edit, although
  // the field already holds the new text.
  EXPECT_EQ(dataSet.FieldByName("Name")->OldValue(), Variant("n2"));
  dataSet.Post();
  dataSet.Edit();
  dataSet.FieldByName("Name")->SetAsString("lost");
  dataSet.Cancel();
  EXPECT_EQ(dataSet.FieldByName("Name")->AsString(), "two");
  dataSet.Delete();
  // Deleting record 2 makes its successor current, so the dataset now stands on Num 3.
  EXPECT_EQ(dataSet.FieldByName("Num")->AsInteger(), 3);
  EXPECT_EQ(Column(dataSet, "Name"), (std::vector<std::string>{"n1", "n3"}));
  // An empty message means that nothing was raised: NewValue may be read outside an edit, while
  // writing a field's old value is refused.
  EXPECT_EQ(RaisedMessage([&] { dataSet.FieldByName("Name")->NewValue(); }), "");
  EXPECT_EQ(RaisedMessage([&] { dataSet.SetStateFieldValue(dsOldValue, dataSet.FieldByName("Name"), Variant("x")); }),
            "Field Name cannot be modified.");
}

// Leaves the required Name null and posts. The message must name the field, and after Cancel the
// table must still be empty, which shows that the check came before the write.
TEST_P(DataSetEditingTest, RequiredFieldsAreCheckedBeforeTheRecordIsWritten) {
  TTableDefinition definition = PeopleDefinition();
  // Field 0 of the people definition is Name, as the Required check on the opened dataset
  // confirms.
  definition.Fields[0].Required = 1;
  MakeTable("Q", definition);
  TestDataSet& dataSet = OpenDataSet("Q");
  EXPECT_TRUE(dataSet.FieldByName("Name")->Required());
  dataSet.Append();
  dataSet.FieldByName("Num")->SetAsInteger(1);
  EXPECT_EQ(RaisedMessage([&] { dataSet.Post(); }), "Field 'Name' must have a value");
  // The refused Post leaves the new record pending, so it has to be dropped before the dataset can
  // show that it is empty.
  dataSet.Cancel();
  EXPECT_TRUE(dataSet.IsEmpty());
}

// Num is the unique key, so a second record with Num 1 is refused. The dataset must stay in
// dsInsert, which lets a caller correct the key and post again, or cancel as here.
TEST_P(DataSetEditingTest, DuplicateKeyPostRaisesAndKeepsTheInsert) {
  MakePeople("P", {1});
  TestDataSet& dataSet = OpenDataSet("P");
  dataSet.Append();
  dataSet.FieldByName("Num")->SetAsInteger(1);
  EXPECT_NE(RaisedCode([&] { dataSet.Post(); }), 0);
  EXPECT_EQ(dataSet.State(), dsInsert);
  dataSet.Cancel();
  EXPECT_EQ(dataSet.RecordCount(), 1);
}

// Under the optimistic protocol both datasets may edit the same record, and the conflict surfaces
// when the second one posts.
TEST_P(DataSetEditingTest, OptimisticPostOfARecordChangedMeanwhileRaises8708) {
  MakePeople("P", {1, 2});
  // Set before the datasets are opened and edited. With the session's default protocol the second
  // Edit would already raise, as the pessimistic test shows.
  session->SetLockProtocol(1);
  TestDataSet& first = OpenDataSet("P");
  TestDataSet& second = OpenDataSet("P");
  first.Edit();
  // Both edits have to begin before the first Post; otherwise the second dataset would start from
  // the new record and there would be no conflict.
  second.Edit();
  first.FieldByName("Name")->SetAsString("first");
  first.Post();
  second.FieldByName("Name")->SetAsString("second");
  EXPECT_EQ(RaisedCode([&] { second.Post(); }), KORVEL_KEYORRECDELETED);
  second.Cancel();
  // Cancel alone returns to the record this dataset had read; Refresh fetches the name the first
  // dataset posted.
  second.Refresh();
  EXPECT_EQ(second.FieldByName("Name")->AsString(), "first");
}

// Runs with the session's default protocol, where Edit takes the record lock. The second dataset's
// Edit fails and leaves it in dsBrowse; once the first cancels, the same call succeeds, which
// proves that the lock was released without a Post.
TEST_P(DataSetEditingTest, CancelReleasesThePessimisticLock) {
  MakePeople("P", {1, 2});
  TestDataSet& first = OpenDataSet("P");
  TestDataSet& second = OpenDataSet("P");
  first.Edit();
  EXPECT_NE(RaisedCode([&] { second.Edit(); }), 0);
  EXPECT_EQ(second.State(), dsBrowse);
  first.Cancel();
  second.Edit();
  second.FieldByName("Name")->SetAsString("second");
  second.Post();
  first.Refresh();
  EXPECT_EQ(first.FieldByName("Name")->AsString(), "second");
}

// With copy on append, a new record starts with the current record's values, and the memo's
// content has to be copied as well. The blobs opened for that must be closed again on both ways
// out, Post and Cancel.
TEST_P(DataSetEditingTest, CopyOnAppendStartsWithTheCurrentRecordAndItsMemo) {
  TTableDefinition definition = PeopleDefinition();
  definition.Fields.push_back(Field("Memo", edtBlob, edsMemo));
  // Adding a field changes the record layout, so the list is laid out again before the table is
  // made.
  definition.Fields = LayFields(definition.Fields);
  MakeTable("P", definition);
  TestDataSet& dataSet = OpenDataSet("P");
  dataSet.Append();
  dataSet.FieldByName("Num")->SetAsInteger(1);
  dataSet.FieldByName("Name")->SetAsString("one");
  dataSet.FieldByName("Memo")->SetAsString("remark");
  dataSet.Post();
  dataSet.SetCopyOnAppend(true);
  dataSet.Append();
  EXPECT_EQ(dataSet.FieldByName("Name")->AsString(), "one");
  EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), "remark");
  // The key has to change before Post, because Num 1 is already taken by the record copied from.
  dataSet.FieldByName("Num")->SetAsInteger(2);
  dataSet.Post();
  EXPECT_EQ(Column(dataSet, "Memo"), (std::vector<std::string>{"remark", "remark"}));
  EXPECT_EQ(dataSet.Handle()->OpenBlobCount(), 0u);
  // A cancelled copy leaves no blob open either.
  dataSet.Append();
  dataSet.Cancel();
  EXPECT_EQ(dataSet.Handle()->OpenBlobCount(), 0u);
  EXPECT_EQ(dataSet.RecordCount(), 2);
  // With the option off again, a new record starts with null fields, although a current record
  // exists to copy from.
  dataSet.SetCopyOnAppend(false);
  dataSet.Append();
  EXPECT_TRUE(dataSet.FieldByName("Name")->IsNull());
  dataSet.Cancel();
}

// Reads the rows once with plain Next and then in blocks of several sizes, which must give the
// same sequence. From the second record 24 rows remain: sizes 1 and 4 divide them evenly, 5 and 7
// leave a short last block, and 25 and 100 exceed what is left.
TEST_P(DataSetEditingTest, BlockReadingGivesTheRowsNextGives) {
  std::vector<int32_t> numbers;
  for (int32_t i = 1; i <= 25; ++i) numbers.push_back(i * 3);
  MakePeople("P", numbers);
  TestDataSet& dataSet = OpenDataSet("P");
  // Taken in normal browsing before any block read, so it serves as the reference for all sizes.
  const std::vector<std::string> expected = Column(dataSet, "Name");
  for (int size : {1, 4, 5, 7, 25, 100}) {
    dataSet.First();
    dataSet.Next();  // blocks start at the active record
    dataSet.SetBlockReadSize(size);
    EXPECT_EQ(dataSet.State(), dsBlockRead);
    std::vector<std::string> rows;
    while (!dataSet.Eof()) {
      rows.push_back(dataSet.FieldByName("Name")->AsString());
      dataSet.Next();
    }
    // Size 0 ends block reading and returns the dataset to dsBrowse; the next round starts again
    // with First from that state.
    dataSet.SetBlockReadSize(0);
    EXPECT_EQ(dataSet.State(), dsBrowse);
    // The first expected row is left out because the Next before the block read stepped past it.
    EXPECT_EQ(rows, std::vector<std::string>(expected.begin() + 1, expected.end())) << "block of " << size;
  }
}

// Runs the whole suite once per engine release; GoogleTest needs this instantiation to run TEST_P
// tests at all.
INSTANTIATE_TEST_SUITE_P(Releases, DataSetEditingTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324), ReleaseName);

}  // namespace
}  // namespace korvel::test
