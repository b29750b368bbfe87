// A whole comparison offscreen: the templates from the working file, the three
// windows filled and tiled, the check report written and opened, the books written
// back, the windows following each other, zoom, and a missing template.

#include "tools/compare/forms/Tfrm_ResultMDIForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>

#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ShownTexts.h"
#include "platform/system/ProgramStart.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/SheetProbes.h"
#include "tools/compare/forms/Tfrm_ResultMDIChild.h"
#include "tools/compare/forms/Tfrm_SetParam.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools::compare;
using platform::Gbk;

namespace {

class ComparisonWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::InitializeKORVELTb();
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    std::filesystem::create_directories(folder_.Linux("public"));
    folder_.WriteText("public/data.dat", Gbk("中央党群(6.中央离退休表)") + "\r\n6\r\n");
    previousOpener_ = platform::SetDocumentOpener([this](const std::string& path) {
      opened_.push_back(path);
      return true;
    });
    window_ = std::make_unique<Tfrm_ResultMDIForm>(ExeDir());
    window_->Timer1->stop();
    window_->resize(1200, 900);
    Insert("2011", 7, "5", "100,2,3,99,99,0;");
    Insert("2012", 3, "4", "99,1,1,99,99,0;");
    window_->ShowModal = [this](QDialog& dialog) {
      auto* parameters = dynamic_cast<Tfrm_SetParam*>(&dialog);
      if (!parameters || answers_.empty()) return 0;
      auto answer = std::move(answers_.front());
      answers_.erase(answers_.begin());
      return answer(*parameters);
    };
    window_->Terminate = [this] { ++terminated_; };
  }
  void TearDown() override {
    window_.reset();
    platform::SetDocumentOpener(previousOpener_);
    korvel::FinalizeKORVELTb();
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  platform::access::TADOConnection* Connection() { return window_->Global().GetSharedConnection(); }
  void Insert(const char* year, int unit, const char* branches, const char* table1) {
    ASSERT_TRUE(CDataOperate::ExecuteSql(
        Connection(), Gbk("Insert Into Data6 (统计年度, 套表编号, 编号, 单位, 附表1, 表1) Values ('") + year + "', '6', " +
                          std::to_string(unit) + Gbk(", '甲局', '") + branches + "', '" + table1 + "')"));
  }
  // Accepts the parameters: A 2011 (unit 7), B 2012 (unit 3).
  void Choose() {
    answers_.push_back([](Tfrm_SetParam& parameters) {
      parameters.edt_DanweiXHB->setText("3");
      EXPECT_EQ(parameters.edt_DanweiXHA->text(), "7");
      return 1;
    });
  }
  void Compare() {
    Choose();
    window_->RunComparison();
    QApplication::processEvents();
  }
  Tfrm_ResultMDIChild* Child(int index) { return window_->Children()[static_cast<size_t>(index)]; }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  platform::DocumentOpener previousOpener_;
  std::vector<std::string> opened_;
  std::unique_ptr<Tfrm_ResultMDIForm> window_;
  std::vector<std::function<int(Tfrm_SetParam&)>> answers_;
  int terminated_ = 0;
};

TEST_F(ComparisonWindowsTest, AComparisonFillsTilesAndReports) {
  Compare();
  ASSERT_EQ(window_->Children().size(), 3u);
  EXPECT_EQ(Child(0)->windowTitle(), "B-A");
  EXPECT_EQ(Child(1)->windowTitle(), platform::Text("B (统计年度：2012，填报单位：甲局)"));
  EXPECT_EQ(Child(2)->windowTitle(), platform::Text("A (统计年度：2011，填报单位：甲局)"));
  // Tiled one above the other, each the frame's width.
  const QList<QMdiSubWindow*> frames = window_->MdiArea->subWindowList();
  EXPECT_EQ(frames[0]->width(), frames[1]->width());
  EXPECT_LT(frames[0]->y(), frames[1]->y());
  EXPECT_LT(frames[1]->y(), frames[2]->y());
  // Book A from 2011's row, book B from 2012's, B-A their difference.
  F1Workbook& a = Child(2)->Book();
  F1Workbook& b = Child(1)->Book();
  F1Workbook& d = Child(0)->Book();
  EXPECT_EQ(a.NumberSRC(1, 7, 3), 100);
  EXPECT_EQ(a.TextSRC(1, 11, 1), Gbk("补充资料：离（退）休干部党支部共 5 个。"));
  EXPECT_EQ(b.NumberSRC(1, 7, 3), 99);
  EXPECT_EQ(d.NumberSRC(1, 7, 3), 0);  // 99 - 99
  EXPECT_EQ(d.TextSRC(1, 11, 1), Gbk("补充资料：两年离（退）休干部党支部数之差为 -1"));
  EXPECT_EQ(a.Sheet(), 1);
  EXPECT_EQ(a.ViewScale(), 90);
  EXPECT_FALSE(a.ShowGridLines());
  // The report was written and opened; the books went back over their templates.
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], ExeDir() + Gbk("比对结果.txt"));
  EXPECT_TRUE(folder_.ReadText("比对结果.txt").starts_with(Gbk("2012年度全国离退休干部统计表审核结果报告单")));
  F1Workbook written;
  ASSERT_TRUE(written.Read(ExeDir() + "TemplateMinus.xlsx"));
  EXPECT_EQ(written.TextSRC(1, 11, 1), d.TextSRC(1, 11, 1));
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// The window manager maximises the frame after it was shown, and after the windows
// were tiled: the tiling follows the frame's final size, until the user arranges a
// window himself.
TEST_F(ComparisonWindowsTest, TheTilingFollowsTheFramesFinalSize) {
  window_->resize(1000, 700);
  window_->show();
  Compare();
  ASSERT_EQ(window_->Children().size(), 3u);
  const QList<QMdiSubWindow*> frames = window_->MdiArea->subWindowList();
  const auto tiledToTheFrame = [&] {
    const QRect area = window_->MdiArea->viewport()->rect();
    for (int i = 0; i < 3; ++i)
      if (frames[i]->geometry() != QRect(0, i * (area.height() / 3), area.width(), area.height() / 3)) return false;
    return true;
  };
  EXPECT_TRUE(tiledToTheFrame());
  window_->resize(1366, 740);  // maximised
  QApplication::processEvents();
  EXPECT_EQ(frames[0]->width(), window_->MdiArea->viewport()->width());
  EXPECT_TRUE(tiledToTheFrame());

  frames[1]->move(20, 20);  // the user's own arrangement stays
  window_->resize(1200, 700);
  QApplication::processEvents();
  EXPECT_EQ(frames[1]->pos(), QPoint(20, 20));
}

// A report that cannot be written (here a folder holds its name) shows the error box
// instead of leaving the clerk with no report, or an earlier one, in silence.
TEST_F(ComparisonWindowsTest, AReportThatCannotBeWrittenShowsItsErrorBox) {
  std::filesystem::create_directories(folder_.Linux("比对结果.txt"));
  Compare();
  ASSERT_EQ(window_->Children().size(), 3u);
  EXPECT_TRUE(opened_.empty());
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  // The report is named as the user knows it: the Linux path, not its inner Windows form.
  EXPECT_EQ(dialogs_.Messages()[0].text, Gbk("无法建立文件：") +
                                                std::filesystem::path(folder_.Linux("x")).parent_path().string() + "/" +
                                                Gbk("比对结果.txt"));
}

TEST_F(ComparisonWindowsTest, TheWindowsFollowASelectionAndAScroll) {
  Compare();
  ASSERT_EQ(window_->Children().size(), 3u);
  TF1Book* bookA = Child(2)->F1Book1;
  // The user selects G8 on sheet 1 of A: B and B-A select C8.
  bookA->View()->selectionModel()->select(bookA->View()->model()->index(7, 6), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(Child(2)->Book().Selection(), "G8");
  EXPECT_EQ(Child(1)->Book().Selection(), "C8");
  EXPECT_EQ(Child(0)->Book().Selection(), "C8");
  // A sheet tab of B takes the others along.
  Child(1)->F1Book1->Tabs()->setCurrentIndex(2);
  EXPECT_EQ(Child(2)->Book().Sheet(), 3);
  EXPECT_EQ(Child(0)->Book().Sheet(), 3);
  EXPECT_EQ(Child(2)->F1Book1->Tabs()->currentIndex(), 2);
  // Scrolling B-A scrolls the others.
  Child(0)->Book().SetTopLeft(5, 2);
  EXPECT_EQ(Child(1)->Book().TopRow(), 5);
  EXPECT_EQ(Child(2)->Book().LeftCol(), 2);
}

TEST_F(ComparisonWindowsTest, ZoomAppliesToEverySheetAndNewWindowsStartAt90) {
  Compare();
  window_->mnu_Percent[4]->trigger();  // 50%
  for (Tfrm_ResultMDIChild* child : window_->Children()) {
    for (int sheet = 1; sheet <= child->Book().NumSheets(); ++sheet) {
      child->Book().SetSheet(sheet);
      EXPECT_EQ(child->Book().ViewScale(), 50);
    }
  }
  // Closing the frame: the parameters again, accepted: new windows at 90%.
  Choose();
  QCloseEvent close;
  QApplication::sendEvent(window_.get(), &close);
  QApplication::processEvents();
  ASSERT_EQ(window_->Children().size(), 3u);
  EXPECT_EQ(Child(0)->Book().ViewScale(), 90);
  EXPECT_TRUE(window_->mnu_Percent[4]->isChecked());
}

TEST_F(ComparisonWindowsTest, TheWindowMenuTilesAndHidesTitlesAndTheReportOpensAgain) {
  Compare();
  window_->mnu_WindowTileVertical->trigger();
  const QList<QMdiSubWindow*> frames = window_->MdiArea->subWindowList();
  EXPECT_EQ(frames[0]->height(), frames[1]->height());
  EXPECT_LT(frames[0]->x(), frames[1]->x());
  EXPECT_LT(frames[1]->x(), frames[2]->x());
  EXPECT_EQ(frames[0]->y(), frames[2]->y());
  // Without title bars, then with them again.
  window_->mnu_ShowMDIChildTitle->trigger();
  EXPECT_FALSE(window_->mnu_ShowMDIChildTitle->isChecked());
  for (QMdiSubWindow* frame : window_->MdiArea->subWindowList())
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
  window_->mnu_ShowMDIChildTitle->trigger();
  for (QMdiSubWindow* frame : window_->MdiArea->subWindowList())
    EXPECT_FALSE(frame->windowFlags() & Qt::FramelessWindowHint);
  opened_.clear();
  window_->mnu_ViewResultDoc->trigger();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], ExeDir() + Gbk("比对结果.txt"));
}

TEST_F(ComparisonWindowsTest, ADoubleClickEditsAndCtrlSSavesAWorkbook) {
  Compare();
  Tfrm_ResultMDIChild* b = Child(1);
  int doubleClicks = 0;
  b->F1Book1->DblClick = [&] { ++doubleClicks; };
  const QModelIndex cell = b->F1Book1->View()->model()->index(7, 3);  // D8
  emit b->F1Book1->View()->doubleClicked(cell);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_NE(b->F1Book1->View()->indexWidget(cell), nullptr);  // the cell's editor is open
  b->F1Book1->View()->model()->setData(cell, "42");
  EXPECT_EQ(b->Book().NumberSRC(1, 8, 4), 42);

  dialogs_.AnswerFile(folder_.Win("saved"));
  b->act_Ctrl_S->trigger();
  const auto& request = std::get<platform::FileRequest>(dialogs_.Questions().back());
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.filter, "*.xlsx|*.xlsx");
  EXPECT_EQ(request.fileName, Gbk("B (统计年度：2012，填报单位：甲局)"));
  F1Workbook saved;
  ASSERT_TRUE(saved.Read(folder_.Win("saved.xlsx")));
  EXPECT_EQ(saved.NumberSRC(1, 8, 4), 42);
}

// What a user sees after a comparison; under a real X server (xvfb-run) the
// screenshot is duvex-compare.png beside the test program.
TEST_F(ComparisonWindowsTest, TheThreeWindowsOnTheScreen) {
  ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), Gbk("Delete From Data6")));
  Insert("2011", 7, "5", "1200,35,42,1193,1190,-3;800,20,30,790,790,0;300,10,8,302,300,-2;100,5,4,101,99,-2;");
  Insert("2012", 3, "4", "1190,40,51,1179,1179,0;790,25,33,782,782,0;301,9,12,298,298,0;99,6,6,99,99,0;");
  window_->resize(1366, 740);
  window_->show();
  Compare();
  QApplication::processEvents();
  ASSERT_EQ(window_->Children().size(), 3u);
  // The user scrolls A down to the figures; B and B-A follow.
  Child(2)->Book().SetTopRow(4);
  EXPECT_EQ(Child(0)->Book().TopRow(), 4);
  Child(0)->Book().SetSheet(1);
  EXPECT_TRUE(IsMarked(Child(0)->Book(), 9, 3));  // 301 - 300
  QApplication::processEvents();
  for (const QString& text : platform::ShownTexts(window_.get()))
    EXPECT_FALSE(text.contains("Cancel") || text.contains("Close")) << text.toStdString();
  const std::string platformName = QApplication::platformName().toStdString();
  const std::string shot =
      std::string(TEST_HELPER_DIR) + "/duvex-compare" + (platformName == "xcb" ? "" : "-" + platformName) + ".png";
  EXPECT_TRUE(window_->grab().save(QString::fromStdString(shot)));
}

TEST_F(ComparisonWindowsTest, AMissingTemplateBringsTheParametersBack) {
  ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), Gbk("Delete From WebPumpOut Where TemplateName='两年对比表'")));
  Choose();
  answers_.push_back([](Tfrm_SetParam&) { return 2; });  // 退出
  window_->RunComparison();
  QApplication::processEvents();
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].text, Gbk("找不到模板：两年对比表"));
  EXPECT_TRUE(window_->Children().empty());
  EXPECT_EQ(terminated_, 1);
  EXPECT_TRUE(answers_.empty());
}

}  // namespace
