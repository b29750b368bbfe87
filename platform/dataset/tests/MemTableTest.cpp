// The in-memory table: definitions and settings, records, locate, sort, close.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TStream.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"

namespace platform {
namespace {

// Describes a table with a code, a number and a memo but leaves it closed, since the settings are
// to be taken up when a test opens it. The test framework makes a new fixture for each test, so
// records do not carry over.
class MemTableTest : public ::testing::Test {
 protected:
  MemTableTest() {
    table.FieldDefs().Add("fcode", ftString, 6);
    table.FieldDefs().Add("RightNo", ftInteger);
    table.FieldDefs().Add("Note", ftMemo);
    // Settings are indexed from 0 in definition order, so 1 is RightNo.
    table.FieldSettings(1).displayLabel = "Right";
    table.FieldSettings(1).readOnly = true;
  }
  // Posts one record and needs an open table. RightNo is set although its settings make it
  // read-only: that flag does not stop a value set from code. An empty note is not assigned at
  // all, which leaves the memo null.
  void Add(const std::string& code, int right, const std::string& note = "") {
    table.Append();
    table.FieldByName("fcode")->SetAsString(code);
    table.FieldByName("RightNo")->SetAsInteger(right);
    if (!note.empty()) table.FieldByName("Note")->SetAsString(note);
    table.Post();
  }
  // Collects the codes in the table's present order, skipping records hidden by a filter or range.
  // It leaves the cursor at the end, so a test that then needs a record must move there first.
  std::vector<std::string> Codes() {
    std::vector<std::string> codes;
    for (table.First(); !table.Eof(); table.Next()) codes.push_back(table.FieldByName("fcode")->AsString());
    return codes;
  }
  TMemTable table;
};

TEST_F(MemTableTest, FieldsTakeTheirSettings) {
  table.Open();
  ASSERT_EQ(table.FieldCount(), 3);
  EXPECT_EQ(table.FieldByName("RightNo")->DisplayLabel(), "Right");
  EXPECT_TRUE(table.FieldByName("RightNo")->ReadOnly());
  // With no label set, the field's name serves as its label.
  EXPECT_EQ(table.FieldByName("fcode")->DisplayLabel(), "fcode");
  EXPECT_EQ(table.SettingsOf(*table.FieldByName("RightNo")).displayLabel, "Right");
  EXPECT_EQ(table.SettingsOf(*table.FieldByName("fcode")).kind, fkData);
}

TEST_F(MemTableTest, AppendPostAndCloseEmpties) {
  table.Open();
  Add("A01", 1, "first note");
  Add("A02", 2);
  EXPECT_EQ(table.RecordCount(), 2);
  table.First();
  EXPECT_EQ(table.FieldByName("Note")->AsString(), "first note");
  table.Next();
  EXPECT_TRUE(table.FieldByName("Note")->IsNull());
  EXPECT_TRUE(table.FieldByName("fcode")->AsString() == "A02");
  // Closing discards the records but keeps the definitions, so the table can be opened again at
  // once and is empty.
  table.Close();
  table.Open();
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.IsEmpty());
}

TEST_F(MemTableTest, EditKeepsOtherRecordsAndBlobs) {
  table.Open();
  Add("A01", 1, "one");
  Add("A02", 2, "two");
  table.First();
  table.Edit();
  table.FieldByName("Note")->SetAsString("changed");
  table.Post();
  // The neighbour's memo is read after the post to show that the change went to one record and not
  // to a value shared by the field.
  table.Next();
  EXPECT_EQ(table.FieldByName("Note")->AsString(), "two");
  table.First();
  EXPECT_EQ(table.FieldByName("Note")->AsString(), "changed");
  table.Delete();
  // Delete acted on the record that First had moved to, so A02 is what remains.
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A02"}));
}

// A whole value set at once and the same bytes written through the blob stream read back
// alike: while the record is open, after its post, and after an edit given up.
TEST_F(MemTableTest, BlobSetWholeReadsAsItsStreamWrite) {
  // The values cover no content, two-byte characters, a zero byte inside the text and a length
  // well beyond the other fields.
  const std::vector<std::string> values = {"", Gbk("离休干部 备注"), std::string("a\0b\x81", 4), std::string(3000, 'x')};
  TDataSource source;
  source.SetDataSet(&table);
  int changes = 0;
  // Only events that name a field are counted. Those for the record as a whole pass null and would
  // upset the count.
  source.OnDataChange = [&](TDataSource&, TField* field) { changes += field != nullptr; };
  table.Open();
  auto* note = static_cast<TBlobField*>(table.FieldByName("Note"));
  for (const std::string& value : values) {
    for (bool whole : {true, false}) {
      SCOPED_TRACE(std::to_string(value.size()) + (whole ? " whole" : " stream"));
      changes = 0;
      table.Append();
      table.FieldByName("fcode")->SetAsString(whole ? "W" : "S");
      // Setting the code raises an event too, so the memo's own events are counted from here. Both
      // ways of writing must raise exactly one.
      const int codeChanges = changes;
      if (whole) {
        note->SetAsString(value);
      } else {
        TMemoryStream in;
        in.WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
        note->LoadFromStream(in);
      }
      EXPECT_EQ(changes - codeChanges, 1);
      EXPECT_TRUE(note->Modified());
      // An empty value leaves the memo null, whether it was set whole or streamed.
      EXPECT_EQ(note->IsNull(), value.empty());
      EXPECT_EQ(note->BlobSize(), static_cast<int>(value.size()));
      EXPECT_EQ(note->AsString(), value);
      table.Post();
      EXPECT_EQ(note->IsNull(), value.empty());
      EXPECT_EQ(note->AsString(), value);
      EXPECT_EQ(note->AsBytes(), std::vector<uint8_t>(value.begin(), value.end()));
      table.Edit();
      note->SetAsString("changed");
      EXPECT_EQ(note->AsString(), "changed");
      // Cancel must bring back the posted content, not the text set during the edit.
      table.Cancel();
      EXPECT_EQ(note->AsString(), value);
      EXPECT_EQ(note->BlobSize(), static_cast<int>(value.size()));
    }
  }
  // The last Cancel left the table browsing, where a write is refused.
  EXPECT_THROW(note->SetAsString("q"), std::exception);
  // The source and the counter are locals and the table outlives them, so they are detached before
  // they go.
  source.SetDataSet(nullptr);
}

TEST_F(MemTableTest, LocateByOneAndTwoFields) {
  table.Open();
  Add("A01", 1);
  Add("a05", 5, "five");
  Add("A05", 6);
  EXPECT_TRUE(table.Locate("fcode", Variant("A05"), 0));
  EXPECT_EQ(table.FieldByName("RightNo")->AsInteger(), 6);
  EXPECT_TRUE(table.Locate("fcode", Variant("A05"), loCaseInsensitive));
  // Ignoring case, the first match in record order is a05 with 5, although a later record matches
  // exactly.
  EXPECT_EQ(table.FieldByName("RightNo")->AsInteger(), 5);
  // For several fields the key is an array with one value per field, in the order of the list.
  EXPECT_TRUE(table.Locate("fcode;RightNo", Variant(std::vector<Variant>{Variant("A05"), Variant(6)}), 0));
  EXPECT_EQ(table.RecNo(), 3);
  // The cursor is on record 3 and yet record 1 is found, so the search starts from the first
  // record.
  EXPECT_TRUE(table.Locate("fcode", Variant("A0"), loPartialKey));
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_FALSE(table.Locate("fcode", Variant("B"), 0));
  // A failed search leaves the cursor where it was.
  EXPECT_EQ(table.RecNo(), 1);
  EXPECT_TRUE(table.Locate("Note", Variant("five"), 0));
  EXPECT_EQ(table.RecNo(), 2);
}

TEST_F(MemTableTest, SortOnOneFieldIsStableAndCaseSensitive) {
  table.Open();
  Add("b", 3);
  Add("B", 1);
  Add("a", 2);
  Add("B", 0);
  table.SortOn("fcode");
  // Codes are compared by character value, so B (66) comes before a (97).
  EXPECT_EQ(Codes(), (std::vector<std::string>{"B", "B", "a", "b"}));
  table.First();
  EXPECT_EQ(table.FieldByName("RightNo")->AsInteger(), 1);  // equal keys keep their order
  // With true, case is ignored: B, B and b are equal and keep the order left by the previous sort.
  table.SortOn("fcode", true);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"a", "B", "B", "b"}));
  table.SortOn("RightNo");
  EXPECT_EQ(Codes(), (std::vector<std::string>{"B", "B", "a", "b"}));
  table.Append();
  table.Post();  // a null code sorts first
  table.SortOn("fcode");
  table.First();
  EXPECT_TRUE(table.FieldByName("fcode")->IsNull());
}

TEST_F(MemTableTest, FilterHidesRecords) {
  table.Open();
  Add("A01", 1);
  Add("A02", 2);
  table.SetOnFilterRecord([](TDataSet& ds, bool& accept) { accept = ds.FieldByName("RightNo")->AsInteger() == 2; });
  table.SetFiltered(true);
  table.First();
  EXPECT_EQ(Codes(), (std::vector<std::string>{"A02"}));
  // The count covers accepted records, not those stored.
  EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(MemTableTest, RangeShowsTheRecordsBetweenItsBounds) {
  table.Open();
  Add("A01", 1);
  Add("A02", 2);
  Add("B01", 2);
  Add("B02", 3);
  struct Case {
    const char* name;
    TMemTable::TKeyRange range;
    std::vector<std::string> shown;
  };
  // A null bound leaves that side open. In the two-field case A02 falls out below because its code
  // precedes A05 at the same number 2, and B02 falls out above because it follows B01 at 3.
  const Case cases[] = {
      {"both bounds, inclusive", {"RightNo", 2, 3}, {"A02", "B01", "B02"}},
      {"equal bounds", {"RightNo", 2, 2}, {"A02", "B01"}},
      {"open start", {"fcode", Variant(), "A02"}, {"A01", "A02"}},
      {"open end", {"fcode", "B", Variant()}, {"B01", "B02"}},
      {"two fields", {"RightNo;fcode", Variant(std::vector<Variant>{2, "A05"}), Variant(std::vector<Variant>{3, "B01"})},
       {"B01"}},
      {"nothing between", {"RightNo", 5, 9}, {}},
  };
  for (const Case& c : cases) {
    // A new range replaces the previous one, with no cancel in between.
    table.SetRange(c.range);
    EXPECT_EQ(Codes(), c.shown) << c.name;
    EXPECT_EQ(table.RecordCount(), static_cast<int>(c.shown.size())) << c.name;
  }
  table.CancelRange();
  EXPECT_FALSE(table.Range());
  EXPECT_EQ(table.RecordCount(), 4);
  EXPECT_THROW(table.SetRange({"nosuch", 1, 2}), std::exception);
}

TEST_F(MemTableTest, DetailFollowsItsMaster) {
  TMemTable master;
  master.FieldDefs().Add("code", ftString, 6);
  master.Open();
  for (const char* code : {"A01", "B01", "C01"}) {
    master.Append();
    master.FieldByName("code")->SetAsString(code);
    master.Post();
  }
  master.First();
  TDataSource source;
  source.SetDataSet(&master);
  table.Open();
  Add("A01", 1);
  Add("B01", 2);
  Add("A01", 3);
  // Detail and master fields are paired by position, here fcode with code.
  table.SetDetailFields("fcode");
  table.SetMasterFields("code");
  table.SetMasterSource(&source);
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.FieldByName("RightNo")->AsInteger(), 1);
  master.Next();  // the detail follows the master as it moves
  EXPECT_EQ(Codes(), (std::vector<std::string>{"B01"}));
  master.Next();
  // No detail has the code C01, so the table is open but shows nothing.
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_THROW(source.SetDataSet(&table), std::exception);  // a detail may not master its master
  master.Close();  // an inactive master restricts nothing
  EXPECT_EQ(table.RecordCount(), 3);
  // The master and its source are locals that end before the fixture's table does, so the link is
  // undone here.
  table.SetMasterSource(nullptr);
  EXPECT_EQ(table.RecordCount(), 3);
}

TEST(MemTableAutoInc, NullValuesAreNumbered) {
  TMemTable table;
  table.FieldDefs().Add("ID", ftAutoInc);
  EXPECT_TRUE(table.HasAutoIncField());
  table.Open();
  table.Append();
  table.FieldByName("ID")->SetAsInteger(7);
  table.Post();
  table.Append();
  table.Post();
  // The null ID is filled in by the post, and numbering goes on from the 7 that was set by hand.
  EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 8);
}

}  // namespace
}  // namespace platform
