// The search panel offscreen, as a clerk uses it: values typed into the boxes, a box
// that maps shown names to stored codes, 立即搜索, 全部 and the panel's database type.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "tools/cover_register/forms/TccSearchFieldsPanel.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// Drives a shown search panel with mouse clicks and key events and compares the search condition
// it builds. The panel has a free-text row, 姓名, and a row, 性别, whose list maps shown names to
// stored codes. Panel and tests share fields_: a test can look there for what was typed, or put a
// value there and have the row show it.
class TccSearchFieldsPanelTest : public ::testing::Test {
 protected:
  TccSearchFieldsPanelTest() {
    fields_.Rows.emplace_back(Gbk("姓名"), Gbk("姓名"));
    fields_.Rows.emplace_back(Gbk("性别"), Gbk("性别"));
    // Taken after both rows are added, so no later growth of Rows can move the box it refers to.
    TccSearchValueBox& sex = fields_.Rows[1].ComboBox1();
    sex.MapList = true;
    sex.Items = {{Gbk("男"), "1"}, {Gbk("女"), "2"}};
    const std::vector<SearchRowInfo> rows = {{Gbk("姓名"), true, {}}, {Gbk("性别"), false, {}}};
    panel_ = std::make_unique<TccSearchFieldsPanel>(fields_, rows, 120);
    panel_->resize(300, 400);
    panel_->show();
    QApplication::processEvents();
  }

  // Ticks the row's check box and types the value into its first box.
  void Type(int row, const QString& value) {
    TccStringSearchFieldRow& shown = *panel_->Rows[static_cast<size_t>(row)];
    // Clicks 5 pixels from the left edge, on the tick mark; the default, the widget's centre, may
    // lie beyond the caption, where a check box ignores clicks. A second call for the same row
    // would click its box again.
    QTest::mouseClick(shown.CheckBox, Qt::LeftButton, {}, QPoint(5, shown.CheckBox->height() / 2));
    shown.ComboBox1->lineEdit()->clear();
    TypeText(shown.ComboBox1->lineEdit(), value);
  }

  // One key press carrying the text, as an input method delivers Chinese.
  static void TypeText(QWidget* widget, const QString& text) {
    // Empty text sends no key at all, so Type(0, "") leaves a ticked row with an empty box.
    if (!text.isEmpty()) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text, Qt::NoModifier);
  }

  TccSearchFields fields_;
  // Declared after fields_, so the panel is destroyed before the fields it works on.
  std::unique_ptr<TccSearchFieldsPanel> panel_;
};

TEST_F(TccSearchFieldsPanelTest, TypedValuesSearchAndAMappedNameSearchesByItsCode) {
  int done = 0;
  panel_->OnDoneButtonClick = [&] { ++done; };
  EXPECT_EQ(panel_->Rows[1]->ComboBox1->itemText(1), QStringLiteral("女"));
  Type(0, QStringLiteral("张三"));
  Type(1, QStringLiteral("女"));
  QTest::mouseClick(panel_->DoneButton, Qt::LeftButton);
  EXPECT_EQ(done, 1);
  // The clerk typed 女, but the field holds its code from Items, and the condition uses that code
  // too.
  EXPECT_EQ(fields_.Rows[1].Value1()->GetAsString(), "2");
  EXPECT_EQ(panel_->Command(), Gbk("姓名 = '张三' And 性别 = '2'"));
  // Values put back into the boxes show as their names.
  fields_.Rows[1].Value1()->SetAsString("1");
  // With false the value goes from the field to the box, where code 1 appears as 男.
  panel_->Rows[1]->ExchangeValues(false);
  EXPECT_EQ(panel_->Rows[1]->ComboBox1->currentText(), QStringLiteral("男"));
  EXPECT_EQ(panel_->Command(), Gbk("姓名 = '张三' And 性别 = '1'"));
}

TEST_F(TccSearchFieldsPanelTest, DBTypeDecidesWhatAnEmptyValueSearchesFor) {
  Type(0, "");
  EXPECT_EQ(panel_->DBType(), "");
  EXPECT_EQ(panel_->Command(), Gbk("姓名 = ''"));
  panel_->SetDBType("Oracle");
  // Oracle treats an empty string as null, so a comparison with '' would match no row there.
  EXPECT_EQ(panel_->Command(), Gbk("姓名 Is Null"));
  EXPECT_EQ(fields_.DBType, "Oracle");
}

TEST_F(TccSearchFieldsPanelTest, SetOperaSelectsItsNameAndKeepsTheHeight) {
  Type(0, "a");
  TccStringSearchFieldRow& row = *panel_->Rows[0];
  ASSERT_EQ(row.height(), 55);
  row.SetOpera(TOpera::opBetween);
  EXPECT_EQ(row.OperaComboBox->currentText(), QStringLiteral("介于"));
  EXPECT_EQ(row.Field().Opera(), TOpera::opBetween);
  // Setting the operator from code leaves the row at 55; typing the same name below adds 30 for a
  // height of 85.
  EXPECT_EQ(row.height(), 55);
  // Typed by the clerk, it does.
  row.OperaComboBox->lineEdit()->clear();
  TypeText(row.OperaComboBox->lineEdit(), QStringLiteral("介于"));
  EXPECT_EQ(row.height(), 85);
}

TEST_F(TccSearchFieldsPanelTest, SelectAllGreysEveryRowAndTells) {
  int told = 0;
  panel_->OnSelectAllClick = [&] { ++told; };
  Type(0, QStringLiteral("张"));
  QTest::mouseClick(panel_->SelectAll, Qt::LeftButton, {}, QPoint(5, panel_->SelectAll->height() / 2));
  EXPECT_EQ(told, 1);
  for (TccStringSearchFieldRow* row : panel_->Rows) {
    EXPECT_EQ(row->CheckBox->checkState(), Qt::PartiallyChecked);
    // Row 0 was ticked and 55 high, so it has to shrink as well.
    EXPECT_EQ(row->height(), 25);
  }
  EXPECT_EQ(panel_->Command(), "");
  QTest::mouseClick(panel_->SelectAll, Qt::LeftButton, {}, QPoint(5, panel_->SelectAll->height() / 2));
  EXPECT_EQ(told, 2);
  // Row 0 ends unticked too: its tick from before the first click does not come back.
  for (TccStringSearchFieldRow* row : panel_->Rows) EXPECT_EQ(row->CheckBox->checkState(), Qt::Unchecked);
}

}  // namespace
