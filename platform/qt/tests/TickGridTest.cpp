// The list grid's cell kinds: the tick column, the in-cell lists, the picture mask,
// the title clicks with the sort image, the cell colours and no keyboard deletion; the
// grid's own ticks: click order, single mode, the refusing hook, rows read again and
// the colours of highlighted rows as painted.

#include "platform/qt/TickGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>

#include "platform/qt/tests/UserTableFixture.h"

namespace platform::testing {
namespace {

class TickGridTest : public ::testing::Test {
 protected:
  TickGridTest() : use_(dialogs) {
    users.Open();
    users.AddUser(Gbk("张三"), "846", 3);
    users.AddUser(Gbk("李四"), "", 1);
    users.First();
    source.SetDataSet(&users);
    model.SetDataSource(&source);
    grid.SetDataSetModel(&model);
    grid.resize(480, 240);
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
  }
  ~TickGridTest() override { grid.SetDataSetModel(nullptr); }

  QPoint CellCentre(int row, int column) { return grid.visualRect(model.index(row, column)).center(); }
  void ClickTick(int row) { QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(row, 0)); }
  // Three users and a first column Selected that no field backs.
  void ShowSelectedColumn() {
    users.AddUser(Gbk("王五"), "", 0);
    users.First();
    model.SetColumns({{"Selected", Gbk("请选择"), 60, false}, {Gbk("用户名"), "", 120, false}});
  }
  // The user names of the grid's ticks, in tick order.
  std::vector<std::string> TickedNames() {
    std::vector<std::string> names;
    const TBookmark current = users.GetBookmark();
    for (const TBookmark& bookmark : grid.Ticks()->Ticked()) {
      users.GotoBookmark(bookmark);
      names.push_back(users.FieldByName(Gbk("用户名"))->AsString());
    }
    users.GotoBookmark(current);
    return names;
  }

  ScriptedDialogService dialogs;
  ScopedDialogService use_;
  UserTable users;
  TDataSource source;
  DataSetModel model;
  TickGrid grid;
};

TEST_F(TickGridTest, ATickCellToggles) {
  int toggled = 0;
  grid.SetTickColumn(2, [&] { ++toggled; });
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(1, 2));
  EXPECT_EQ(toggled, 1);
  EXPECT_EQ(users.RecNo(), 2);  // on the clicked record
  EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);  // no editor opened
}

TEST_F(TickGridTest, ListsAndPatternsTakeOnlyWhatTheyAllow) {
  grid.SetColumnItems(1, {"a", "b"});
  grid.SetColumnPattern(2, SixOrEightDigits());
  grid.setCurrentIndex(model.index(0, 1));
  grid.edit(grid.currentIndex());
  auto* box = qobject_cast<QComboBox*>(grid.indexWidget(grid.currentIndex()) ? grid.indexWidget(grid.currentIndex())
                                                                             : QApplication::focusWidget());
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isEditable());
  EXPECT_EQ(box->count(), 2);
  const std::pair<const char*, bool> texts[] = {{"201409", true}, {"20140905", true}, {"2014", false},
                                                {"2014090", false}, {"2014年9月", false}};
  for (const auto& [text, accepted] : texts) {
    const QRegularExpression* pattern = grid.ColumnPattern(2);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->match(QString::fromUtf8(text)).hasMatch(), accepted) << text;
  }
}

TEST_F(TickGridTest, TitlesReportClicksAndShowOneSortImage) {
  int clicked = -1;
  grid.OnTitleClick = [&](int column) { clicked = column; };
  QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(grid.horizontalHeader()->sectionViewportPosition(1) + 5, 5));
  EXPECT_EQ(clicked, 1);
  grid.SetSortColumn(1);
  EXPECT_TRUE(grid.horizontalHeader()->isSortIndicatorShown());
  EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 1);
  grid.SetSortColumn(-1);
  EXPECT_FALSE(grid.horizontalHeader()->isSortIndicatorShown());
}

TEST_F(TickGridTest, TheKeyboardNeverDeletesARecord) {
  grid.setCurrentIndex(model.index(0, 0));
  QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(users.RecordCount(), 2);
  EXPECT_TRUE(dialogs.Questions().empty());
}

TEST_F(TickGridTest, OwnTicksKeepTheClickOrder) {
  ShowSelectedColumn();
  grid.UseTicks(0, TickSelection::Mode::Multi);
  for (int row : {2, 0, 1}) ClickTick(row);
  EXPECT_EQ(TickedNames(), (std::vector<std::string>{Gbk("王五"), Gbk("张三"), Gbk("李四")}));
  EXPECT_TRUE(grid.RowTicked(0) && grid.RowTicked(1) && grid.RowTicked(2));
  ClickTick(0);  // unticks
  EXPECT_EQ(TickedNames(), (std::vector<std::string>{Gbk("王五"), Gbk("李四")}));
  grid.SelectAll();
  EXPECT_EQ(TickedNames(), (std::vector<std::string>{Gbk("张三"), Gbk("李四"), Gbk("王五")}));
  EXPECT_EQ(users.RecNo(), 1);  // select all leaves the current record where it was
  grid.UnselectAll();
  EXPECT_TRUE(TickedNames().empty());
}

TEST_F(TickGridTest, SingleModeKeepsOneTickWhichAMoveClears) {
  ShowSelectedColumn();
  TickSelection& ticks = grid.UseTicks(0, TickSelection::Mode::Single);
  ClickTick(0);
  ClickTick(2);
  EXPECT_EQ(TickedNames(), std::vector<std::string>{Gbk("王五")});
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(1, 1));  // a move, no tick
  EXPECT_EQ(users.RecNo(), 2);
  EXPECT_TRUE(ticks.Ticked().empty());
  // The hook refuses 张三: the tick of 李四 stays.
  ticks.BeforeTick = [&] { return users.FieldByName(Gbk("用户名"))->AsString() != Gbk("张三"); };
  ClickTick(1);
  ClickTick(0);
  EXPECT_EQ(users.RecNo(), 1);
  EXPECT_TRUE(ticks.Ticked().empty());  // the move to 张三 cleared 李四; 张三 was refused
  ClickTick(1);
  EXPECT_EQ(TickedNames(), std::vector<std::string>{Gbk("李四")});
  // A program's own choice asks no hook; rows read again keep no tick.
  users.First();
  ticks.TickWithoutAsking();
  EXPECT_EQ(TickedNames(), std::vector<std::string>{Gbk("张三")});
  users.Close();
  users.Open();
  EXPECT_TRUE(ticks.Ticked().empty());
}

TEST_F(TickGridTest, HighlightedRowsAreLightBlueWithTheTickCellsInButtonFace) {
  ShowSelectedColumn();
  grid.setSelectionBehavior(QAbstractItemView::SelectRows);
  grid.UseTicks(0, TickSelection::Mode::Multi);
  ClickTick(2);
  users.First();  // row 0 current, row 2 ticked, row 1 neither
  QApplication::processEvents();
  const QImage image = grid.viewport()->grab().toImage();
  auto colourAt = [&](int row, int column) {
    const QRect cell = grid.visualRect(model.index(row, column));
    return image.pixelColor(cell.left() + 3, cell.top() + 3);  // beside the text and the box
  };
  const QColor face = grid.palette().color(QPalette::Button);
  const QColor highlight(0xD8, 0xEF, 0xEE);
  EXPECT_EQ(colourAt(0, 1), highlight);
  EXPECT_EQ(colourAt(2, 1), highlight);
  EXPECT_NE(colourAt(1, 1), highlight);
  for (int row : {0, 1, 2}) EXPECT_EQ(colourAt(row, 0), face) << row;
}

}  // namespace
}  // namespace platform::testing
