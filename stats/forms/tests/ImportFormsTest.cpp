// The party-statistics and DOS-version imports driven through the calls that set
// their inputs, on the program's forms: the sub-table choice in party mode with its
// unit preselected from sbpinfo.sj, then the import; the DOS import of a folder.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "stats/forms/ExchangeForms.h"
#include "stats/forms/StatsForms.h"
#include "stats/forms/Tdntjin.h"
#include "stats/forms/Tdosin.h"
#include "stats/forms/Tlist4.h"
#include "stats/forms/Tmain.h"
#include "stats/tests/PartyFixture.h"

using namespace stats;
using namespace stats::fixtures;
using platform::Gbk;

namespace {

// Imports small hand-made files into one prepared set through the program's own forms, then reads
// the unit's stored values back. SetUp builds the set with units 4 and 14, names it in the
// settings and closes it, keeping just the folder path. Each test then writes its medium and opens
// StatsForms on that folder. Handlers for the modal forms are queued before the call that starts
// the import.
class ImportFormsTest : public PartyFixture {
 protected:
  void SetUp() override {
    PartyFixture::SetUp();
    MakePartySet();
    FillUnit(*b, 4, Gbk("四处"));
    // The text "14." also contains "4.", which puts the preselection of unit 4 to the test.
    FillUnit(*b, 14, Gbk("十四处"));
    folderB.WriteText("public/data.dat", Gbk("统计(5.党统)") + "\r\n5\r\n");
    // Copied before the reset, since b is gone afterwards and the forms open the same folder
    // themselves.
    exeDir = b->exeDir();
    b.reset();
  }
  static std::vector<std::string> Items(QListWidget* box, bool onlyChecked) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
      if (!onlyChecked || box->item(i)->checkState() == Qt::Checked) items.push_back(platform::ToGbk(box->item(i)->text()));
    return items;
  }
  std::string exeDir;
};

TEST_F(ImportFormsTest, PartyImportOfThePreselectedUnit) {
  // The 04 of the first line leads to unit 4; the other two lines become the label 某党委(2026年).
  folderB.WriteText("public/sbpinfo.sj", Gbk("A0-04\r\n某党委\r\n2026年\r\n"));
  WritePartyFile(PartyFile(2));
  StatsForms forms(exeDir, 3);
  // Replaces the program's exit, which would otherwise end the test run.
  forms.main().exitProcess = [](int) {};
  Tlist4& list = *forms.exchange().list4;
  Tdntjin& job = forms.dntjin();
  platform::WhenShown<QDialog>([&](QDialog* shown) {
    ASSERT_EQ(shown, &list);
    EXPECT_TRUE(list.Label7->isVisible());
    EXPECT_EQ(platform::ToGbk(list.Label7->text()), Gbk("党内统计上报盘"));
    EXPECT_EQ(platform::ToGbk(list.Label4->text()), Gbk("某党委(2026年)"));
    EXPECT_EQ(platform::ToGbk(list.Button5->text()), Gbk("&R.子表撤选"));
    EXPECT_EQ(Items(list.CheckListBox2, true).size(), 7u);
    // "4." is first found in "4.四处", before "14.十四处".
    EXPECT_EQ(Items(list.CheckListBox1, true), std::vector<std::string>{Gbk("4.四处")});
    EXPECT_EQ(list.CheckListBox1->currentRow(), 1);
    // Unticks the seventh sub-table, so the import must leave 表7 without the file's figures.
    list.CheckListBox2->item(6)->setCheckState(Qt::Unchecked);
    // Queued before the click, because accepting the choice leads on to the import's own form.
    platform::WhenShown<QDialog>([&](QDialog* next) {
      EXPECT_EQ(next, &job);
      EXPECT_FALSE(job.CancelButton->isVisible());
    });
    list.Button1->click();
  });
  forms.dntjin().Receive();
  EXPECT_EQ(platform::ToGbk(job.windowTitle()), Gbk("党统报表数据接收"));
  EXPECT_EQ(platform::ToGbk(job.fcLabel1->text()), Gbk("请稍侯,系统正在接收党内统计报表数据!"));
  const auto unit = UnitValues(forms.main().Data(), kPartySet, 4);
  // Cells are separated by commas and each row ends with a semicolon, so this is two rows of two.
  EXPECT_EQ(unit.at(Gbk("表1")), "1000,1001;1002,1003;");
  EXPECT_EQ(unit.at(Gbk("表6")), SixCells(0));
  EXPECT_NE(unit.at(Gbk("表7")), "1077,1078;");
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(ImportFormsTest, DosImportOfAFolder) {
  std::filesystem::create_directories(medium.Linux("5"));
  // dw.dbf ties code 4 to the name 四处, and 1.DBF finds its unit by that name. Its columns A and B,
  // 1 and 2, are stored as "1,2;". The two extensions differ in case, and both files are read.
  medium.WriteText("5/dw.dbf", DbaseFile({{Gbk("代码"), 6}, {Gbk("单位"), 20}}, {{{"4", Gbk("四处")}}}));
  medium.WriteText("5/1.DBF", DbaseFile({{Gbk("单位"), 20}, {"A", 4}, {"B", 4}}, {{{Gbk("四处"), "1", "2"}}}));
  StatsForms forms(exeDir, 3);
  forms.main().exitProcess = [](int) {};
  Tdosin& job = forms.dosin();
  platform::WhenShown<QDialog>([&](QDialog* shown) {
    EXPECT_EQ(shown, &job);
    EXPECT_FALSE(job.CancelButton->isVisible());
  });
  job.ImportFrom(Medium());
  EXPECT_EQ(platform::ToGbk(job.windowTitle()), Gbk("DOS版数据导入"));
  EXPECT_EQ(platform::ToGbk(job.Label3->text()), Gbk("单位:四处《表1》"));
  EXPECT_EQ(UnitValues(forms.main().Data(), kPartySet, 4).at(Gbk("表1")), "1,2;");
  // The folder has no file for sub-table 3, so its value stays empty without a message.
  EXPECT_EQ(UnitValues(forms.main().Data(), kPartySet, 4).at(Gbk("表3")), "");
  EXPECT_TRUE(dialogs.Messages().empty());

  // Without the unit list the import ends in one message. None had been shown before, so the count
  // of one belongs to this run.
  std::filesystem::remove(medium.Linux("5/dw.dbf"));
  job.ImportFrom(Medium());
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\nDOS 版 数 据 文 件 未 找 到 !\r\n"));
}

}  // namespace
