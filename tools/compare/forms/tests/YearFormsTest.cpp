// The year manager and its import dialog offscreen: the cover year re-imported at
// creation, the list and its links, adding a year that exists, and the dialog's checks.

#include "tools/compare/forms/Tfrm_YearZURDataManage.h"

#include <QApplication>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "platform/files/ShownPath.h"
#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ShownTexts.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/CGlobalVariant.h"
#include "tools/compare/forms/Tfrm_YearZURData_Detail.h"
#include "tools/compare/tests/YearFolders.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools::compare;
using platform::Gbk;

namespace {

// An installation with this year's statistics data (the cover says 2012) and a
// folder "old" of another year.
class YearFormsTest : public ::testing::Test {
 protected:
  // The order matters: the statistics folders and the cover row must exist before the first call
  // of Manager(), because creating the form imports the cover's year from them.
  void SetUp() override {
    std::vector<fixtures::StatsSet> sets;
    for (const char* set : {"6", "7", "31", "83"})
      sets.push_back({set, 8, {{12, Gbk("一二单位"), "", "", {{1, "1,1;"}}, {}, {}}}});
    fixtures::MakeStatsFolders(ExeDir(), sets);
    std::filesystem::create_directories(folder_.Linux("old"));
    // This folder is made from set 6 alone while the main one has four sets, so the tables filled
    // tell which folder an import read.
    fixtures::MakeStatsFolders(ExeDir() + "old\\", {sets[0]});
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    korvel::InitializeKORVELTb();
    ASSERT_TRUE(CDataOperate::ExecuteSql(
        Connection(), Gbk("Insert Into 封面信息 (序号, 封面标题) Values (1, '2012年离（退）休干部统计表')")));
  }
  void TearDown() override {
    // The form goes before the engine is finalized, so it never outlives what it was created
    // under.
    manager_.reset();
    korvel::FinalizeKORVELTb();
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }
  // Creates the form on first use, which lets a test prepare or import data beforehand. After
  // manager_.reset() the next call builds a new form, which stands for another start of the
  // program.
  Tfrm_YearZURDataManage& Manager() {
    if (!manager_) manager_ = std::make_unique<Tfrm_YearZURDataManage>(years_, nullptr);
    return *manager_;
  }
  // Reads the year column from top to bottom, creating the manager if there is none, and checks
  // that column 0 numbers the rows from 1. A function returning a value cannot use ASSERT_*, hence
  // EXPECT_EQ.
  QStringList ListedYears() {
    QStringList years;
    for (int row = 0; row < Manager().wwDBGrid1->rowCount(); ++row) {
      years << Manager().wwDBGrid1->item(row, Tfrm_YearZURDataManage::kYearColumn)->text();
      EXPECT_EQ(Manager().wwDBGrid1->item(row, 0)->text().toInt(), row + 1);
    }
    return years;
  }
  // Counts the rows of all years together; tests that need one year write their own Where.
  int Rows(const char* table) {
    return CDataOperate::QueryInteger(Connection(), std::string("Select Count(*) From ") + table);
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  CGlobalVariant global_{folder_.Win("") + "\\"};
  YearData years_{folder_.Win("") + "\\", [this] { return Connection(); }};
  // Declared last so that it is destroyed first, before the years_ it was built on and the
  // connection behind them.
  std::unique_ptr<Tfrm_YearZURDataManage> manager_;
};

TEST_F(YearFormsTest, TheCoverYearIsImportedSilentlyAtEveryStart) {
  EXPECT_EQ(ListedYears(), QStringList{"2012"});
  manager_.reset();
  EXPECT_EQ(ListedYears(), QStringList{"2012"});
  // Still 2 after two starts, not 4: importing a year again replaces its rows.
  EXPECT_EQ(Rows("Data6"), 2);
  EXPECT_TRUE(dialogs_.Questions().empty());
  EXPECT_EQ(Manager().windowTitle(), "WinZURDuvex");
}

TEST_F(YearFormsTest, AddingAYearAndTheChecksOfTheImportDialog) {
  Manager();
  // The handler has to be registered before the click below, which returns only when the modal
  // dialog is closed. The steps inside run while it is up, each OK but the last being refused.
  platform::WhenModalShown([this](QWidget* modal) {
    auto* detail = dynamic_cast<Tfrm_YearZURData_Detail*>(modal);
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->edt_Year->isEnabled());
    detail->btn_OkClick();  // no year
    detail->edt_Year->setText("2012");
    detail->edt_DataPath->setText(platform::ToQString(ExeDir() + "none"));
    detail->btn_OkClick();  // no data folder
    detail->edt_DataPath->setText(platform::ToQString(ExeDir() + "old\\data"));
    dialogs_.Answer(platform::MessageAnswer::No);
    detail->btn_OkClick();  // the year exists: No keeps the dialog and the tables
    EXPECT_TRUE(detail->isVisible());
    // The 2012 rows came from the folder with all four sets. The folder offered here has no set 7,
    // so Data7 is a table where an overwrite would show.
    EXPECT_EQ(Rows("Data7"), 2);
    detail->edt_Year->setText("2009");
    // 2009 is not in the tables yet, so the same folder is taken without a question, and the
    // messages stay at three.
    detail->btn_OkClick();
  });
  Manager().btn_AppendYearDataClick();
  const auto messages = dialogs_.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].text, Gbk("请填写统计年度！"));
  EXPECT_EQ(messages[1].text, Gbk("填写的不是有效的Data文件夹!"));
  EXPECT_EQ(messages[2].text, Gbk("已有该年度的统计数据，是否覆盖？"));
  // The list runs from the newest year down. The extra parentheses keep the macro from splitting
  // its arguments at the comma inside the braces.
  EXPECT_EQ(ListedYears(), (QStringList{"2012", "2009"}));
  EXPECT_EQ(CDataOperate::QueryInteger(Connection(), Gbk("Select Count(*) From Data6 Where 统计年度='2009'")), 2);
}

TEST_F(YearFormsTest, LinksReimportOrDeleteTheYearOfTheirRow) {
  years_.ImportYear("2009", ExeDir() + "old\\data");
  Manager();
  ASSERT_EQ(ListedYears(), (QStringList{"2012", "2009"}));
  // Another year opens the dialog with that year fixed; OK replaces it.
  platform::WhenModalShown([this](QWidget* modal) {
    auto* detail = dynamic_cast<Tfrm_YearZURData_Detail*>(modal);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->edt_Year->text(), "2009");
    EXPECT_FALSE(detail->edt_Year->isEnabled());
    // No folder is suggested for a year other than the cover's; the user has to name one.
    EXPECT_EQ(detail->edt_DataPath->text(), "");
    detail->edt_DataPath->setText(platform::ToQString(ExeDir() + "data"));
    detail->btn_OkClick();
  });
  Manager().OpenLink(1, Tfrm_YearZURDataManage::kReimportColumn);
  // 2009 was first imported from the folder holding only set 6, so rows in Data83 show that the
  // new folder was read.
  EXPECT_EQ(CDataOperate::QueryInteger(Connection(), Gbk("Select Count(*) From Data83 Where 统计年度='2009'")), 2);
  // The cover year is re-imported from the program's own folder.
  Manager().OpenLink(0, Tfrm_YearZURDataManage::kReimportColumn);
  // One message for two imports: the dialog's OK reports nothing, the direct re-import of the
  // cover year reports success.
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].text, Gbk("重新导入数据成功！"));

  // Empties the record, so that the two messages counted below are the two delete questions, first
  // answered No, then Yes.
  dialogs_.Clear();
  dialogs_.Answer(platform::MessageAnswer::No);
  Manager().OpenLink(1, Tfrm_YearZURDataManage::kDeleteColumn);
  EXPECT_EQ(ListedYears(), (QStringList{"2012", "2009"}));
  dialogs_.Answer(platform::MessageAnswer::Yes);
  Manager().OpenLink(1, Tfrm_YearZURDataManage::kDeleteColumn);
  ASSERT_EQ(dialogs_.Messages().size(), 2u);
  EXPECT_EQ(dialogs_.Messages()[1].text, Gbk("是否删除统计年度：2009？"));
  EXPECT_EQ(dialogs_.Messages()[1].caption, Gbk("提示"));
  EXPECT_EQ(ListedYears(), QStringList{"2012"});
  // Four tables with two rows each for 2012. With 2009 still there, re-imported from the full
  // folder, the sum would be 16.
  EXPECT_EQ(Rows("Data6") + Rows("Data7") + Rows("Data31") + Rows("Data83"), 8);
}

// What a user reads: Chinese texts, nothing cut; the pictures are
// duvex-year-manager-<platform>.png and duvex-import-<platform>.png beside the test program.
TEST_F(YearFormsTest, TheYearManagerAndTheImportDialogOnTheScreen) {
  years_.ImportYear("2009", ExeDir() + "old\\data");
  Manager().show();
  // 2012 is the cover year, so the dialog opens with the program's own data folder filled in,
  // unlike for 2009.
  Tfrm_YearZURData_Detail detail(&Manager(), "edit", "2012", years_);
  detail.show();
  QApplication::processEvents();
  // A folder reads as the user knows it, never in the inner Windows form, whether the
  // dialog names the program's own or the user browses to one.
  EXPECT_EQ(detail.edt_DataPath->text(), platform::ToQString(platform::ShownPath(ExeDir() + "Data")));
  EXPECT_FALSE(detail.edt_DataPath->text().contains('\\'));
  dialogs_.AnswerFolder(ExeDir() + "old\\data");
  detail.btn_BrowseClick();
  EXPECT_EQ(detail.edt_DataPath->text(), platform::ToQString(platform::ShownPath(ExeDir() + "old\\data")));
  EXPECT_FALSE(detail.edt_DataPath->text().contains('\\'));
  const std::string suffix = "-" + QApplication::platformName().toStdString() + ".png";
  EXPECT_TRUE(Manager().grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/duvex-year-manager" + suffix)));
  EXPECT_TRUE(detail.grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/duvex-import" + suffix)));
  // The casts give both pointers one type, which the braced list needs. A button text left in
  // English would be found here.
  for (QWidget* widget : {static_cast<QWidget*>(&Manager()), static_cast<QWidget*>(&detail)})
    for (const QString& text : platform::ShownTexts(widget)) EXPECT_FALSE(text.contains("Cancel")) << text.toStdString();
  // The folder as shown is the one imported.
  detail.btn_OkClick();
  // Neither a complaint about the folder nor an overwrite question: the shown form of the path is
  // accepted, and editing an existing year replaces it unasked.
  EXPECT_TRUE(dialogs_.Messages().empty());
  EXPECT_EQ(detail.result(), 1);
}

// Goes through the button's click, so the connection to its handler is tested too; result 1 tells
// the caller to go on to the comparison.
TEST_F(YearFormsTest, CompareClosesWithResultOne) {
  Manager().btn_CompareTwoYearData->click();
  EXPECT_EQ(Manager().result(), 1);
}

}  // namespace
