/*
 * Checks what an operation does from a given starting state: a table lists the state it ends in or
 * the error it raises. Further tests follow edited values into the rows and the dataset's name
 * into error texts. The last two lose all visible records by different routes and expect the same
 * empty dataset, with Bof and Eof both true. Each case builds its own dataset through MakePeople,
 * so none depends on an earlier one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/tests/DataSetFixture.h"
#include "platform/errors/EAbort.h"

using namespace platform;
using namespace platform::testing;

namespace {

enum class Start { Closed, Browse, Empty, Edit, Insert, ReadOnly };

// Brings a new dataset into the wanted state. Browse and Empty need no further step, because
// MakePeople leaves the dataset open, in browse state and on its first row if there is one.
std::unique_ptr<MemoryDataSet> Prepare(Start start) {
  auto ds = MakePeople(start == Start::Empty ? 0 : 3);
  switch (start) {
    case Start::Closed: ds->Close(); break;
    case Start::Edit: ds->Edit(); break;
    case Start::Insert: ds->Insert(); break;
    // Set only after the rows exist, since a read-only dataset refuses the Append calls that
    // create them.
    case Start::ReadOnly: ds->readOnly = true; break;
    default: break;
  }
  return ds;
}

// Gives states a text so that they share the expected column with error messages. "other" matches
// no table entry, so an unforeseen state fails its case.
const char* StateName(TDataSetState s) {
  switch (s) {
    case dsInactive: return "inactive";
    case dsBrowse: return "browse";
    case dsEdit: return "edit";
    case dsInsert: return "insert";
    default: return "other";
  }
}

}  // namespace

TEST(DataSetStates, OperationInStateGivesStateOrError) {
  struct Case {
    Start start;
    const char* operation;
    const char* expected;  // the new state, or the error text
  };
  // Some rows are easy to misread. Edit on an empty dataset starts an insert, as there is no
  // record to edit. Cancel with nothing pending is quiet, even on a closed dataset. Next from a
  // blank insert drops the unmodified row and reaches browse, whereas an explicit Post of the same
  // row complains about the missing ID.
  const Case cases[] = {
      {Start::Closed, "Open", "browse"},
      {Start::Closed, "Close", "inactive"},
      {Start::Closed, "Edit", "Cannot perform this operation on a closed dataset"},
      {Start::Closed, "Append", "Cannot perform this operation on a closed dataset"},
      {Start::Closed, "Post", "Dataset not in edit or insert mode"},
      {Start::Closed, "Cancel", "inactive"},
      {Start::Closed, "Delete", "Cannot perform this operation on a closed dataset"},
      {Start::Closed, "Next", "Cannot perform this operation on a closed dataset"},
      {Start::Closed, "RecordCount", "Cannot perform this operation on a closed dataset"},
      {Start::Browse, "Open", "browse"},
      {Start::Browse, "Edit", "edit"},
      {Start::Browse, "Insert", "insert"},
      {Start::Browse, "Append", "insert"},
      {Start::Browse, "Post", "Dataset not in edit or insert mode"},
      {Start::Browse, "Cancel", "browse"},
      {Start::Browse, "Delete", "browse"},
      {Start::Browse, "SetField", "Dataset not in edit or insert mode"},
      {Start::Browse, "Close", "inactive"},
      {Start::Empty, "Edit", "insert"},
      {Start::Empty, "Delete", "Cannot perform this operation on an empty dataset"},
      {Start::Empty, "Next", "browse"},
      {Start::Edit, "Edit", "edit"},
      {Start::Edit, "SetField", "edit"},
      {Start::Edit, "Post", "browse"},
      {Start::Edit, "Cancel", "browse"},
      {Start::Edit, "Delete", "browse"},
      {Start::Edit, "Next", "browse"},
      {Start::Edit, "Append", "insert"},
      {Start::Edit, "Close", "inactive"},
      {Start::Insert, "Post", "Field 'ID' must have a value"},
      {Start::Insert, "SetField", "insert"},
      {Start::Insert, "Cancel", "browse"},
      {Start::Insert, "Delete", "browse"},
      {Start::Insert, "Next", "browse"},
      {Start::ReadOnly, "Edit", "Cannot modify a read-only dataset"},
      {Start::ReadOnly, "Append", "Cannot modify a read-only dataset"},
      {Start::ReadOnly, "Next", "browse"},
  };
  for (const Case& c : cases) {
    auto ds = Prepare(c.start);
    const std::string op = c.operation;
    const std::string error = ErrorOf([&] {
      if (op == "Open") ds->Open();
      if (op == "Close") ds->Close();
      if (op == "Edit") ds->Edit();
      if (op == "Insert") ds->Insert();
      if (op == "Append") ds->Append();
      if (op == "Post") ds->Post();
      if (op == "Cancel") ds->Cancel();
      if (op == "Delete") ds->Delete();
      if (op == "Next") ds->Next();
      if (op == "RecordCount") ds->RecordCount();
      if (op == "SetField") ds->FieldByName("NAME")->SetAsString("x");
    });
    // An empty text means that nothing was raised, and only then is the state compared.
    EXPECT_EQ(error.empty() ? StateName(ds->State()) : error, c.expected)
        << "start " << static_cast<int>(c.start) << " " << op;
  }
}

TEST(DataSetStates, EditingResultsReachTheRows) {
  auto ds = MakePeople(3);
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Next();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("changed");
  EXPECT_TRUE(ds->Modified());
  // Until Post, the field still gives access to the value from before the edit.
  EXPECT_EQ(ds->FieldByName("NAME")->OldValue().AsString(), "n2");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "changed");
  // Insert puts the new record before the current one and stays on it after posting.
  ds->Insert();
  // The insert was made at ID 2, record 2. The new row takes that place and pushes ID 2 to record
  // 3, so the rows run 1, 9, 2, 3.
  ds->FieldByName("ID")->SetAsInteger(9);
  ds->Post();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 9);
  EXPECT_EQ(ds->RecNo(), 2);
  // Cancel of an edit restores the record.
  ds->Edit();
  ds->FieldByName("ID")->SetAsInteger(10);
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 9);
  // CheckBrowseMode posts a modified record, cancels an unmodified one.
  ds->Edit();
  ds->FieldByName("ID")->SetAsInteger(11);
  ds->CheckBrowseMode();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 11);
  // The rows are now 1, 11, 2, 3. Deleting the last one leaves three, with the cursor on ID 2.
  ds->Last();
  ds->Delete();
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);  // the new last record
  EXPECT_TRUE(ds->Eof() == false);
}

TEST(DataSetStates, ErrorsNameTheDataSet) {
  auto ds = MakePeople(1);
  ds->SetName("Table1");
  // The name stands in front of the message once it is set; the unnamed datasets of the table
  // above give the bare text.
  EXPECT_EQ(ErrorOf([&] { ds->FieldByName("nope"); }), "Table1: Field 'nope' not found");
  EXPECT_EQ(ds->FindField("name"), ds->FieldByName("NAME"));  // names match without ASCII case
  EXPECT_EQ(ErrorOf([&] { ds->Post(); }), "Table1: Dataset not in edit or insert mode");
}

namespace {

// Adds nothing to TDataLink; the test uses it to choose how many buffers the dataset keeps.
class WindowLink : public TDataLink {};

enum class From { First, Middle, Last };

}  // namespace

// Deleting every record leaves an empty dataset, wherever the deletes start, however
// many buffers the ring holds and whether a filter hides some of the rows.
TEST(DataSetStates, DeletingDownToEmptyLeavesAnEmptyDataSet) {
  struct Case {
    From from;
    int rows;
    int buffers;
    bool evenOnly;  // a filter that shows the rows with an even ID
  };
  const Case cases[] = {
      {From::First, 1, 1, false}, {From::First, 4, 1, false}, {From::Middle, 5, 1, false},
      {From::Last, 4, 1, false},  {From::First, 7, 3, false}, {From::Middle, 7, 3, false},
      {From::Last, 7, 3, false},  {From::First, 6, 1, true},  {From::Middle, 9, 3, true},
      {From::Last, 6, 3, true},
  };
  for (const Case& c : cases) {
    // Names the case in each failure message, since the checks in the loop are the same for all
    // cases.
    SCOPED_TRACE(::testing::Message() << "from " << static_cast<int>(c.from) << ", " << c.rows << " rows, "
                                      << c.buffers << " buffers, filtered " << c.evenOnly);
    auto ds = MakePeople(c.rows);
    TDataSource source;
    source.SetDataSet(ds.get());
    WindowLink link;
    link.SetBufferCount(c.buffers);
    link.SetDataSource(&source);
    if (c.evenOnly) {
      ds->SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("ID")->AsInteger() % 2 == 0; });
      ds->SetFiltered(true);
      // Moves to the first row that passes the filter, so that the starting positions below count
      // from a visible record.
      ds->First();
    }
    // Only rows that pass the filter count: nine rows show IDs 2, 4, 6 and 8, so visible is 4 and
    // Middle moves two rows on, to ID 6.
    int visible = ds->RecordCount();
    if (c.from == From::Last) ds->Last();
    if (c.from == From::Middle) ds->MoveBy(visible / 2);
    // Each delete must leave the cursor on a remaining record, or the next would fail. Started in
    // the middle, the deletes use up the rows behind first and then work back to the front.
    while (visible > 0) {
      ASSERT_FALSE(ds->IsEmpty());
      ds->Delete();
      --visible;
      ASSERT_EQ(ds->RecordCount(), visible);
    }
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), -1);
    EXPECT_EQ(ds->BufferedRecordCount(), 0);
    // Reading a field with no record gives null and raises nothing.
    EXPECT_TRUE(ds->FieldByName("ID")->IsNull());
    EXPECT_EQ(ErrorOf([&] { ds->Delete(); }), "Cannot perform this operation on an empty dataset");
    EXPECT_EQ(ds->State(), dsBrowse);
    link.SetDataSource(nullptr);
  }
}

// The other ways of losing the last visible record leave the same empty dataset.
TEST(DataSetStates, NoRecordLeftLeavesAnEmptyDataSet) {
  // Each action starts from an open dataset without rows. Its Insert, Append or Edit creates a
  // pending row, and the Cancel or Delete after it has to take that row away again.
  const std::pair<const char*, std::function<void(MemoryDataSet&)>> cases[] = {
      {"cancelled insert into an empty dataset", [](MemoryDataSet& ds) { ds.Insert(); ds.Cancel(); }},
      {"cancelled append into an empty dataset", [](MemoryDataSet& ds) { ds.Append(); ds.Cancel(); }},
      {"cancelled edit of an empty dataset", [](MemoryDataSet& ds) { ds.Edit(); ds.Cancel(); }},
      {"delete of an unposted insert", [](MemoryDataSet& ds) { ds.Append(); ds.Delete(); }},
  };
  for (const auto& [name, action] : cases) {
    SCOPED_TRACE(name);
    auto ds = MakePeople(0);
    action(*ds);
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(ErrorOf([&] { ds->Delete(); }), "Cannot perform this operation on an empty dataset");
  }
  auto ds = MakePeople(3);
  // Rejects each row, so the dataset looks empty although three rows are stored.
  ds->SetOnFilterRecord([](TDataSet&, bool& accept) { accept = false; });
  ds->SetFiltered(true);
  ds->First();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof() && ds->Eof());
  EXPECT_EQ(ErrorOf([&] { ds->Delete(); }), "Cannot perform this operation on an empty dataset");
  // The filter only hides rows, and the refused Delete has not touched the stored ones.
  EXPECT_EQ(ds->rows.size(), 3u);
}
