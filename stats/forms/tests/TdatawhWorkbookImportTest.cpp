// The entry form's pop-up "Excel 数据导入" on a real data table, offscreen: a
// workbook's first sheet fills the grid and the table grid in the sub-table's rows
// and columns, and the command is there only while entering.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/settings/SettingsFile.h"
#include "stats/DatawheState.h"
#include "stats/SubTableGrids.h"
#include "stats/forms/ProfGrid.h"
#include "stats/forms/Tdatawh.h"
#include "stats/tests/SetDataFixture.h"
#include "stats/tests/XlsSheetFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class TdatawhWorkbookImportTest : public fixtures::SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    datawhe() = DatawheState{};
    MakeSet({{1, Gbk("人数"), 2, 3, 0}}, {{1, Gbk("甲单位")}});
    zb().First();
    GoTo(data(), 1);
    Main().settings().gridColor = platform::kWhiteColor;
    form = std::make_unique<Tdatawh>(Main());
    form->screenArea = QRect(0, 0, 1024, 700);
  }
  void TearDown() override {
    form.reset();
    SetDataFixture::TearDown();
  }
  QAction* ImportAction() const {
    for (QAction* action : form->PopupMenu1->actions())
      if (action->objectName() == "ExcelImport") return action;
    return nullptr;
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_{dialogs};
  std::unique_ptr<Tdatawh> form;
};

TEST_F(TdatawhWorkbookImportTest, TheFirstSheetFillsTheSubTablesCells) {
  fixtures::WriteXlsSheet(folder.Linux("cells.xls"), "[[1, 2, 3, 4], [5.5, None, '7'], [8, 9, 10]]");
  form->mode = 0;
  form->show();
  QAction* action = ImportAction();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), platform::ToQString(Gbk("Excel 数据导入")));
  EXPECT_TRUE(action->isEnabled());
  dialogs.AnswerFile(folder.Win("cells"));
  action->trigger();
  const TextGrid& table = SharedSubTableGrids().StringGrid1;
  ASSERT_EQ(table.ColCount(), 3);
  ASSERT_EQ(table.RowCount(), 2);
  const std::vector<std::string> expected = {"1", "2", "3", "5.5", "", "7"};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      const std::string& cell = expected[static_cast<size_t>(row * 3 + column)];
      EXPECT_EQ(table.Cells(column, row), cell);
      EXPECT_EQ(form->ProfGrid1->CellText(column, row), cell);
    }
  EXPECT_EQ(form->ProfGrid1->columnCount(), 3);
  EXPECT_EQ(form->ProfGrid1->rowCount(), 2);
  form->hide();

  form->mode = 1;
  form->show();
  EXPECT_FALSE(ImportAction()->isEnabled());
}

// Imported figures are a change: 放弃 asks the question every change gets, Cancel
// keeps the form open with the figures, OK closes it without saving them.
TEST_F(TdatawhWorkbookImportTest, AbandoningAnImportAsksFirst) {
  fixtures::WriteXlsSheet(folder.Linux("cells.xls"), "[[1, 2, 3], [4, 5, 6]]");
  form->mode = 0;
  form->show();
  dialogs.AnswerFile(folder.Win("cells"));
  ImportAction()->trigger();
  dialogs.Answer(platform::MessageAnswer::Cancel);
  form->Button10->click();  // &J.放弃
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\n   是否真的放弃当前修改值 ?   \r\n"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->ProfGrid1->CellText(2, 1), "6");
  dialogs.Answer(platform::MessageAnswer::Ok);
  form->Button10->click();
  EXPECT_FALSE(form->isVisible());
  GoTo(data(), 1);
  EXPECT_EQ(data().FieldByName(Gbk("表1"))->AsString(), "");
}

}  // namespace
