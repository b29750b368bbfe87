// The comparison tool's main window offscreen, its modal windows answered by the
// test: the year manager once, then parameters and comparison until "退出".

#include "tools/compare/forms/Tfrm_ResultMDIForm.h"

#include <QApplication>
#include <QCloseEvent>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/forms/Tfrm_SetParam.h"
#include "tools/compare/forms/Tfrm_YearZURDataManage.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools::compare;
using platform::Gbk;

namespace {

// Tests the order in which the main window runs its dialogs, with no dialog really shown. Three
// hooks are replaced: ShowModal takes the next function from answers_ and returns its result,
// while Terminate and ShowComparison only count calls, the latter also checking that the frame is
// visible. A test queues its answers in the order the dialogs will come, then calls Timer1Timer to
// start the sequence.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::InitializeKORVELTb();
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    std::filesystem::create_directories(folder_.Linux("public"));
    folder_.WriteText("public/data.dat", Gbk("中央党群(6.中央离退休表)") + "\r\n6\r\n");
    window_ = std::make_unique<Tfrm_ResultMDIForm>(folder_.Win("") + "\\");
    window_->Timer1->stop();
    // 甲局 is number 7 in 2011 and 3 in 2012, so a match by name can be told from a copied number.
    // 2010 has no 甲局, which gives a case with no match.
    for (const char* row : {"'2011', '6', 7, '甲局'", "'2012', '6', 3, '甲局'", "'2010', '6', 1, '乙'"})
      ASSERT_TRUE(CDataOperate::ExecuteSql(window_->Global().GetSharedConnection(),
                                           Gbk("Insert Into Data6 (统计年度, 套表编号, 编号, 单位) Values (") +
                                               Gbk(row) + ")"));
    window_->ShowModal = [this](QDialog& dialog) {
      EXPECT_FALSE(answers_.empty());
      // EXPECT does not stop the function, so an unplanned dialog is answered with 0 here instead
      // of reading the front of an empty vector.
      if (answers_.empty()) return 0;
      // Moved out and erased before it is called, so an answer may itself queue further answers.
      auto answer = std::move(answers_.front());
      answers_.erase(answers_.begin());
      return answer(dialog);
    };
    window_->Terminate = [this] { ++terminated_; };
    window_->ShowComparison = [this] {
      EXPECT_TRUE(window_->isVisible());
      ++comparisons_;
    };
  }
  void TearDown() override {
    window_.reset();
    korvel::FinalizeKORVELTb();
  }
  void Answer(std::function<int(QDialog&)> answer) { answers_.push_back(std::move(answer)); }
  static Tfrm_SetParam& Parameters(QDialog& dialog) {
    auto* parameters = dynamic_cast<Tfrm_SetParam*>(&dialog);
    EXPECT_NE(parameters, nullptr);
    return *parameters;
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  std::unique_ptr<Tfrm_ResultMDIForm> window_;
  std::vector<std::function<int(QDialog&)>> answers_;
  int terminated_ = 0, comparisons_ = 0;
};

TEST_F(MainWindowTest, ClosingTheYearManagerEndsTheProgram) {
  // A result of 0 from the year manager ends the program before the frame is shown or any
  // parameters are asked for.
  Answer([](QDialog& dialog) {
    EXPECT_NE(dynamic_cast<Tfrm_YearZURDataManage*>(&dialog), nullptr);
    return 0;
  });
  window_->Timer1Timer();
  EXPECT_EQ(terminated_, 1);
  EXPECT_EQ(comparisons_, 0);
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(MainWindowTest, ClosingTheComparisonReturnsToTheLastChoicesAndQuitEnds) {
  EXPECT_EQ(window_->windowTitle(), platform::Text("报表对照结果"));
  Answer([](QDialog&) { return 1; });  // 两年数据比对
  Answer([](QDialog& dialog) {
    Tfrm_SetParam& parameters = Parameters(dialog);
    parameters.cmb_YearA->setCurrentIndex(2);  // 2010
    parameters.edt_DanweiXHB->setText("3");     // matches 甲局 in year A ...
    parameters.cmb_YearA->setCurrentIndex(1);  // ... now 2011
    // Qt emits no textChanged when the same text is set again, so the field is emptied first.
    // Entering 3 then matches afresh, now against 2011, where 甲局 is 7.
    parameters.edt_DanweiXHB->setText("");
    parameters.edt_DanweiXHB->setText("3");
    EXPECT_EQ(parameters.edt_DanweiXHA->text(), "7");
    return 1;
  });
  window_->Timer1Timer();
  EXPECT_EQ(comparisons_, 1);
  EXPECT_TRUE(window_->isVisible());
  const ComparisonChoices choices = window_->Choices();
  EXPECT_EQ(choices.setNumber, "6");
  EXPECT_EQ(choices.yearIndexA, 1);
  EXPECT_EQ(choices.yearA, "2011");
  EXPECT_EQ(choices.unitNumberA, "7");
  EXPECT_EQ(choices.unitNameA, Gbk("甲局"));
  EXPECT_EQ(choices.yearB, "2012");
  EXPECT_EQ(choices.unitNumberB, "3");

  // Closing the frame brings the parameters back, filled with the last choices;
  // filling them does not match unit A again.
  ASSERT_TRUE(CDataOperate::ExecuteSql(window_->Global().GetSharedConnection(),
                                       Gbk("Update Data6 Set 编号=8 Where 统计年度='2011'")));
  // The row now has number 8 in the database, so a fresh match would show 8. Seeing 7 proves that
  // the stored choice was restored.
  Answer([](QDialog& dialog) {
    Tfrm_SetParam& parameters = Parameters(dialog);
    EXPECT_EQ(parameters.cmb_YearA->currentText(), "2011");
    EXPECT_EQ(parameters.edt_DanweiXHA->text(), "7");
    EXPECT_EQ(parameters.edt_DanweiNameA->text(), platform::Text("甲局"));
    EXPECT_EQ(parameters.edt_DanweiXHB->text(), "3");
    return 2;  // 退出
  });
  QCloseEvent close;
  // Sent directly instead of calling close(), so the event can be inspected afterwards. The frame
  // refuses it, and the parameters come back while events are processed, where the answer 2 ends
  // the program and hides the frame.
  QApplication::sendEvent(window_.get(), &close);
  EXPECT_FALSE(close.isAccepted());
  QApplication::processEvents();
  EXPECT_EQ(terminated_, 1);
  EXPECT_FALSE(window_->isVisible());
  // No answer is left over, so the parameters did come back after the close.
  EXPECT_TRUE(answers_.empty());
}

TEST_F(MainWindowTest, TheMenuStartsAt90PerCentWithTitles) {
  EXPECT_TRUE(window_->mnu_Percent[1]->isChecked());
  EXPECT_TRUE(window_->mnu_ShowMDIChildTitle->isChecked());
  EXPECT_TRUE(window_->mnu_LocateType_Cell->isChecked());
  // Entry 4 stands for 50% and entry 1 for the initial 90%. Choosing one must clear the other's
  // check mark.
  window_->mnu_Percent[4]->trigger();
  EXPECT_EQ(window_->ViewScale(), 50);
  EXPECT_FALSE(window_->mnu_Percent[1]->isChecked());
}

}  // namespace
