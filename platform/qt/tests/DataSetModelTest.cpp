/*
 * Checks the table model that stands between a dataset and the grid, using the three users, the
 * grid and the scripted dialogs of the shared fixture. Changes are driven from both ends: the
 * dataset is moved, closed or filled and the model's rows are read, or the model and grid are
 * written to and the dataset's state is read. Most checks compare three things that must agree:
 * the dataset's active record, the model's current row and the view's row.
 */
#include "platform/qt/DataSetModel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/tests/UserTableFixture.h"

using namespace platform;
using namespace platform::testing;

namespace {

using ModelFixture = GridFixture;

// The mask has a fixed length: the three characters of 846 show as six asterisks, so a cell does
// not tell how long its password is.
const QString kMask = QStringLiteral("******");

TEST_F(ModelFixture, RowsAndTextsFollowTheDataSetWithThePasswordMasked) {
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("用户名"));
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("级别"));
  const std::vector<std::vector<QString>> expected = {
      {QString::fromUtf8("张三"), kMask, "3"},
      {QString::fromUtf8("李四"), "", "1"},  // no password: nothing to mask
      {QString::fromUtf8("王五"), kMask, "0"},
  };
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) EXPECT_EQ(Cell(row, column), expected[row][column]) << row << column;
  // A password box never starts with the stored secret.
  EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toString(), QString());
  EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toString(), QString::fromUtf8("张三"));
  // Masking affects only what is shown, so lifting it makes the same cell give the stored text.
  model.SetMasked(Gbk("密码"), false);
  EXPECT_EQ(Cell(0, 1), "846");
}

TEST_F(ModelFixture, GivenColumnsChooseFieldsTitlesWidthsAndReadOnlyCells) {
  static const std::string title = Gbk("表        名");
  // An empty title falls back to the field's name, as the header of column 0 shows. A column whose
  // field does not exist keeps its place, empty and not editable, so the count stays 3.
  model.SetColumns({{Gbk("级别"), "", 43, true}, {Gbk("用户名"), title, 330, false}, {"NOSUCH", "", 0, false}});
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("级别"));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("表        名"));
  EXPECT_EQ(Cell(2, 1), QString::fromUtf8("王五"));
  EXPECT_EQ(grid.columnWidth(0), 43);
  EXPECT_EQ(grid.columnWidth(1), 330);
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);  // no such field
  EXPECT_EQ(Cell(0, 2), "");

  struct Case {
    const char* what;
    std::function<void()> lock;
  } cases[] = {
      {"model read-only", [&] { model.SetReadOnly(true); }},
      {"field read-only", [&] { users.FieldByName(Gbk("用户名"))->SetReadOnly(true); }},
      {"dataset read-only", [&] { users.readOnly = true; }},
      {"no automatic edit", [&] { source.AutoEdit = false; }},
  };
  // Each pass sets one lock and lifts all four at its end, so a refusal comes from the lock under
  // test and not from one left by an earlier case.
  for (const Case& c : cases) {
    c.lock();
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable) << c.what;
    // Tried apart from the flags, since setData can be called without asking them first; it has to
    // refuse by itself and leave the dataset in browse.
    EXPECT_FALSE(model.setData(model.index(0, 1), "x")) << c.what;
    EXPECT_EQ(users.State(), dsBrowse) << c.what;
    if (model.ReadOnly() || users.readOnly) {
      // No new record and no deletion either, and no question asked.
      Key(Qt::Key_Insert);
      Key(Qt::Key_Delete, Qt::ControlModifier);
      EXPECT_EQ(users.State(), dsBrowse) << c.what;
      EXPECT_EQ(model.rowCount(), 3) << c.what;
      EXPECT_TRUE(dialogs.Questions().empty()) << c.what;
    }
    model.SetReadOnly(false);
    users.FieldByName(Gbk("用户名"))->SetReadOnly(false);
    users.readOnly = false;
    source.AutoEdit = true;
  }
}

TEST_F(ModelFixture, TheDataSetsMovesMoveTheViewsCurrentRow) {
  // The cases run in order, each starting where the one before ended: Prior gives row 1 only
  // because Last left row 2. RecNo counts from 1 and rows from 0, so SetRecNo(2) is row 1.
  struct Case {
    const char* what;
    std::function<void()> move;
    int row;
  } cases[] = {
      {"Next", [&] { users.Next(); }, 1},
      {"Last", [&] { users.Last(); }, 2},
      {"Prior", [&] { users.Prior(); }, 1},
      {"First", [&] { users.First(); }, 0},
      {"Locate", [&] { EXPECT_TRUE(users.Locate(Gbk("用户名"), Variant(Gbk("王五")), 0)); }, 2},
      {"RecNo", [&] { users.SetRecNo(2); }, 1},
  };
  EXPECT_EQ(ViewRow(), 0);
  for (const Case& c : cases) {
    c.move();
    EXPECT_EQ(model.CurrentRow(), c.row) << c.what;
    EXPECT_EQ(ViewRow(), c.row) << c.what;
    EXPECT_EQ(Cell(ViewRow(), 0), ToQString(users.FieldByName(Gbk("用户名"))->AsString())) << c.what;
  }
}

TEST_F(ModelFixture, ClosingEmptiesTheModelAndReopeningShowsTheRecordsAgain) {
  users.Close();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
  EXPECT_EQ(model.CurrentRow(), -1);
  EXPECT_FALSE(grid.currentIndex().isValid());

  // The reopened dataset has new field objects and another record.
  users.Open();
  users.AddUser(Gbk("赵六"), "", 2);
  // The three users outlive the close, and the added one makes four. It is also the active record,
  // hence row 3 below.
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(Cell(3, 0), QString::fromUtf8("赵六"));
  EXPECT_EQ(Cell(0, 1), kMask);
  EXPECT_EQ(ViewRow(), 3);

  source.SetDataSet(nullptr);
  EXPECT_EQ(model.rowCount(), 0);
}

// More records than the first ring held: every record stays a row.
TEST_F(ModelFixture, EveryRecordIsARowAsTheTableGrows) {
  for (int i = 0; i < 60; ++i) users.AddUser("u" + std::to_string(i), "", 1);
  // The fixture's 3 users and 60 new ones make 63 rows, so the last is row 62 with u59. Names
  // trail rows by three: row 40 holds u37.
  ASSERT_EQ(model.rowCount(), 63);
  EXPECT_EQ(Cell(0, 0), QString::fromUtf8("张三"));
  EXPECT_EQ(Cell(62, 0), "u59");
  users.First();
  EXPECT_EQ(ViewRow(), 0);
  users.MoveBy(40);
  EXPECT_EQ(ViewRow(), 40);
  EXPECT_EQ(Cell(40, 0), "u37");
}

// More records than the ring holds: the rows are a window of the ring's size that
// moves with the dataset, and the current row always shows the active record.
TEST_F(ModelFixture, ATableLargerThanTheRingShowsAMovingWindow) {
  // 76 records more than the window has rows, which leaves room for the move by kMaxBufferCount +
  // 10 from the first record to land outside the first window and still on a record.
  const int total = TDataSet::kMaxBufferCount + 76;
  users.DisableControls();
  // Starts at 3 because the fixture's users are records 0 to 2, so here the number in a name is
  // the record's position from zero.
  for (int i = 3; i < total; ++i) users.AddUser("u" + std::to_string(i), "", 1);
  users.First();
  users.EnableControls();
  ASSERT_EQ(model.rowCount(), TDataSet::kMaxBufferCount);
  const auto activeName = [&] { return ToQString(users.FieldByName(Gbk("用户名"))->AsString()); };
  struct Case {
    const char* what;
    std::function<void()> move;
  } cases[] = {
      {"Last", [&] { users.Last(); }},
      {"Prior", [&] { users.Prior(); }},
      {"First", [&] { users.First(); }},
      {"past the window", [&] { users.MoveBy(TDataSet::kMaxBufferCount + 10); }},
      {"Locate", [&] { users.Locate(Gbk("用户名"), Variant(Gbk("李四")), 0); }},
      {"Next", [&] { users.Next(); }},
  };
  for (const Case& c : cases) {
    c.move();
    ASSERT_GE(ViewRow(), 0) << c.what;
    // No fixed row is expected, as it depends on where the window stands; what must hold is that
    // view and model agree and that the row shows the active record.
    EXPECT_EQ(ViewRow(), model.CurrentRow()) << c.what;
    EXPECT_EQ(Cell(ViewRow(), 0), activeName()) << c.what;
    EXPECT_EQ(model.rowCount(), TDataSet::kMaxBufferCount) << c.what;
  }
  // A click inside the window moves the dataset to the record shown there.
  const QString shown = Cell(ViewRow() + 3, 0);
  // The text was read before the click, because moving the dataset may also move the window and
  // put another record in that row.
  ClickRow(ViewRow() + 3);
  EXPECT_EQ(activeName(), shown);
}

TEST_F(ModelFixture, SetDataEditsTheRowsRecordAndMovingPostsIt) {
  users.Last();
  // Writing into another row first makes that record the active one.
  ASSERT_TRUE(model.setData(model.index(0, 0), QString::fromUtf8("张三丰")));
  EXPECT_EQ(users.State(), dsEdit);
  EXPECT_EQ(ViewRow(), 0);
  EXPECT_EQ(Cell(0, 0), QString::fromUtf8("张三丰"));
  EXPECT_EQ(users.NameAt(0), Gbk("张三"));  // not posted yet
  // Moving to another row posts the pending edit first, which is why the stored name changes only
  // now.
  model.MoveToRow(2);
  EXPECT_EQ(users.State(), dsBrowse);
  EXPECT_EQ(users.NameAt(0), Gbk("张三丰"));
  EXPECT_EQ(ViewRow(), 2);

  // A text the field cannot take is reported and changes nothing.
  EXPECT_FALSE(model.setData(model.index(2, 2), "abc"));
  EXPECT_EQ(dialogs.ErrorReports().size(), 1u);
  EXPECT_EQ(Cell(2, 2), "0");
  // An untouched value puts nothing into edit.
  users.Cancel();
  // Returns true although nothing is written: the text equals what the cell shows. The Cancel
  // before it makes sure that an edit state seen below could come only from this call.
  EXPECT_TRUE(model.setData(model.index(2, 2), "0"));
  EXPECT_EQ(users.State(), dsBrowse);
}

}  // namespace
