// The entry form on a real data table, offscreen: Enter and Tab in both directions,
// row formulas and the self-reference warning, insert with its question, delete,
// moves that save (上表 wraps, 下单位 stops), 放弃 asking only after changes, F5 in
// query mode, the appendix block and the clipboard. Questions are answered through
// the dialog service. The form's screenshot is saved beside the tests.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/settings/SettingsFile.h"
#include "stats/DatawheState.h"
#include "stats/SubTableGrids.h"
#include "stats/forms/BoxTextLabel.h"
#include "stats/forms/ProfGrid.h"
#include "stats/forms/Tcxdh.h"
#include "stats/forms/Tdatawh.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class TdatawhTest : public fixtures::SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    datawhe() = DatawheState{};
    MakeSet({{1, Gbk("人数"), 3, 3, 0}, {2, Gbk("经费"), 2, 2, 2}},
            {{1, Gbk("甲单位"), Gbk("张三"), "5551234"}, {2, Gbk("乙单位"), "", ""}});
    SetLook(1, "━━━━━┯━━━━┯━━━━┯━━━━\r\n  项  目  │  合计  │  男    │  女    \r\n    甲    │   1    │   2    │   3    ",
            "━━━━━━\r\n  总  计  │\r\n──────\r\n  离  休  │\r\n──────\r\n  退  休  │", "");
    SetLook(2, "━━┯━━━━┯━━━━\r\n  行│  金额  │  备注  ", "", "补充资料：年末人数");
    zb().First();
    GoTo(data(), 1);
    Main().settings().gridColor = platform::kWhiteColor;
    Main().settings().supplementOn = true;
    form = std::make_unique<Tdatawh>(Main());
    form->screenArea = QRect(0, 0, 1024, 700);
  }
  void TearDown() override {
    form.reset();
    SetDataFixture::TearDown();
  }

  void Open(int mode) {
    form->mode = mode;
    form->show();
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(form->ProfGrid1, &press);
  }
  std::pair<int, int> Current() const { return {form->ProfGrid1->currentColumn(), form->ProfGrid1->currentRow()}; }
  void Type(int column, int row, const std::string& text) {
    form->ProfGrid1->setCurrentCell(row, column);
    form->ProfGrid1->SetCellText(column, row, text);
  }
  std::string Stored(int unit, int table) {
    GoTo(data(), unit);
    return data().FieldByName(Gbk("表") + std::to_string(table))->AsString();
  }
  size_t MessagesAsked() const {
    size_t count = 0;
    for (const auto& question : dialogs.Questions()) count += std::holds_alternative<platform::MessageRequest>(question);
    return count;
  }
  std::string LastMessage() const {
    return std::get<platform::MessageRequest>(dialogs.Questions().back()).text;
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_{dialogs};
  std::unique_ptr<Tdatawh> form;
};

TEST_F(TdatawhTest, EnterAndTabInBothDirections) {
  Open(0);
  Type(2, 0, " 12 ");
  Key(Qt::Key_Return);  // from the last column to the next row
  EXPECT_EQ(Current(), std::make_pair(0, 1));
  EXPECT_EQ(SharedSubTableGrids().StringGrid1.Cells(2, 0), "12");
  Key(Qt::Key_Tab);
  EXPECT_EQ(Current(), std::make_pair(1, 1));
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Current(), std::make_pair(0, 1));

  form->Button1Click();  // the column direction: Enter and Tab move down
  EXPECT_EQ(platform::GbkToUtf8(platform::ToGbk(form->Button2->text())), "&B.插列");
  Type(0, 2, "5");
  Key(Qt::Key_Return);  // from the last row to the top of the next column
  EXPECT_EQ(Current(), std::make_pair(1, 0));
  Key(Qt::Key_Tab);
  EXPECT_EQ(Current(), std::make_pair(1, 1));
  Type(2, 2, "7");
  Key(Qt::Key_Return);  // the last cell stays
  EXPECT_EQ(Current(), std::make_pair(2, 2));
}

TEST_F(TdatawhTest, RowFormulaAndTheSelfReferenceWarning) {
  Open(0);
  Type(0, 0, "100.1");
  Type(1, 0, "3");
  Type(0, 1, "100");
  Type(0, 2, "=2-1");
  Key(Qt::Key_Return);
  EXPECT_EQ(form->ProfGrid1->CellText(0, 2), "-0.1");
  EXPECT_EQ(form->ProfGrid1->CellText(1, 2), "-3");
  EXPECT_EQ(Current(), std::make_pair(0, 2));  // the cursor stays
  dialogs.Answer(platform::MessageAnswer::Ok);
  Type(1, 2, "=1+3");
  Key(Qt::Key_Return);
  EXPECT_EQ(platform::GbkToUtf8(LastMessage()), "\r\n 行公式不能引用本行! \r\n");
  EXPECT_EQ(form->ProfGrid1->CellText(0, 2), "-0.1");
  EXPECT_EQ(form->ProfGrid1->CellText(1, 2), "=1+3");
}

TEST_F(TdatawhTest, InsertAsksBeforeLosingTheLastRowAndDeleteEmptiesIt) {
  Open(0);
  Type(0, 0, "1");
  Type(0, 2, "3");
  form->ProfGrid1->setCurrentCell(1, 0);
  form->Button2Click();  // one of the last two rows: nothing
  EXPECT_EQ(MessagesAsked(), 0u);
  EXPECT_EQ(form->ProfGrid1->CellText(0, 2), "3");
  form->ProfGrid1->setCurrentCell(0, 0);
  dialogs.Answer(platform::MessageAnswer::Cancel);
  form->Button2Click();
  EXPECT_EQ(platform::GbkToUtf8(LastMessage()), "\r\n 插入将丢失最后一行(列)的数据  \r\n\r\n       是否继续进行!?\r\n\r\n");
  EXPECT_EQ(form->ProfGrid1->CellText(0, 0), "1");
  dialogs.Answer(platform::MessageAnswer::Ok);
  form->Button2Click();
  EXPECT_EQ(form->ProfGrid1->CellText(0, 0), "");
  EXPECT_EQ(form->ProfGrid1->CellText(0, 1), "1");
  EXPECT_EQ(form->ProfGrid1->CellText(0, 2), "");
  form->ProfGrid1->setCurrentCell(2, 0);
  Type(0, 2, "9");
  form->Button3Click();  // delete on the last row empties it
  EXPECT_EQ(form->ProfGrid1->CellText(0, 2), "");
  EXPECT_EQ(form->ProfGrid1->CellText(0, 1), "1");
}

TEST_F(TdatawhTest, MovesSaveAndWrap) {
  Open(0);
  form->ProfGrid1->setCurrentCell(0, 0);
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_8, Qt::NoModifier, "8");
  QApplication::sendEvent(form->ProfGrid1, &typed);  // starts an edit the move commits
  form->Button7Click();  // next sub-table: saves the first
  EXPECT_EQ(zb().FieldByName(Gbk("编号"))->AsInteger(), 2);
  form->Button7Click();  // from the last back to the first
  EXPECT_EQ(zb().FieldByName(Gbk("编号"))->AsInteger(), 1);
  form->Button6Click();  // from the first to the last
  EXPECT_EQ(zb().FieldByName(Gbk("编号"))->AsInteger(), 2);
  form->Button9Click();  // the next unit
  EXPECT_EQ(data().FieldByName(Gbk("编号"))->AsInteger(), 2);
  form->Button9Click();  // the last unit stays
  EXPECT_EQ(data().FieldByName(Gbk("编号"))->AsInteger(), 2);
  EXPECT_NE(form->windowTitle().indexOf(QString::fromUtf8("乙单位")), -1);
  EXPECT_EQ(MessagesAsked(), 0u);
  // Abandoning after the moves keeps what they saved, and asks since a cell was typed.
  dialogs.Answer(platform::MessageAnswer::Ok);
  form->Button10Click();
  EXPECT_EQ(MessagesAsked(), 1u);
  EXPECT_EQ(platform::GbkToUtf8(LastMessage()), "\r\n   是否真的放弃当前修改值 ?   \r\n");
  EXPECT_EQ(form->mode, 1);
  ReopenData();
  EXPECT_EQ(Stored(1, 1), "8,,;,,;,,;");
}

TEST_F(TdatawhTest, AbandonAsksOnlyWhenModified) {
  Open(0);
  form->Button10Click();
  EXPECT_EQ(MessagesAsked(), 0u);
  EXPECT_FALSE(form->isVisible());
  Open(0);
  Key(Qt::Key_1);  // typing marks the grid modified
  dialogs.Answer(platform::MessageAnswer::Cancel);
  form->Button10Click();
  EXPECT_EQ(MessagesAsked(), 1u);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(TdatawhTest, F5InQueryModeKeepsTheStatus) {
  const std::string status = Gbk("表1标志");
  data().Edit();
  data().FieldByName(Gbk("表1"))->SetAsString("4,,;,,;,,;");
  data().FieldByName(status)->SetAsInteger(3);
  data().Post();
  Open(1);
  EXPECT_TRUE(form->ProfGrid1->ReadOnly());
  EXPECT_FALSE(form->Button5->isEnabled());
  Key(Qt::Key_F5);
  EXPECT_TRUE(datawhe().numberedView);
  EXPECT_EQ(platform::GbkToUtf8(form->Label3->Text()), "   ┌\r\n  1│\r\n   │\r\n  2│\r\n   │\r\n  3│");
  ReopenData();
  GoTo(data(), 1);
  EXPECT_EQ(data().FieldByName(status)->AsInteger(), 3);
}

TEST_F(TdatawhTest, AppendixBlockAndClipboard) {
  Open(0);
  EXPECT_FALSE(form->ScrollBox1->isVisible());  // no appendix cells
  form->Button7Click();
  EXPECT_TRUE(form->ScrollBox1->isVisible());   // 补充资料 in the notes
  form->Button6Click();
  Type(0, 0, "1");
  Type(1, 0, "2");
  form->ProfGrid1->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 1), true);
  form->CopyCells();
  EXPECT_EQ(QApplication::clipboard()->text(), "1\t2\r\n");
  form->ProfGrid1->clearSelection();
  form->ProfGrid1->setCurrentCell(2, 1);
  form->PasteCells();
  EXPECT_EQ(form->ProfGrid1->CellText(1, 2), "1");
  EXPECT_EQ(form->ProfGrid1->CellText(2, 2), "2");
}

TEST_F(TdatawhTest, QueriesShowTheUnitsCellsAndLowerTheNumberOnASmallerSubTable) {
  GoTo(data(), 2);
  data().Edit();
  data().FieldByName(Gbk("表1"))->SetAsString(",,;,,;4,5,6;");
  data().Post();
  Tcxdh number;
  form->cxdh = &number;
  number.SetMaximum(3);
  number.SetValue(3);
  datawhe().modeCaption = Gbk("按行查询");
  Open(2);
  ASSERT_EQ(form->ProfGrid1->rowCount(), 3);  // units 0, 1 and 2
  EXPECT_EQ(form->ProfGrid1->CellText(0, 2), "4");
  EXPECT_EQ(form->ProfGrid1->CellText(2, 2), "6");
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("按行查询   第1表（第3行，总共有3行）"));
  EXPECT_TRUE(form->ProfGrid1->ReadOnly());
  EXPECT_FALSE(form->Button5->isEnabled());
  form->Button2Click();  // 下行 on the last row: laid out again, the same row
  EXPECT_EQ(number.Value(), 3);
  form->Button7Click();  // the next sub-table has two rows
  EXPECT_EQ(number.Value(), 2);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("按行查询   第2表（第2行，总共有2行）"));
  form->Button1Click();  // 上行
  EXPECT_EQ(number.Value(), 1);
  form->reject();

  zb().First();
  number.SetValue(2);
  Open(3);
  ASSERT_EQ(form->ProfGrid1->columnCount(), 3);
  EXPECT_EQ(form->ProfGrid1->rowCount(), 3);
  EXPECT_EQ(form->ProfGrid1->CellText(2, 2), "5");
  EXPECT_NE(platform::GbkToUtf8(form->Label2->Text()).find("乙单位"), std::string::npos);
  const std::string path = std::string(TEST_HELPER_DIR) + "/winzur20-query-by-column.png";
  EXPECT_TRUE(form->grab().save(QString::fromStdString(path)));
}

TEST_F(TdatawhTest, Screenshot) {
  Open(0);
  Type(1, 0, "12");
  const std::string path = std::string(TEST_HELPER_DIR) + "/winzur20-entry-form.png";
  EXPECT_TRUE(form->grab().save(QString::fromStdString(path)));
}

}  // namespace
