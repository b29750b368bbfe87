/*
 * Opens the main window at a given level on a test installation, triggers its commands by their
 * item names and checks what the user would see. Settings and set tables are put in place before
 * Open, as the window takes them up when it opens. Messages are collected in `dialogs` and the end
 * of the program in `exitCode`, so neither stops the test. Real modal forms are answered by a
 * handler that is set up before the command runs.
 */
#include "stats/forms/Tmain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"
#include "stats/forms/TQuit.h"
#include "stats/forms/tests/MainWindowFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class TmainTest : public formtests::MainWindowFixture {};

TEST_F(TmainTest, MenusFollowTheRightsAndTheSetTables) {
  struct Case {
    int level;
    bool tables;
    bool entryBar, exchangeBar, queryBar, definitions, restore;
  };
  // The rights and the tables act separately. Entry and query need the set's tables, but at level
  // 2 without tables the exchange menu and the restore commands are still there. Level 1 with
  // tables gets the query menu alone, and only level 3 may edit the definitions.
  const Case cases[] = {
      {3, true, true, true, true, true, true},
      {2, true, true, true, true, false, true},
      {1, true, false, false, true, false, false},
      {2, false, false, true, false, false, true},
      {0, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // An open window keeps the set's tables open, so none may exist while they are made or
    // removed.
    main.reset();
    if (c.tables) {
      MakeSetTables("7");
    } else {
      RemoveDataTable("7");
    }
    Tmain& window = Open(c.level);
    window.show();
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.tables ? " with tables" : " without tables"));
    EXPECT_EQ(window.BarAction(MainItem::BarEntry)->isVisible(), c.entryBar);
    EXPECT_EQ(window.BarAction(MainItem::BarExchange)->isVisible(), c.exchangeBar);
    EXPECT_EQ(window.BarAction(MainItem::BarQuery)->isVisible(), c.queryBar);
    EXPECT_TRUE(window.SystemBarAction()->isVisible());
    EXPECT_EQ(window.Action("N33")->isEnabled(), c.definitions);
    EXPECT_EQ(window.Action("N23")->isEnabled(), c.restore);
    EXPECT_EQ(window.Action("TBG22")->isEnabled(), c.restore);
    EXPECT_FALSE(window.Action("TBG03")->isVisible());  // hidden by design, whatever the rights
    EXPECT_EQ(window.StatusPanel(0)->text(),
              c.tables ? platform::ToQString(Gbk(" 当前套表:离退休(7.年报)")) : QString());
    main.reset();
  }
}

TEST_F(TmainTest, WindowTitleAndClock) {
  Tmain& window = Open(3);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Zursys");
  EXPECT_EQ(window.objectName(), "Tmain");
  // Date and time change from run to run, so only their separators are checked.
  EXPECT_TRUE(window.StatusPanel(1)->text().contains('.'));
  EXPECT_TRUE(window.StatusPanel(2)->text().contains(':'));
}

TEST_F(TmainTest, CheckReportCommandsWithoutAReportSayNoCheckRan) {
  Tmain& window = Open(3);
  window.Action("Outline1")->trigger();
  window.Action("TaskPane1")->trigger();
  const auto messages = dialogs.Messages();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& m : messages) {
    EXPECT_EQ(m.text, Gbk("\r\n 尚未执行校核统计表！  \r\n"));
    EXPECT_EQ(m.caption, Gbk("系统提示"));
    EXPECT_EQ(m.icon, platform::MessageIcon::Warning);
  }
}

TEST_F(TmainTest, SubTableDefinitionsWithoutASetSayWhatToRun) {
  // The second line of the settings is the set number; left empty, it leads to the message below.
  // The background test further down has 7 there.
  WriteSettings("S\r\n\r\n");
  Tmain& window = Open(3);
  window.Action("N33")->trigger();
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("套表编号为空,请运行套表维护!"));
}

TEST_F(TmainTest, BackgroundPageShowsTheScreenColour) {
  // The blank lines matter: the colour is found by its line, not by a name. FF0000 has to come out
  // as #ff0000, so the digits are read in the order red, green, blue.
  WriteSettings("S(7.N)\r\n7\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nFF0000\r\n");
  Tmain& window = Open(3);
  window.websetup();
  EXPECT_TRUE(window.WebBrowser1->toHtml().contains("#ff0000", Qt::CaseInsensitive));
}

// Closing asks "退出系统吗？": 取消 keeps the program, 确定 closes the tables and
// ends it with exit code 0.
TEST_F(TmainTest, CloseAsksTheExitConfirmation) {
  Tmain& window = Open(3);
  window.show();
  // Cancel comes first because one window serves both rounds, and after the confirm its tables are
  // closed.
  for (bool confirm : {false, true}) {
    QString asked;
    // Set up before the trigger, which does not return until the question is closed. The text is
    // copied out here, while the form is still shown.
    platform::WhenModalShown([&](QWidget* modal) {
      auto* form = dynamic_cast<TQuit*>(modal);
      ASSERT_NE(form, nullptr);
      asked = form->Label1->text();
      (confirm ? form->button1 : form->button2)->click();
    });
    window.Action("N40")->trigger();
    EXPECT_EQ(asked, platform::ToQString(Gbk("退出系统吗？")));
    // Visible in both rounds: the confirm calls for the end of the program, which is only recorded
    // here, and does not hide the window itself.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(exitCode.has_value(), confirm);
    // The tables are closed (written) before the program ends, and only then.
    EXPECT_EQ(window.Data().data.Active(), !confirm);
    EXPECT_EQ(window.Data().zb.Active(), !confirm);
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(quit->windowTitle(), platform::ToQString(Gbk("退出")));
}

}  // namespace

namespace {

TEST_F(TmainTest, RightClicksAreSwallowed) {
  Tmain& window = Open(3);
  window.show();
  int seen = 0;
  // A widget of its own, without a parent in the main window: right clicks have to be stopped in
  // the whole application, not just on the window's own widgets. The left click afterwards shows
  // that clicks do reach it.
  class Counter : public QWidget {
   public:
    explicit Counter(int& seen) : seen_(seen) {}
   protected:
    void mousePressEvent(QMouseEvent*) override { ++seen_; }
   private:
    int& seen_;
  } target(seen);
  target.show();
  QTest::mouseClick(&target, Qt::RightButton);
  EXPECT_EQ(seen, 0);
  QTest::mouseClick(&target, Qt::LeftButton);
  EXPECT_EQ(seen, 1);
}

}  // namespace

namespace {

// The tools of the suite start from the program folder with "DontCloseZUR", so they
// leave this program open; the installation holds them under their installed names.
TEST_F(TmainTest, ToolsStartFromTheProgramFolder) {
  const std::pair<const char*, std::string> cases[] = {
      {"N31", "Brelon"},
      {"Dos1", "Tarnel"},
      {"dnjs1", "Duvex"},
      {"scjs1", "WinZUR上报接收.dll"},
  };
  Tmain& window = Open(3);
  window.show();
  for (const auto& [item, program] : cases) {
    const std::string done = install.Linux(program + ".args");
    install.WriteText(program, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"" + done + ".tmp\"; mv \"" + done +
                                   ".tmp\" \"" + done + "\"\n");
    // A file written as text is not executable, and the script could not be started without this.
    std::filesystem::permissions(install.Linux(program), std::filesystem::perms::owner_all);
    // trigger() does nothing on a disabled action, so without this check the loop would wait its
    // full time for a tool that never started.
    ASSERT_TRUE(window.Action(item)->isEnabled()) << item;
    window.Action(item)->trigger();
    // At most 500 × 10 ms, about five seconds; qWait keeps the event loop running meanwhile.
    for (int i = 0; i < 500 && !std::filesystem::exists(done); ++i) QTest::qWait(10);
    // The whole line is compared, so the tool must have been started by its full path in the
    // program folder and with exactly one argument.
    EXPECT_EQ(install.ReadText(program + ".args"), install.Linux(program) + "|DontCloseZUR|") << item;
  }
}

}  // namespace
