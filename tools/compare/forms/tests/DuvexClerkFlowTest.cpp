// A clerk's whole session in one running program, the real windows offscreen: the
// year manager imports a second year from another installation's data folder, builds,
// saves and reports that year's big tables, then two units of the two years are
// compared, a book saved. Each step's data is read back where the clerk would meet it.

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/documents/XlsxReader.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/qt/tests/ShownTexts.h"
#include "platform/system/ProgramStart.h"
#include "platform/tests/CommandOutput.h"
#include "platform/tests/DocxReadBack.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/forms/Tfrm_CreateBigTable.h"
#include "tools/compare/forms/Tfrm_ResultMDIChild.h"
#include "tools/compare/forms/Tfrm_ResultMDIForm.h"
#include "tools/compare/forms/Tfrm_SetParam.h"
#include "tools/compare/forms/Tfrm_YearZURDataManage.h"
#include "tools/compare/forms/Tfrm_YearZURData_Detail.h"
#include "tools/compare/tests/YearFolders.h"
#include "tools/cover_register/ToolsInstallation.h"

using platform::Gbk;

namespace tools::compare {
namespace {

// Plays one clerk session through the real forms in a single process, importing 2011 into an
// installation that holds 2012. SetUp builds both data folders and the main window; the test's
// ShowModal handler then passes each dialog to the helper that acts as the clerk in it. The year
// manager has to come first, because the parameters can offer 2011 only after its import. Opened
// documents gather in opened_ and the Word texts in reports_, which the test body checks once the
// dialogs have returned. Tables 3 and 7 are the same for each unit built here, so units differ in
// number, name, table 1 and branches.
fixtures::StatsUnit FlowUnit(int number, const char* name, const char* table1, const char* branches) {
  return {number, Gbk(name), Gbk("王五"), "12345", {{1, table1}, {3, "5,4;"}, {7, "50,40;"}}, {{1, branches}}, {}};
}

// Helpers that return int check with EXPECT, because a gtest ASSERT returns without a value and
// compiles only in void functions. The modal handlers are void lambdas, so an ASSERT there leaves
// just that handler.
class DuvexClerkFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This installation holds 2012's statistics; the folder "old" 2011's.
    fixtures::MakeStatsFolders(ExeDir(), {{"6", 8,
                                           {FlowUnit(3, "甲局", "99,1,1,99,99,0;", "4"),
                                            FlowUnit(4, "乙局", "20,0,0,20,20,0;", "1")}}});
    std::filesystem::create_directories(folder_.Linux("old"));
    // Unit 3 has the same number and name in both years but other figures: table 1 starts with 100
    // here and 99 in 2012, and the branches are 5 against 4. A value taken from the wrong year
    // therefore fails a check.
    fixtures::MakeStatsFolders(ExeDir() + "old\\", {{"6", 8, {FlowUnit(3, "甲局", "100,2,3,99,99,0;", "5")}}});
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    korvel::InitializeKORVELTb();
    window_ = std::make_unique<Tfrm_ResultMDIForm>(ExeDir());
    ASSERT_TRUE(CDataOperate::ExecuteSql(
        window_->Global().GetSharedConnection(),
        Gbk("Insert Into 封面信息 (序号, 封面标题) Values (1, '2012年离（退）休干部统计表')")));
    folder_.WriteText("public/data.dat", Gbk("中央党群(6.中央离退休表)") + "\r\n6\r\n");
    previousOpener_ = platform::SetDocumentOpener([this](const std::string& path) {
      opened_.push_back(path);
      return true;
    });
    // The desktop of the test has a program for the reports.
    previousCheck_ = platform::SetDocumentProgramCheck([](const std::string&) { return true; });
    const char* temp = std::getenv("TMPDIR");
    // Copied before setenv, which may invalidate the pointer from getenv. nullopt records that the
    // variable was unset, so TearDown can unset it again instead of leaving an empty value.
    oldTemp_ = temp ? std::optional<std::string>(temp) : std::nullopt;
    ::setenv("TMPDIR", folder_.Path().c_str(), 1);
  }
  void TearDown() override {
    // The window goes while the SQL engine is still initialised, since it owns the shared database
    // connection.
    window_.reset();
    platform::SetDocumentOpener(previousOpener_);
    platform::SetDocumentProgramCheck(previousCheck_);
    if (oldTemp_)
      ::setenv("TMPDIR", oldTemp_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    korvel::FinalizeKORVELTb();
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  // The working file as sqlite3 reads it.
  std::string Sqlite(const std::string& sql) {
    // The statement sits inside double quotes on the command line, so it must not contain double
    // quotes, dollar signs or backticks. A separate process sees only committed data, which makes
    // this a check of the file and not of the program's own view.
    return platform::tests::CommandOutput("sqlite3 '" + folder_.Linux("data/vkq.dat") + "' \"" + Gbk(sql) + "\"");
  }

  // The year manager: 2011 added from the old folder, then the big tables of 2011.
  int InTheYearManager(Tfrm_YearZURDataManage& manager) {
    EXPECT_EQ(manager.wwDBGrid1->rowCount(), 1);
    // Has to be registered before the click that brings up the modal window it fills in.
    platform::WhenModalShown([this](QWidget* modal) {
      auto* detail = dynamic_cast<Tfrm_YearZURData_Detail*>(modal);
      ASSERT_NE(detail, nullptr);
      detail->edt_Year->setText("2011");
      detail->edt_DataPath->setText(platform::ToQString(ExeDir() + "old\\data"));
      detail->btn_OkClick();
    });
    manager.btn_AppendYearDataClick();
    EXPECT_EQ(manager.wwDBGrid1->rowCount(), 2);
    manager.show();
    Screenshot(manager, "duvex-flow-years");
    // The import must add 2011 with its own summary row 0 and leave the three 2012 rows as they
    // were. The explicit binary collation orders the years by their bytes, whatever collation the
    // column declares.
    EXPECT_EQ(Sqlite("select 统计年度, 编号, 单位, 填报人, 表1, 附表1 from Data6 order by 统计年度 collate binary, 编号"),
              Gbk("2011|0|统计汇总|||\n2011|3|甲局|王五|100,2,3,99,99,0;|5\n"
                  "2012|0|统计汇总|||\n2012|3|甲局|王五|99,1,1,99,99,0;|4\n2012|4|乙局|王五|20,0,0,20,20,0;|1\n"));
    // The grid lists the newest year first: row 0 is 2012 and row 1 the imported 2011. The big
    // table window works on the current row's year, so the row is selected before each click.
    manager.wwDBGrid1->setCurrentCell(1, Tfrm_YearZURDataManage::kYearColumn);
    EXPECT_EQ(manager.CurrentYear(), "2011");
    platform::WhenModalShown([this](QWidget* modal) {
      auto* big = dynamic_cast<Tfrm_CreateBigTable*>(modal);
      ASSERT_NE(big, nullptr);
      InTheBigTableWindow(*big);
      big->reject();
    });
    manager.btn_CreateBigTableClick();
    // Then 2012's: they take the place of 2011's.
    manager.wwDBGrid1->setCurrentCell(0, Tfrm_YearZURDataManage::kYearColumn);
    platform::WhenModalShown([](QWidget* modal) {
      auto* big = dynamic_cast<Tfrm_CreateBigTable*>(modal);
      ASSERT_NE(big, nullptr);
      big->Timer1Timer();
      QApplication::processEvents();
      big->Book().SetSheet(1);
      // Rows and columns count from 1 here, but from 0 in the reader used for the saved file:
      // TextRC(5, 2) and Find(4, 1) name the same cell. Row 4 is the summary, so two units fill
      // rows 5 and 6 and row 7 must be empty.
      EXPECT_EQ(big->Book().TextRC(1, 1), Gbk("统计年度：2012"));
      EXPECT_EQ(big->Book().TextRC(5, 2), Gbk("甲局"));
      EXPECT_EQ(big->Book().TextRC(6, 2), Gbk("乙局"));
      EXPECT_EQ(big->Book().TextRC(7, 2), "");
      big->reject();
    });
    manager.btn_CreateBigTableClick();
    // sum(1) counts rows: the summary and two units of 2012 make 3. Had 2011's two rows stayed, it
    // would be 5.
    EXPECT_EQ(Sqlite("select sum(1) from 大数表_离休"), "3\n");
    return 1;
  }

  void InTheBigTableWindow(Tfrm_CreateBigTable& big) {
    // Calls the timer's handler directly, so the build does not depend on when the timer fires.
    big.Timer1Timer();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs_.Messages().empty());
    EXPECT_EQ(big.StatusBar1->currentMessage(), platform::Text("完成"));
    // The answer is queued before the save asks for it. It has no extension, and the file is
    // expected as big.xlsx.
    dialogs_.AnswerFile(folder_.Win("big"));
    big.btn_SaveAsXlsClick();
    const auto read = platform::ReadXlsx(folder_.Win("big.xlsx"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sheets[0].Find(0, 0)->text, Gbk("统计年度：2011"));
    EXPECT_EQ(read->sheets[0].Find(3, 1)->text, Gbk("统计汇总"));
    EXPECT_EQ(read->sheets[0].Find(4, 1)->text, Gbk("甲局"));
    EXPECT_EQ(read->sheets[0].Find(4, 2)->value, 5);   // its 离休 total
    EXPECT_EQ(read->sheets[1].Find(4, 2)->value, 50);  // its 退休 total
    EXPECT_EQ(Sqlite("select sum(1) from 大数表_离休"), "2\n");
    // Both actions come before the loop because it expects all three report buttons to be visible.
    big.act_HiddenKey1->trigger();
    big.act_HiddenKey2->trigger();
    Screenshot(big, "duvex-flow-big-tables");
    for (QPushButton* button : {big.btn_Word_LX, big.btn_Word_Simple, big.btn_Word_Description}) {
      EXPECT_TRUE(button->isVisible());
      // Cleared for each button, so the size check proves that this click opened exactly one
      // document.
      opened_.clear();
      button->click();
      ASSERT_EQ(opened_.size(), 1u) << button->text().toStdString();
      const auto document = platform::tests::ReadDocx(opened_[0]);
      std::string text;
      for (const auto& paragraph : document.paragraphs) text += paragraph.Text() + "\n";
      // Kept in button order: index 0 is btn_Word_LX, 1 is btn_Word_Simple and 2 is
      // btn_Word_Description. The test body relies on these positions.
      reports_.push_back(text);
    }
  }

  // Events are processed first so that pending layout and painting reach the picture. It also
  // fails on English button words left in the Chinese interface. The platform name is part of the
  // file name, so an offscreen run does not overwrite pictures from a real display.
  static void Screenshot(QWidget& widget, const std::string& name) {
    QApplication::processEvents();
    for (const QString& text : platform::ShownTexts(&widget))
      EXPECT_FALSE(text.contains("Cancel") || text.contains("Close")) << text.toStdString();
    const std::string platformName = QApplication::platformName().toStdString();
    EXPECT_TRUE(widget.grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/" + name + "-" +
                                                           platformName + ".png")));
  }

  int InTheParameters(Tfrm_SetParam& parameters) {
    // Two years on offer show that the import reached this dialog without a restart. The years are
    // chosen before the unit numbers, because a number is looked up within its year.
    EXPECT_EQ(parameters.cmb_YearA->count(), 2);
    parameters.cmb_YearA->setCurrentText("2011");
    parameters.cmb_YearB->setCurrentText("2012");
    parameters.edt_DanweiXHA->setText("3");
    parameters.edt_DanweiXHB->setText("3");
    EXPECT_EQ(parameters.edt_DanweiNameA->text(), platform::Text("甲局"));
    EXPECT_EQ(parameters.edt_DanweiNameB->text(), platform::Text("甲局"));
    parameters.show();
    Screenshot(parameters, "duvex-flow-parameters");
    return 1;
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  // Declared after dialogs_, to which it refers, so it is destroyed first.
  platform::ScopedDialogService use_{dialogs_};
  platform::DocumentOpener previousOpener_;
  platform::DocumentProgramCheck previousCheck_;
  std::optional<std::string> oldTemp_;
  std::vector<std::string> opened_;
  std::vector<std::string> reports_;
  std::unique_ptr<Tfrm_ResultMDIForm> window_;
};

TEST_F(DuvexClerkFlowTest, ImportBuildReportAndCompareInOneSession) {
  int parameterRounds = 0;
  window_->ShowModal = [&](QDialog& dialog) {
    if (auto* manager = dynamic_cast<Tfrm_YearZURDataManage*>(&dialog)) return InTheYearManager(*manager);
    if (auto* parameters = dynamic_cast<Tfrm_SetParam*>(&dialog)) {
      // The first round accepts with 1 and starts the comparison; the second, after the frame
      // closes, answers 2 and ends the program.
      if (++parameterRounds == 1) return InTheParameters(*parameters);
      // Back after the frame was closed: the last choices, then 退出.
      EXPECT_EQ(parameters->cmb_YearA->currentText(), "2011");
      EXPECT_EQ(parameters->cmb_YearB->currentText(), "2012");
      EXPECT_EQ(parameters->edt_DanweiXHA->text(), "3");
      EXPECT_EQ(parameters->edt_DanweiNameB->text(), platform::Text("甲局"));
      return 2;
    }
    return 0;
  };
  int terminated = 0;
  window_->Terminate = [&terminated] { ++terminated; };
  // Stopped so that the startup sequence runs once, by the direct call below, and not again while
  // events are processed.
  window_->Timer1->stop();
  window_->resize(1366, 740);
  window_->Timer1Timer();
  QApplication::processEvents();
  ASSERT_EQ(reports_.size(), 3u);
  ASSERT_EQ(window_->Children().size(), 3u);
  F1Workbook& a = window_->Children()[2]->Book();
  F1Workbook& b = window_->Children()[1]->Book();
  F1Workbook& d = window_->Children()[0]->Book();
  EXPECT_EQ(a.NumberSRC(1, 7, 3), 100);
  EXPECT_EQ(b.NumberSRC(1, 7, 3), 99);
  // 99 - 99 = 0. Subtracting the two starting figures, 99 - 100, would give -1 instead.
  EXPECT_EQ(d.NumberSRC(1, 7, 3), 0);  // 2012's start against 2011's end
  EXPECT_EQ(d.TextSRC(1, 11, 1), Gbk("补充资料：两年离（退）休干部党支部数之差为 -1"));
  const std::string report = folder_.ReadText("比对结果.txt");
  EXPECT_NE(report.find(Gbk("单位：甲局，序号：3")), std::string::npos);
  EXPECT_NE(report.find(Gbk("存在69岁及以下离休干部：5 = 5（总数）")), std::string::npos);
  // The Word report takes 99 from 2011's table 1, not its first figure 100. It was built before
  // 2012's big tables replaced those of 2011, so its text must still speak of 2011.
  EXPECT_NE(reports_[0].find(Gbk("截至2011年底，甲局离休干部总数为99人")), std::string::npos);
  EXPECT_NE(reports_[1].find(Gbk("2011年全国离退休干部统计主要数据")), std::string::npos);
  window_->show();
  Screenshot(*window_, "duvex-flow-compare");
  // Book B saved where the clerk says, read back.
  dialogs_.AnswerFile(folder_.Win("b"));
  window_->Children()[1]->act_Ctrl_S->trigger();
  F1Workbook saved;
  ASSERT_TRUE(saved.Read(folder_.Win("b.xlsx")));
  EXPECT_EQ(saved.NumberSRC(1, 7, 3), 99);
  EXPECT_TRUE(dialogs_.Messages().empty());
  ASSERT_FALSE(opened_.empty());
  // opened_ was last cleared before the third Word button, so it holds that document followed by
  // the comparison report.
  EXPECT_EQ(opened_.back(), ExeDir() + Gbk("比对结果.txt"));
  window_->close();
  // Lets the work that follows the close run, so the second parameter round is over before the
  // counts are checked.
  QApplication::processEvents();
  EXPECT_EQ(parameterRounds, 2);
  EXPECT_EQ(terminated, 1);
  EXPECT_TRUE(window_->Children().empty());
}

}  // namespace
}  // namespace tools::compare
