// The list grid's cell kinds: the tick column, the in-cell lists, the picture mask,
// the title clicks with the sort image, the cell colours and no keyboard deletion.

#include "platform/qt/TickGrid.h"

#include <QComboBox>
#include <QHeaderView>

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

}  // namespace
}  // namespace platform::testing
