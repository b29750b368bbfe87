// The exchange forms driven through their widgets: the receive choice keeps one unit
// checked and needs a set, the floppy query's choice lists the sub-tables of the
// set it stands on, and 数据接收 of the main window receives a medium, from the medium
// folder or a chosen one, into a chosen unit.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files/WinPath.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "stats/forms/ExchangeForms.h"
#include "stats/forms/ExchangeJobForm.h"
#include "stats/forms/StatsForms.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tflist.h"
#include "stats/forms/Tlist2.h"
#include "stats/forms/Tlist3.h"
#include "stats/forms/Tlist7.h"
#include "stats/forms/Tsbdata.h"
#include "stats/forms/Tmain.h"
#include "stats/SubmissionManifest.h"
#include "stats/tests/ExchangeFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class ExchangeFormsTest : public fixtures::ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    MakeSet(*a, 1);
    FillUnit(*a, 4, Gbk("甲"));
    MakeSet(*b, 2);
    MakeSet(*b, 1);
    FillUnit(*b, 6, Gbk("六处"));
  }
  void TearDown() override {
    platform::ClearDriveRoots();
    ExchangeFixture::TearDown();
  }
  static std::vector<std::string> Items(QListWidget* box, bool onlyChecked = false) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
      if (!onlyChecked || box->item(i)->checkState() == Qt::Checked) items.push_back(platform::ToGbk(box->item(i)->text()));
    return items;
  }
  static void Check(QListWidget* box, int row) { box->item(row)->setCheckState(Qt::Checked); }
  void WriteManifest(const std::string& bytes) const { folderB.WriteText("public/sbtb5.dat", bytes); }
};

TEST_F(ExchangeFormsTest, ReceiveChoiceKeepsOneUnitCheckedAndNeedsASet) {
  Tdhk dhk;
  Tlist3 list(*b, dhk);
  list.names = NamesOf(*b);
  WriteManifest(Gbk("4.甲\r\n张三\r\n123\r\n1.基本\r\n2.补充\r\n"));
  bool accepted = false;
  platform::WhenShown<QDialog>([&](QDialog*) {
    EXPECT_EQ(Items(list.CheckListBox1), (std::vector<std::string>{Gbk("0.统计汇总"), Gbk("6.六处")}));
    EXPECT_EQ(Items(list.CheckListBox2), (std::vector<std::string>{Gbk("1.基本"), Gbk("2.补充")}));
    EXPECT_EQ(platform::ToGbk(list.Label4->text()), Gbk("4.甲"));
    EXPECT_EQ(platform::ToGbk(list.Label5->text()), Gbk("张三"));
    EXPECT_FALSE(list.Label7->isVisible());
    Check(list.CheckListBox1, 0);
    Check(list.CheckListBox1, 1);
    EXPECT_EQ(Items(list.CheckListBox1, true), std::vector<std::string>{Gbk("6.六处")});
    list.Button1->click();  // no set: the form stays
    EXPECT_TRUE(list.isVisible());
    list.Button5->click();
    EXPECT_EQ(Items(list.CheckListBox2, true).size(), 2u);
    EXPECT_EQ(platform::ToGbk(list.Button5->text()), Gbk("&R.套表撤选"));
    list.Button1->click();
    accepted = !list.isVisible();
  });
  EXPECT_EQ(list.exec(), QDialog::Accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(list.CheckedUnits(), std::vector<std::string>{Gbk("6.六处")});
}

// The longest lines a manifest may have never widen the receive choice past the
// screen: the values are shown cut, whole in the label's text.
TEST_F(ExchangeFormsTest, LongManifestLinesKeepTheChoiceOnTheScreen) {
  Tdhk dhk;
  Tlist3 list(*b, dhk);
  list.names = NamesOf(*b);
  std::string longest;
  while (longest.size() < SubmissionManifest::kLongestLine) longest += Gbk("单");
  WriteManifest(longest + "\r\n" + longest + "\r\n" + longest + "\r\n1.x\r\n");
  platform::WhenShown<QDialog>([&](QDialog*) {
    EXPECT_EQ(platform::ToGbk(list.Label4->text()), longest);
    EXPECT_LE(list.frameGeometry().width(), 1366);
    EXPECT_LE(list.minimumSizeHint().width(), 1366);
    list.grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/winzur20-receive-choice.png"));
    list.Button4->click();
  });
  list.exec();
}

// A job that shows the file it copies from a chosen medium with a long path.
class LongPathJob : public ExchangeJobForm {
 public:
  LongPathJob() : ExchangeJobForm("LongPathJob", "套表数据接收", "请稍侯,系统正在接收套表数据!", "&N.取消接收", nullptr) {}
  std::string path;
  int widest = 0;

 protected:
  void Run() override {
    ShowFile(path);
    QCoreApplication::processEvents();
    widest = frameGeometry().width();
    accept();
  }
};

// The file being copied, however long its path, leaves the job form on the screen
// and keeps its name in sight, shown as a Linux path.
TEST_F(ExchangeFormsTest, ALongFilePathKeepsTheJobFormOnTheScreen) {
  LongPathJob job;
  for (int i = 0; i < 40; ++i) job.path += Gbk("\\上报文件夹") + std::to_string(i);
  job.path += "\\dat5\\sb1.dat";
  job.exec();
  EXPECT_GT(job.widest, 0);
  EXPECT_LE(job.widest, 1366);
  EXPECT_LE(job.minimumSizeHint().width(), 1366);
  EXPECT_TRUE(job.Label3->text().endsWith("sb1.dat"));
  // The whole path is the file as the user knows it, never the inner form.
  EXPECT_EQ(job.Label3->toolTip().toStdString(), platform::WinPathToLinux(job.path));
  EXPECT_FALSE(job.Label3->text().contains('\\'));
}

TEST_F(ExchangeFormsTest, FloppyChoiceListsTheSubTablesOfTheChosenSet) {
  Tdhk dhk;
  Tflist list(*b, dhk);
  list.names = NamesOf(*b);
  WriteManifest(Gbk("4.甲\r\n张三\r\n123\r\n1.基本\r\n9.无\r\n"));
  platform::WhenShown<QDialog>([&](QDialog*) {
    EXPECT_EQ(Items(list.CheckListBox1, true), std::vector<std::string>{Gbk("1.基本")});
    EXPECT_EQ(Items(list.CheckListBox2), (std::vector<std::string>{Gbk("1.人数"), Gbk("2.经费"), Gbk("3.活动")}));
    list.ChooseSet(1);  // a set without local definitions lists nothing
    EXPECT_EQ(Items(list.CheckListBox1, true), std::vector<std::string>{Gbk("9.无")});
    EXPECT_TRUE(Items(list.CheckListBox2).empty());
    list.Button1->click();
    EXPECT_TRUE(list.isVisible());
    list.ChooseSet(0);
    Check(list.CheckListBox2, 1);
    list.Button1->click();
  });
  EXPECT_EQ(list.exec(), QDialog::Accepted);
  EXPECT_EQ(list.chosenSet, 1);
  EXPECT_TRUE(b->zb.Filtered());
  EXPECT_EQ(b->zb.RecordCount(), 1);
}

// 数据接收 from the floppy (the medium folder) and from a chosen folder.
TEST_F(ExchangeFormsTest, ReceiveFromTheMainWindowIntoAChosenUnit) {
  SubmitFromA({"4"});
  const auto sent = SubTableValues(UnitValues(*a, 1, 4));
  folderB.WriteText("public/data.dat", Gbk("统计(1.基本)") + "\r\n1\r\n");
  const std::string exeDir = b->exeDir();
  b.reset();
  for (bool floppy : {true, false}) {
    platform::SetDriveRoot('a', floppy ? medium.Path() : medium.Linux("no-floppy"));
    if (!floppy) dialogs.AnswerFolder(Medium());
    StatsForms forms(exeDir, 3);
    forms.main().exitProcess = [](int) {};
    Tlist3& list = *forms.exchange().list3;
    platform::WhenShown<QDialog>([&](QDialog* shown) {
      ASSERT_EQ(shown, &list);
      Check(list.CheckListBox1, floppy ? 1 : 0);
      Check(list.CheckListBox2, 0);
      list.Button1->click();
    });
    QAction* receive = forms.main().Action("TBG32");
    ASSERT_TRUE(receive->isEnabled());
    receive->trigger();
    const int unit = floppy ? 6 : 0;
    EXPECT_EQ(SubTableValues(UnitValues(forms.main().Data(), 1, unit)), sent) << floppy;
    EXPECT_EQ(UnitValues(forms.main().Data(), 1, unit).at(Gbk("填报人")), "r");
    // The main window's data table sees the received unit too.
    korvel::TKORVELTable& data = forms.main().Data().data;
    ASSERT_TRUE(data.FindKey({platform::Variant(static_cast<int32_t>(unit))}));
    EXPECT_EQ(data.FieldByName(TableTextFieldName(1))->AsString(), sent.at(TableTextFieldName(1)));
  }
  EXPECT_EQ(dialogs.UnusedAnswers(), 0u);
}

// Runs `act` once `widget` shows.
void WhenVisible(QWidget* widget, std::function<void()> act) {
  QTimer::singleShot(10, [widget, act = std::move(act)]() mutable {
    if (widget->isVisible()) act();
    else WhenVisible(widget, std::move(act));
  });
}

// 套表数据上报 (hidden in the menu) writes the chosen unit's sets onto the floppy.
TEST_F(ExchangeFormsTest, SubmissionFromTheMainWindowWritesTheFloppy) {
  folderA.WriteText("public/data.dat", Gbk("统计(1.基本)\r\n1\r\n\r\n\r\n某局\r\n\r\n\r\n赵六\r\n8888\r\n"));
  const std::string exeDir = a->exeDir();
  a.reset();
  platform::SetDriveRoot('a', medium.Path());
  StatsForms forms(exeDir, 3);
  forms.main().exitProcess = [](int) {};
  Tlist2& list = *forms.exchange().list2;
  Tsbdata& job = *forms.exchange().sbdata;
  platform::WhenShown<QDialog>([&](QDialog* shown) {
    ASSERT_EQ(shown, &list);
    EXPECT_EQ(Items(list.CheckListBox2), (std::vector<std::string>{Gbk("1.基本"), Gbk("2.补充"), Gbk("3.其他")}));
    Check(list.CheckListBox1, 1);
    Check(list.CheckListBox2, 0);
    platform::WhenShown<QDialog>([&](QDialog* next) {
      ASSERT_EQ(next, &job);
      WhenVisible(job.OkButton, [&] {
        EXPECT_EQ(platform::ToGbk(job.fcLabel1->text()), Gbk("请将软盘放入A软驱中，按确定键继续!\n(上报盘文件夹: ") +
                                                             platform::Utf8ToGbk(medium.Path()) + ")");
        job.grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/winzur20-submission.png"));
        job.OkButton->click();
      });
    });
    list.Button1->click();
  });
  forms.main().Action("N18")->trigger();
  EXPECT_EQ(medium.ReadText("sbtb5.dat"), Gbk("4.甲\r\n赵六\r\n8888\r\n1.基本\r\n"));
  EXPECT_TRUE(std::filesystem::exists(medium.Linux("dat5/sb1.blb")));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\n套 表 数 据 上 报 成 功 !\r\n"));
}

// 套表数据批量上报 to a folder the user browsed to: the field shows it as the user knows
// it, before and after the sets are written there, never in the inner form with
// backslashes.
TEST_F(ExchangeFormsTest, BatchSubmissionShowsTheBrowsedFolderAsTheUserKnowsIt) {
  folderA.WriteText("public/data.dat", Gbk("统计(1.基本)\r\n1\r\n\r\n\r\n某局\r\n\r\n\r\n赵六\r\n8888\r\n"));
  std::filesystem::create_directories(medium.Linux("batch"));
  const std::string exeDir = a->exeDir();
  a.reset();
  StatsForms forms(exeDir, 3);
  forms.main().exitProcess = [](int) {};
  Tlist7& list = *forms.exchange().list7;
  platform::WhenShown<QDialog>([&](QDialog* shown) {
    ASSERT_EQ(shown, &list);
    dialogs.AnswerFolder(medium.Win("batch"));
    QTest::mouseClick(list.FolderButton, Qt::LeftButton);
    EXPECT_EQ(list.Edit1->text().toStdString(), medium.Linux("batch"));
    Check(list.CheckListBox1, 1);
    Check(list.CheckListBox2, 0);
    list.Button1->click();
  });
  forms.main().Action("N10")->trigger();
  EXPECT_EQ(list.Edit1->text().toStdString(), medium.Linux("batch") + "/");
  // The sets went where the field says.
  EXPECT_TRUE(std::filesystem::exists(medium.Linux("batch/sbtb5.dat")));
  EXPECT_TRUE(std::filesystem::exists(medium.Linux("batch/dat5/sb1.blb")));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\n套 表 数 据 上 报 成 功 !\r\n"));
}

}  // namespace
