// Key buffers and ranges: keys given field by field limit the dataset to a range; the
// same range applied twice leaves the cursor alone; the index can be switched.
#include "engine/sql/tests/DataSetFixture.h"
#include "platform/dataset/DatabaseError.h"

namespace korvel::test {
namespace {

using namespace platform;

// Provides the table P with Num from 1 to 9 as its primary key and a secondary index on Name. The
// names run against the numbers, so a test can tell from the order of Num which index the dataset
// follows.
class DataSetKeysTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    TTableDefinition definition = PeopleDefinition();
    // Field 1 is Name here. The index is added to the definition before MakeTable, so the records
    // appended below enter both orders.
    definition.SecondaryIndexes.push_back(IndexOn(definition.Fields, "ByName", {1}, false));
    MakeTable("P", definition);
    TestDataSet& dataSet = OpenDataSet("P");
    for (int32_t number = 1; number <= 9; ++number) {
      dataSet.Append();
      dataSet.FieldByName("Num")->SetAsInteger(number);
      // Num 1 gets i, Num 2 gets h and so on down to a for Num 9, which makes the Name order
      // exactly the reverse of the Num order.
      dataSet.FieldByName("Name")->SetAsString(std::string(1, static_cast<char>('j' - number)));
      dataSet.Post();
    }
    dataSet.Close();
  }
};

// SetKeyFields fills the start and end buffers, and SetCursorRange applies them and tells whether
// the range changed. Both ends belong to the range, so 3 to 6 gives four records.
TEST_P(DataSetKeysTest, KeyBuffersGiveTheRangeAndTheSameRangeTwiceAnswersFalse) {
  TestDataSet& dataSet = OpenDataSet("P");
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeStart, {Variant(3)});
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeEnd, {Variant(6)});
  EXPECT_TRUE(dataSet.SetCursorRange());
  EXPECT_EQ(Column(dataSet, "Num"), (std::vector<std::string>{"3", "4", "5", "6"}));
  EXPECT_EQ(dataSet.RecordCount(), 4);
  // The same keys again: the cursor is not asked.
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeStart, {Variant(3)});
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeEnd, {Variant(6)});
  EXPECT_FALSE(dataSet.SetCursorRange());
  // An open end.
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeEnd, {});
  EXPECT_TRUE(dataSet.SetCursorRange());
  EXPECT_EQ(Column(dataSet, "Num"), (std::vector<std::string>{"3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_TRUE(dataSet.ResetCursorRange());
  // With the range already gone there is nothing to reset, so the second call answers false.
  EXPECT_FALSE(dataSet.ResetCursorRange());
  EXPECT_EQ(dataSet.RecordCount(), 9);
}

// Deleting every record of a key range empties the dataset in the primary order and in
// a secondary one (whose keys end in the record number): no record stays current.
TEST_P(DataSetKeysTest, DeletingEveryRecordOfARangeLeavesItEmpty) {
  // The two rounds work on the same table and use ranges that do not overlap: Num 3 and 4 in the
  // primary order, then the names b and c, which belong to Num 8 and 7.
  for (const char* index : {"", "ByName"}) {
    SCOPED_TRACE(*index != 0 ? index : "primary");
    TestDataSet& dataSet = OpenDataSet("P", index);
    const Variant start(*index != 0 ? Variant("b") : Variant(3));
    const Variant end(*index != 0 ? Variant("c") : Variant(4));
    dataSet.SetKeyFields(TKORVELDataSet::kiRangeStart, {start});
    dataSet.SetKeyFields(TKORVELDataSet::kiRangeEnd, {end});
    ASSERT_TRUE(dataSet.SetCursorRange());
    dataSet.First();
    // Exactly two records are needed, because the two Delete calls below must empty the range.
    ASSERT_EQ(dataSet.RecordCount(), 2);
    dataSet.Delete();
    // The first Delete has to leave the other record of the range current. After this one no
    // record is left, although the table still has rows outside the range, and the dataset must
    // not slide onto them.
    dataSet.Delete();
    EXPECT_EQ(dataSet.RecordCount(), 0);
    EXPECT_TRUE(dataSet.IsEmpty());
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_TRUE(dataSet.Eof());
    // With no current record, Delete must raise the empty-dataset message and leave the rows
    // beyond the range alone.
    EXPECT_EQ(RaisedMessage([&] { dataSet.Delete(); }), platform::dbtext::kDataSetEmpty);
    dataSet.Close();
  }
  // Read without a range to show that exactly 3, 4, 7 and 8 are gone after both rounds.
  EXPECT_EQ(Column(OpenDataSet("P"), "Num"), (std::vector<std::string>{"1", "2", "5", "6", "9"}));
}

// Uses a two-field key with A from 1 to 4 and B from 1 to 3. The start key gives A alone, so all
// rows with A = 2 belong to the range; the end key gives both fields, so 31 and 32 are in and 33
// is out.
TEST_P(DataSetKeysTest, EachRangeKeyComparesOnTheFieldsItWasGiven) {
  TTableDefinition definition;
  definition.Fields = LayFields({IntegerField("A"), IntegerField("B")});
  definition.PrimaryIndex = IndexOn(definition.Fields, "", {1, 2}, true);
  MakeTable("AB", definition);
  TestDataSet& dataSet = OpenDataSet("AB");
  for (int a = 1; a <= 4; ++a)
    for (int b = 1; b <= 3; ++b) {
      dataSet.Append();
      dataSet.FieldByName("A")->SetAsInteger(a);
      dataSet.FieldByName("B")->SetAsInteger(b);
      dataSet.Post();
    }
  // From A = 2 (one field) to A = 3, B = 2 (two fields).
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeStart, {Variant(2)});
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeEnd, {Variant(3), Variant(2)});
  ASSERT_TRUE(dataSet.SetCursorRange());
  // A and B joined as text, so A = 2 with B = 1 reads 21; the list checks the order as well as the
  // limits.
  std::vector<std::string> pairs;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
    pairs.push_back(dataSet.FieldByName("A")->AsString() + dataSet.FieldByName("B")->AsString());
  EXPECT_EQ(pairs, (std::vector<std::string>{"21", "22", "23", "31", "32"}));
}

// Bytes 0 and 4 of the buffer both follow the number of values given, 1 after one value and 0
// after an empty list.
TEST_P(DataSetKeysTest, KeyBufferHeaderCountsTheFieldsGiven) {
  TestDataSet& dataSet = OpenDataSet("P");
  dataSet.SetKeyFields(TKORVELDataSet::kiLookup, {Variant(4)});
  const uint8_t* buffer = dataSet.GetKeyBuffer(TKORVELDataSet::kiLookup);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[4], 1);
  dataSet.SetKeyFields(TKORVELDataSet::kiLookup, {});
  // Reads through the pointer fetched earlier, so SetKeyFields has to rewrite the buffer in place
  // and not allocate another.
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[4], 0);
}

// The active index is the primary one with Num as its single field. An index position outside 0 to
// 0 raises a dataset error, while a bad key buffer number throws std::out_of_range.
TEST_P(DataSetKeysTest, IndexFieldsAndTheirErrors) {
  TestDataSet& dataSet = OpenDataSet("P");
  EXPECT_EQ(dataSet.IndexFieldCount(), 1);
  EXPECT_EQ(dataSet.GetIndexField(0)->FieldName(), "Num");
  EXPECT_TRUE(dataSet.FieldByName("Num")->IsIndexField());
  EXPECT_FALSE(dataSet.FieldByName("Name")->IsIndexField());
  EXPECT_EQ(RaisedMessage([&] { dataSet.GetIndexField(1); }), "Field index out of range.");
  EXPECT_EQ(RaisedMessage([&] { dataSet.GetIndexField(-1); }), "Field index out of range.");
  // The count is one past the last buffer, hence the smallest invalid number.
  EXPECT_THROW(dataSet.SetKeyFields(TKORVELDataSet::kKeyBufferCount, {Variant(1)}), std::out_of_range);
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeStart, {Variant(1)});
  // More values than the index has key fields.
  EXPECT_EQ(RaisedMessage([&] { dataSet.SetKeyFields(TKORVELDataSet::kiRangeStart, {Variant(1), Variant("x")}); }),
            "Field index out of range.");
}

// In record order there is no key to fill, so SetKeyFields fails with its own message, while
// asking for an index field gives the usual range error.
TEST_P(DataSetKeysTest, RecordOrderHasNoKeyFields) {
  MakeTable("R", RecordOrderPeople());
  TestDataSet& dataSet = OpenDataSet("R");
  EXPECT_EQ(RaisedMessage([&] { dataSet.SetKeyFields(TKORVELDataSet::kiRangeStart, {Variant(1)}); }),
            "No fields defined for the current index.");
  EXPECT_EQ(RaisedMessage([&] { dataSet.GetIndexField(0); }), "Field index out of range.");
}

// The range can also come from another dataset's fields: the detail takes Num from the master's
// current record and uses it as both ends. As Num is unique, one row remains.
TEST_P(DataSetKeysTest, MasterFieldsGiveALinkRange) {
  TestDataSet& master = OpenDataSet("P");
  // The master is positioned first, because the link range is built from the value its field
  // holds.
  master.Locate("Num", Variant(5), 0);
  TestDataSet& detail = OpenDataSet("P");
  detail.SetLinkRange({master.FieldByName("Num")});
  EXPECT_TRUE(detail.SetCursorRange());
  EXPECT_EQ(Column(detail, "Num"), (std::vector<std::string>{"5"}));
}

// Switching the index drops the range, reverses the order and changes the form of bookmarks, since
// a bookmark has the size of the active index's key. One taken in the old order is therefore
// recognised as invalid and cannot be used to move.
TEST_P(DataSetKeysTest, SwitchingTheIndexChangesTheOrderAndTheBookmarks) {
  TestDataSet& dataSet = OpenDataSet("P");
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeStart, {Variant(2)});
  dataSet.SetKeyFields(TKORVELDataSet::kiRangeEnd, {Variant(4)});
  dataSet.SetCursorRange();
  // Taken in the primary order while the range is active, to be tried again after the switch.
  const TBookmark primaryBookmark = dataSet.GetBookmark();
  dataSet.SwitchToIndex("ByName");
  dataSet.First();
  // The range went with the old index.
  EXPECT_EQ(Column(dataSet, "Num"), (std::vector<std::string>{"9", "8", "7", "6", "5", "4", "3", "2", "1"}));
  EXPECT_EQ(dataSet.GetBookmark().size(), dataSet.Handle()->GetKeySize());
  EXPECT_NE(dataSet.GetBookmark().size(), primaryBookmark.size());
  // A bookmark of the old order names no record now.
  EXPECT_FALSE(dataSet.BookmarkValid(primaryBookmark));
  EXPECT_EQ(RaisedMessage([&] { dataSet.GotoBookmark(primaryBookmark); }), "Record not found");
  dataSet.CompareBookmarks(primaryBookmark, dataSet.GetBookmark());
  EXPECT_EQ(dataSet.GetIndexField(0)->FieldName(), "Name");
  ASSERT_TRUE(dataSet.Locate("Name", Variant("c"), 0));
  // The name c was given to Num 7 in SetUp, because j minus 7 is c.
  EXPECT_EQ(dataSet.FieldByName("Num")->AsInteger(), 7);
  // Locate searched through the index just switched to and did not need a separate lookup cursor.
  EXPECT_EQ(dataSet.lookupCursorAsks, 0);
}

// Runs the key tests once for each engine release, with the same expected rows for both.
INSTANTIATE_TEST_SUITE_P(Releases, DataSetKeysTest, ::testing::Values(EngineRelease::R312, EngineRelease::R324),
                         ReleaseName);

}  // namespace
}  // namespace korvel::test
