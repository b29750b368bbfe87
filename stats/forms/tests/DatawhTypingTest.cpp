// The entry form typed into as a clerk types: mouse clicks on the shown grid and keys
// through the window, a key right after a click, Enter after each figure, a row
// changed by mouse; the stored figures are then read back cell by cell. Every way of
// closing with typed figures asks before dropping them; figures a cell cannot hold
// are refused as they are typed. Runs offscreen and, on a desktop with a window
// manager, under xvfb-run.
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "stats/DatawheState.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableRecord.h"
#include "stats/forms/ProfGrid.h"
#include "stats/forms/Tdatawh.h"
#include "stats/tests/SetDataFixture.h"
#include "platform/qt/tests/WindowWaits.h"

using namespace stats;
using platform::Gbk;

namespace {

using Cells = std::vector<std::vector<std::string>>;

// The warnings Qt writes while a test runs (an editor committed after it was gone).
std::vector<std::string>* g_warnings = nullptr;
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (g_warnings && type != QtDebugMsg && type != QtInfoMsg) g_warnings->push_back(text.toStdString());
}

class DatawhTyping : public fixtures::SetDataFixture {
 public:
  void SetUp() override {
    SetDataFixture::SetUp();
    datawhe() = DatawheState{};
    MakeSet({{1, Gbk("人数"), 3, 3, 0}, {2, Gbk("经费"), 2, 2, 2}}, {{1, Gbk("甲单位"), "", ""}});
    SetLook(1, "━━━━━┯━━━━┯━━━━┯━━━━\r\n  项  目  │  合计  │  男    │  女    \r\n    甲    │   1    │   2    │   3    ",
            "━━━━━━\r\n  总  计  │\r\n──────\r\n  离  休  │\r\n──────\r\n  退  休  │", "");
    SetLook(2, "━━┯━━━━┯━━━━\r\n  行│  金额  │  备注  ", "", "补充资料：参加<人次，离休<人");
    Main().settings().supplementOn = true;
    g_warnings = &warnings;
    previousHandler_ = qInstallMessageHandler(KeepWarning);
  }
  void TearDown() override {
    qInstallMessageHandler(previousHandler_);
    g_warnings = nullptr;
    form.reset();
    SetDataFixture::TearDown();
  }

  // The entry form on unit 1's sub-table `table`, shown and active.
  void Open(int table = 1) {
    zb().First();
    GoTo(zb(), table);
    GoTo(data(), 1);
    form = std::make_unique<Tdatawh>(Main());
    form->screenArea = QRect(0, 0, 1024, 700);
    form->mode = 0;
    form->show();
    form->activateWindow();
    ASSERT_TRUE(platform::WaitUntilActive(form.get()));
    // A window manager may still hand the activation to the window a closed form
    // leaves behind; the form is typed into once it has taken it back.
    QTest::qWait(150);
    form->activateWindow();
    ASSERT_TRUE(platform::WaitUntilActive(form.get()));
  }

  static std::string CellText(const QTableWidget* grid, int column, int row) {
    const QTableWidgetItem* cell = grid->item(row, column);
    return cell ? platform::ToGbk(cell->text()) : std::string();
  }
  static void Click(QTableWidget* grid, int column, int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // Keys typed through the window, as the keyboard sends them: each goes to the
  // widget that has the focus then (the grid, or the editor the first key opened).
  // Under a window manager the form can lose and regain the activation for a moment
  // after it is shown; a clerk's key reaches it only while it is the active window.
  void Keys(const std::string& typed) {
    for (char c : typed) {
      WaitUntilActive();
      QTest::keyClick(form->windowHandle(), c);
    }
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    WaitUntilActive();
    QTest::keyClick(form->windowHandle(), key, modifiers);
  }
  void WaitUntilActive() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == form->windowHandle(); }, 2000))
        << "the form never became the active window, so the keys would go elsewhere";
  }
  std::pair<int, int> Current() const { return {form->ProfGrid1->currentColumn(), form->ProfGrid1->currentRow()}; }

  // Unit 1's sub-table `table` as stored: its cells and its appendix values.
  SubTableGrids Stored(int table) {
    ReopenData();
    GoTo(zb(), table);
    GoTo(data(), 1);
    SubTableGrids stored;
    my_svld(data(), zb(), false, stored);
    return stored;
  }
  static Cells CellsOf(const TextGrid& grid) {
    Cells cells(static_cast<size_t>(grid.RowCount()));
    for (int r = 0; r < grid.RowCount(); ++r)
      for (int c = 0; c < grid.ColCount(); ++c) cells[static_cast<size_t>(r)].push_back(grid.Cells(c, r));
    return cells;
  }
  Cells Shown() const {
    Cells cells(static_cast<size_t>(form->ProfGrid1->rowCount()));
    for (int r = 0; r < form->ProfGrid1->rowCount(); ++r)
      for (int c = 0; c < form->ProfGrid1->columnCount(); ++c)
        cells[static_cast<size_t>(r)].push_back(form->ProfGrid1->CellText(c, r));
    return cells;
  }
  std::vector<std::string> MessagesAsked() const {
    std::vector<std::string> texts;
    for (const platform::MessageRequest& message : dialogs.Messages()) texts.push_back(platform::GbkToUtf8(message.text));
    return texts;
  }
  bool WarnedAboutACommit() const {
    for (const std::string& warning : warnings)
      if (warning.find("commitData") != std::string::npos) return true;
    return false;
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_{dialogs};
  std::unique_ptr<Tdatawh> form;
  std::vector<std::string> warnings;

 private:
  QtMessageHandler previousHandler_ = nullptr;
};

const char kAbandon[] = "\r\n   是否真的放弃当前修改值 ?   \r\n";

// Enter after each figure moves one cell in the row direction and one down in the
// column direction; a row formula typed and entered computes; a cell changed by a
// click takes what was typed before; 存退 stores it all.
TEST_F(DatawhTyping, EnterAfterEachFigureMovesOneCellAndEveryFigureIsStored) {
  Open();
  Click(form->ProfGrid1, 0, 0);
  const std::pair<int, int> after[] = {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}};
  for (int i = 0; i < 6; ++i) {
    Keys(std::to_string(i + 1));
    Key(Qt::Key_Return);
    EXPECT_EQ(Current(), after[i]) << "after figure " << i + 1;
  }
  Keys("=1+2");
  Key(Qt::Key_Return);  // row 3 becomes rows 1 and 2 added, the cursor stays
  EXPECT_EQ(Current(), std::make_pair(0, 2));
  EXPECT_EQ(Shown()[2], (std::vector<std::string>{"5", "7", "9"}));

  Click(form->ProfGrid1, 1, 1);  // another row by mouse, a figure typed, a click away
  Keys("42");
  Click(form->ProfGrid1, 2, 2);
  EXPECT_EQ(form->ProfGrid1->CellText(1, 1), "42");

  form->Button1Click();  // the column direction: Enter moves down
  Click(form->ProfGrid1, 2, 0);
  Keys("30");
  Key(Qt::Key_Return);
  EXPECT_EQ(Current(), std::make_pair(2, 1));
  Keys("60");
  Key(Qt::Key_Tab);
  EXPECT_EQ(Current(), std::make_pair(2, 2));

  QTest::mouseClick(form->Button5, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(CellsOf(Stored(1).StringGrid1), (Cells{{"1", "2", "30"}, {"4", "42", "60"}, {"5", "7", "9"}}));
  EXPECT_TRUE(MessagesAsked().empty());
  EXPECT_FALSE(WarnedAboutACommit());
}

// A key typed at once after a click on a cell goes into that cell, whether the cell
// was selected before or not, in the grid and in the appendix row; the delayed
// editor of a click on the selected cell opens over nothing.
TEST_F(DatawhTyping, AKeyRightAfterAClickLandsInTheCell) {
  StoreCells(1, 2, {{"9", "8"}, {"", ""}});
  GoTo(zb(), 2);
  GoTo(data(), 1);
  {
    SubTableGrids stored;
    my_svld(data(), zb(), false, stored);
    stored.StringGrid2.Cells(0, 1) = "9";
    my_svld(data(), zb(), true, stored);
  }
  Open(2);
  for (QTableWidget* grid : {static_cast<QTableWidget*>(form->ProfGrid1), static_cast<QTableWidget*>(form->StringGrid2)}) {
    SCOPED_TRACE(grid == static_cast<QTableWidget*>(form->ProfGrid1) ? "grid" : "appendix");
    const int row = grid == static_cast<QTableWidget*>(form->ProfGrid1) ? 0 : 1;
    // A key at once after a click on another cell; then one after a click on the
    // selected cell, whose own delayed editor would open after the key.
    for (const bool selected : {false, true}) {
      SCOPED_TRACE(selected ? "selected cell" : "new cell");
      const std::string figure = selected ? "3" : "4";
      Click(grid, 1, row);
      Click(grid, 0, row);
      if (selected) Click(grid, 0, row);
      Keys(figure);
      if (selected) QTest::qWait(QApplication::doubleClickInterval() + 100);
      Key(Qt::Key_Tab);
      EXPECT_EQ(CellText(grid, 0, row), figure);
    }
  }
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  const SubTableGrids stored = Stored(2);
  EXPECT_EQ(stored.StringGrid1.Cells(0, 0), "3");
  EXPECT_EQ(stored.StringGrid2.Cells(0, 1), "3");
}

// 放弃, the close box and Esc: with typed figures each asks, and No keeps the form
// and the figures; Yes closes without storing them. Without typing none asks.
TEST_F(DatawhTyping, EveryWayOfClosingAsksBeforeDroppingTypedFigures) {
  struct Route {
    const char* name;
    void (*close)(DatawhTyping&);
  };
  const Route routes[] = {
      {"放弃", [](DatawhTyping& t) { QTest::mouseClick(t.form->Button10, Qt::LeftButton); }},
      {"close box", [](DatawhTyping& t) { t.form->close(); }},
      {"Esc", [](DatawhTyping& t) { t.Key(Qt::Key_Escape); }},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    dialogs.Clear();
    Open(1);
    route.close(*this);
    EXPECT_FALSE(form->isVisible()) << "untouched";
    EXPECT_TRUE(MessagesAsked().empty());

    for (const bool editorOpen : {false, true}) {
      SCOPED_TRACE(editorOpen ? "editor open" : "after Tab");
      dialogs.Clear();
      datawhe().gridModified = false;
      Open(1);
      Click(form->ProfGrid1, 1, 0);
      Keys("33");
      if (!editorOpen) Key(Qt::Key_Tab);
      dialogs.Answer(platform::MessageAnswer::Cancel);
      // Esc in an open editor takes back what it holds, as in any cell; the second
      // Esc is the one that closes.
      if (editorOpen && std::string(route.name) == "Esc") Key(Qt::Key_Escape);
      route.close(*this);
      EXPECT_EQ(MessagesAsked(), std::vector<std::string>{kAbandon});
      EXPECT_TRUE(form->isVisible());
      const bool reverted = editorOpen && std::string(route.name) == "Esc";
      EXPECT_EQ(form->ProfGrid1->CellText(1, 0), reverted ? "" : "33");
      dialogs.Answer(platform::MessageAnswer::Ok);
      route.close(*this);
      EXPECT_EQ(MessagesAsked().size(), 2u);
      EXPECT_FALSE(form->isVisible());
      EXPECT_EQ(CellsOf(Stored(1).StringGrid1), Cells(3, std::vector<std::string>(3)));
    }
  }
}

// A figure longer than its printed column shows, or with more significant digits than
// a workbook number keeps, is refused with the limit named: the cell keeps its text
// and the cursor its place. One that fits goes in.
TEST_F(DatawhTyping, AFigureACellCannotHoldIsRefusedAsItIsTyped) {
  Open(2);
  struct Case {
    QTableWidget* grid;
    int row;
    const char* typed;
    const char* limit;  // in the message; nullptr: taken
  };
  const Case cases[] = {
      {form->ProfGrid1, 0, "1234567890123456789012345678901234567890", "15 位有效数字"},
      {form->ProfGrid1, 0, "123456789", "最多容纳 8 个字符"},  // the 金额 column prints 8
      {form->ProfGrid1, 0, "-1234.56", nullptr},
      {form->StringGrid2, 1, "1234567890123456", "15 位有效数字"},
      {form->StringGrid2, 1, "123456789012345", nullptr},  // the notes have no width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.Clear();
    Click(c.grid, 0, c.row);
    Keys(c.typed);
    Key(Qt::Key_Return);
    if (!c.limit) {
      EXPECT_EQ(CellText(c.grid, 0, c.row), c.typed);
      EXPECT_TRUE(MessagesAsked().empty());
      continue;
    }
    ASSERT_EQ(MessagesAsked().size(), 1u);
    EXPECT_NE(MessagesAsked()[0].find(c.limit), std::string::npos) << MessagesAsked()[0];
    EXPECT_NE(MessagesAsked()[0].find("第1栏"), std::string::npos) << MessagesAsked()[0];
    EXPECT_EQ(CellText(c.grid, 0, c.row), "");
    EXPECT_EQ(c.grid->currentColumn(), 0);
    EXPECT_EQ(c.grid->currentRow(), c.row);
  }
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  const SubTableGrids stored = Stored(2);
  EXPECT_EQ(stored.StringGrid1.Cells(0, 0), "-1234.56");
  EXPECT_EQ(stored.StringGrid2.Cells(0, 1), "123456789012345");
}

}  // namespace

namespace {

// Delete empties the appendix value it stands on, never the column number above it.
TEST_F(DatawhTyping, DeleteInTheAppendixRowKeepsItsColumnNumbers) {
  Open(2);
  const std::string number = CellText(form->StringGrid2, 0, 0);
  ASSERT_FALSE(number.empty());
  Click(form->StringGrid2, 0, 1);
  Keys("6");
  Key(Qt::Key_Tab);
  for (const int row : {0, 1}) {
    Click(form->StringGrid2, 0, row);
    Key(Qt::Key_Delete);
  }
  EXPECT_EQ(CellText(form->StringGrid2, 0, 0), number);
  EXPECT_EQ(CellText(form->StringGrid2, 0, 1), "");
}

}  // namespace
