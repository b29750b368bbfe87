// The check's windows offscreen: the check of all tables after the unit and sub-table
// choice (report, statuses, cancel, filters), the report window with its red first
// line, the entry form's check button, moves and 存退, and the main window's rows
// 校核统计表, 显示校核结果 and the calculation's report. The report window's
// screenshot is saved beside the tests.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "stats/DatawheState.h"
#include "stats/EntryCheck.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableRecord.h"
#include "stats/forms/Tcalc_win.h"
#include "stats/forms/Tcheck.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Terrorinfo.h"
#include "stats/forms/Tlist.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/tests/MainWindowFixture.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Runs `act` once `wanted` is the modal window that is up (other windows may come
// and go before it).
void WhenUp(QWidget* wanted, std::function<void()> act) {
  QTimer::singleShot(0, [wanted, act = std::move(act)]() mutable {
    if (QApplication::activeModalWidget() == wanted && wanted->isVisible()) act();
    else WhenUp(wanted, std::move(act));
  });
}

// Every unit and sub-table chosen in the selection form.
void ChooseAll(Tlist& list) {
  WhenUp(&list, [&list] {
    list.Button2->click();
    list.Button5->click();
    list.Button1->click();
  });
}

// The text of the report window when it comes up; closes it.
void ReadReportWindow(Terrorinfo& info, QString& text, QString& caption) {
  WhenUp(&info, [&] {
    text = info.RichEdit1->toPlainText();
    caption = info.windowTitle();
    info.reject();
  });
}

std::string Utf8(const QString& text) { return text.toStdString(); }

// 一处 passes 行校核 "2<=1", 二处 fails it.
class CheckFormsTest : public fixtures::SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    datawhe() = DatawheState{};
    MakeSet({{1, Gbk("甲表"), 2, 2, 0}}, {{1, Gbk("一处")}, {2, Gbk("二处")}});
    GoTo(zb(), 1);
    zb().Edit();
    zb().FieldByName(Gbk("行校核"))->SetAsString("2<=1");
    zb().Post();
    StoreCells(1, 1, {{"5", "5"}, {"3", "3"}});
    StoreCells(2, 1, {{"1", "1"}, {"3", "3"}});
    calc = std::make_unique<Tcalc_win>(Main());
    entryCheck = std::make_unique<EntryCheck>(Main(), calc->engine(), calc->cache(), SharedSubTableGrids());
    check = std::make_unique<Tcheck>(Main(), *entryCheck, calc->cache());
    list = std::make_unique<Tlist>(Main(), dhk);
    datawh = std::make_unique<Tdatawh>(Main());
    datawh->screenArea = QRect(0, 0, 1024, 700);
    datawh->check = entryCheck.get();
    datawh->errorinfo = &info;
  }
  void TearDown() override {
    datawh.reset();
    list.reset();
    check.reset();
    entryCheck.reset();
    calc.reset();
    SetDataFixture::TearDown();
  }
  int Status(int unit) {
    GoTo(data(), unit);
    return data().FieldByName(Gbk("表1标志"))->AsInteger();
  }
  // 校核统计表: the choice of every unit and sub-table, then the check window.
  void CheckAll() {
    ChooseAll(*list);
    ASSERT_EQ(list->exec(), QDialog::Accepted);
    EXPECT_EQ(check->exec(), QDialog::Accepted);  // closes itself
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_{dialogs};
  Tdhk dhk;
  Terrorinfo info;
  std::unique_ptr<Tcalc_win> calc;
  std::unique_ptr<EntryCheck> entryCheck;
  std::unique_ptr<Tcheck> check;
  std::unique_ptr<Tlist> list;
  std::unique_ptr<Tdatawh> datawh;
};

TEST_F(CheckFormsTest, CheckWindowChecksTheChosenUnits) {
  EXPECT_EQ(platform::ToGbk(check->windowTitle()), Gbk("校核统计表"));
  EXPECT_EQ(platform::ToGbk(check->button1->text()), Gbk("&N.取消校核"));
  EXPECT_EQ(platform::ToGbk(check->Label4->text()), Gbk("请稍侯,系统正在校核!"));
  CheckAll();
  EXPECT_TRUE(check->running);
  const std::string report = platform::GbkToUtf8(check->report);
  EXPECT_NE(report.find("\r\n\r\n一处 ...... OK!\r\n\r\n二处\r\n《甲表》, 第1表\r\n行校核:\r\n2<=1\r\n  (1)3>1\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(Status(1), 3);
  EXPECT_EQ(Status(2), 2);
  EXPECT_FALSE(data().Filtered());
  EXPECT_FALSE(zb().Filtered());
  EXPECT_EQ(check->ProgressBar1->value(), 0);

  // The report window: the date line in red, the rest in black, the caret at the start.
  info.reportText = check->report;
  info.show();
  info.FillReport();
  EXPECT_EQ(platform::ToGbk(info.windowTitle()), Gbk("校核信息"));
  QTextBlock block = info.RichEdit1->document()->firstBlock();
  EXPECT_EQ(Utf8(block.text()), "校核时间" + report.substr(report.find("  "), report.find("\r\n") - report.find("  ")));
  EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
  block = block.next().next();
  EXPECT_EQ(Utf8(block.text()), "统计汇总 ...... OK!");  // unit 0 is chosen too
  EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), QColor(Qt::black));
  EXPECT_EQ(info.RichEdit1->textCursor().position(), 0);
  EXPECT_TRUE(info.RichEdit1->isReadOnly());
  const std::string path = std::string(TEST_HELPER_DIR) + "/winzur20-check-report.png";
  EXPECT_TRUE(info.grab().save(QString::fromStdString(path)));
  info.hide();
}

// A cancel keeps the statuses written so far and leaves the run unfinished.
TEST_F(CheckFormsTest, CancelKeepsTheStatusesWritten) {
  QObject::connect(check->ProgressBar1, &QProgressBar::valueChanged, check.get(), [this](int value) {
    if (value == 3) check->button1->click();  // after unit 0 and 一处
  });
  CheckAll();
  EXPECT_FALSE(check->running);
  EXPECT_EQ(Status(1), 3);
  EXPECT_EQ(Status(2), 9);  // as saved
  EXPECT_FALSE(data().Filtered());
  EXPECT_FALSE(zb().Filtered());
}

// A sub-table whose fields the data table lacks ends the run with the data table's
// error: the window closes, no report, the filters are off.
TEST_F(CheckFormsTest, DataTableErrorEndsTheRun) {
  zb().Append();
  zb().FieldByName(Gbk("编号"))->SetAsInteger(2);
  zb().FieldByName(Gbk("表名"))->SetAsString(Gbk("乙表"));
  zb().FieldByName(Gbk("表行数"))->SetAsInteger(1);
  zb().FieldByName(Gbk("表栏数"))->SetAsInteger(1);
  zb().Post();
  CheckAll();
  EXPECT_EQ(dialogs.Questions().size(), 1u);  // the error message
  EXPECT_FALSE(check->running);
  EXPECT_FALSE(check->isVisible());
  EXPECT_FALSE(data().Filtered());
  EXPECT_FALSE(zb().Filtered());
  EXPECT_EQ(Status(1), 9);  // 一处 was never reached: unit 0 came first
}

// 校核 shows its report; the moves and 存退 check quietly, the moves ask after a
// failure and show the report on 取消.
TEST_F(CheckFormsTest, EntryFormChecks) {
  zb().First();
  GoTo(data(), 1);
  datawh->mode = 0;
  datawh->show();
  QString text, caption;
  ReadReportWindow(info, text, caption);
  datawh->Button4Click();
  EXPECT_EQ(Utf8(text), "表内校核正确！\n");
  EXPECT_EQ(Status(1), 1);

  datawh->Button9Click();  // clean: no question
  EXPECT_TRUE(dialogs.Questions().empty());
  EXPECT_EQ(data().FieldByName(Gbk("编号"))->AsInteger(), 2);
  ReadReportWindow(info, text, caption);
  datawh->Button4Click();
  EXPECT_EQ(Utf8(text), "行校核:\n2<=1\n  (1)3>1\n  (2)3>1\n");
  EXPECT_EQ(Status(2), 9);

  dialogs.Answer(platform::MessageAnswer::Cancel);
  text.clear();
  ReadReportWindow(info, text, caption);
  datawh->Button8Click();  // asks, then shows the report and stays
  ASSERT_EQ(dialogs.Questions().size(), 1u);
  EXPECT_EQ(platform::GbkToUtf8(std::get<platform::MessageRequest>(dialogs.Questions().back()).text),
            "\r\n 系统进行表内校时发现数据错误  \r\n\r\n       是否继续进行!?\r\n\r\n");
  EXPECT_EQ(Utf8(text), "行校核:\n2<=1\n  (1)3>1\n  (2)3>1\n");
  EXPECT_EQ(data().FieldByName(Gbk("编号"))->AsInteger(), 2);
  dialogs.Answer(platform::MessageAnswer::Ok);
  datawh->Button8Click();
  EXPECT_EQ(data().FieldByName(Gbk("编号"))->AsInteger(), 1);

  // 存退 on the failing unit: 9, no question, closed.
  datawh->Button9Click();
  dialogs.Answer(platform::MessageAnswer::Ok);
  EXPECT_EQ(data().FieldByName(Gbk("编号"))->AsInteger(), 2);
  const size_t asked = dialogs.Questions().size();
  datawh->Button5Click();
  EXPECT_EQ(dialogs.Questions().size(), asked);
  EXPECT_FALSE(datawh->isVisible());
  EXPECT_EQ(Status(2), 9);
}

class CheckRowsTest : public formtests::MainWindowFixture {};

TEST_F(CheckRowsTest, MenuRowsOpenTheCheckAndTheReport) {
  Tmain& window = Open(3);
  fixtures::MakeSetData(window.Data(), "7", {{1, Gbk("甲表"), 1, 1, 0}}, {{1, Gbk("一处")}});
  Tdhk dhk;
  Tlist list(window.Data(), dhk);
  Tcalc_win calc(window.Data());
  EntryCheck entryCheck(window.Data(), calc.engine(), calc.cache(), SharedSubTableGrids());
  Tcheck check(window.Data(), entryCheck, calc.cache());
  Terrorinfo info;
  window.listForm = &list;
  window.calcForm = &calc;
  window.checkForm = &check;
  window.errorinfoForm = &info;

  for (const char* name : {"N4", "TBG04"}) {
    ChooseAll(list);
    QString text, caption;
    ReadReportWindow(info, text, caption);
    window.Action(name)->trigger();
    EXPECT_EQ(platform::ToGbk(list.windowTitle()), Gbk("校核统计表")) << name;
    EXPECT_TRUE(Utf8(text).starts_with("校核时间")) << name;
    EXPECT_NE(Utf8(text).find("一处 ...... OK!"), std::string::npos) << name;
    EXPECT_EQ(Utf8(caption), "校核信息");
  }

  // 显示校核结果 shows the last report again.
  QString text, caption;
  ReadReportWindow(info, text, caption);
  window.Action("Outline1")->trigger();
  EXPECT_NE(Utf8(text).find("一处 ...... OK!"), std::string::npos);

  // A cancelled check shows nothing and keeps the report.
  const std::string kept = info.reportText;
  QMetaObject::Connection cancel = QObject::connect(check.ProgressBar1, &QProgressBar::valueChanged, &check,
                                                    [&check](int value) { if (value == 1) check.button1->click(); });
  ChooseAll(list);
  window.Action("N4")->trigger();
  QObject::disconnect(cancel);
  EXPECT_FALSE(check.running);
  EXPECT_EQ(info.reportText, kept);

  // The calculation's report under 计算信息; afterwards no check report is kept.
  ChooseAll(list);
  text.clear();
  ReadReportWindow(info, text, caption);
  window.Action("TrackChanges1")->trigger();
  EXPECT_TRUE(Utf8(text).starts_with("计算时间")) << Utf8(text);
  EXPECT_EQ(Utf8(caption), "计算信息");
  EXPECT_EQ(Utf8(info.windowTitle()), "校核信息");
  EXPECT_EQ(info.reportText, "");
  const size_t asked = dialogs.Questions().size();
  window.Action("Outline1")->trigger();
  ASSERT_EQ(dialogs.Questions().size(), asked + 1);
  EXPECT_EQ(std::get<platform::MessageRequest>(dialogs.Questions().back()).text,
            Gbk("\r\n 尚未执行校核统计表！  \r\n"));
}

}  // namespace
