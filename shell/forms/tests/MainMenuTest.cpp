// The main window's menu and the navigator after a login offscreen: the actions and
// labels that the group's menu rights leave active, each menu row's action, help, the
// about box, and the navigator's panels.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TickGrid.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/system/PasswordHash.h"
#include "platform/system/ProgramStart.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"
#include "shell/Udm.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/forms/About.h"
#include "shell/forms/Ufrm_main.h"
#include "shell/forms/Ufrm_main_sysnavigator.h"
#include "shell/forms/Ufrm_sec_login.h"
#include "shell/forms/tests/ClerkUser.h"
#include "shell/forms/tests/LoginAnswer.h"
#include "shell/maintenance/forms/Ufrm_ass_detail_sysname.h"
#include "shell/maintenance/forms/Ufrm_ass_importandexport.h"
#include "shell/maintenance/forms/Ufrm_ass_info_purge.h"
#include "shell/maintenance/forms/Ufrm_ass_infobackup.h"
#include "shell/maintenance/forms/Ufrm_ass_inforestore.h"
#include "shell/maintenance/forms/Ufrm_ass_setdatefolder.h"
#include "shell/maintenance/forms/Ufrm_ass_sysenv.h"
#include "shell/mainwindow/MainMenuActions.h"
#include "shell/mainwindow/NavigatorItems.h"
#include "shell/modules/Ut_modulemgr.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using testing::AddClerk;
using testing::AnswerLoginWith;
using testing::InstalledShell;
using testing::kClerkPassword;
using testing::kSaPassword;

using platform::Text;

// Runs the main window offscreen and checks what its actions and navigator labels do, by reading
// widget state, the dialogs that the installation records, and the databases and files on disk.
// Each test calls LogIn, which builds the window, answers the login and fills `window` and
// `navigator`; a test that needs a clerk or a second subsystem prepares it before that call.
// trigger() comes back after a modal dialog has closed, so the handler for the dialog is
// registered with WhenModalShown first. Answers to questions are queued ahead of the action in the
// same way.
class MainMenuTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so dm points at a complete Tdm before a
  // test makes its window.
  MainMenuTest() { dm = &data; }
  ~MainMenuTest() override {
    // The window has to go while dm still points at `data`. Left to the member destructors it
    // would be destroyed after this body, when dm is already null.
    window.reset();
    dm = nullptr;
  }

  // The main window after the login of `user`, with its navigator.
  void LogIn(const std::string& user, const std::string& password) {
    window = std::make_unique<Tfrm_Main>(shell.exeDir + "Tovu2015");
    // A login that ends the program becomes a test failure here. A test that expects the program's
    // end replaces this handler after LogIn.
    window->terminateApplication = [] { FAIL() << "the login failed"; };
    // The answer must be in place before the event loop turns, because the login dialog comes up
    // from the window's timer while events are processed.
    AnswerLoginWith(user, password);
    window->show();
    // Waits until the login has produced the navigator, for at most 500 turns. The wait relies on
    // frm_MAIN_SysNavigator being null at the start, so an earlier window must be gone before
    // LogIn runs again.
    for (int turn = 0; turn < 500 && frm_MAIN_SysNavigator == nullptr; ++turn) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(window->LoggedIn());
    ASSERT_NE(frm_MAIN_SysNavigator, nullptr);
    navigator = frm_MAIN_SysNavigator;
  }
  // Searches by object name through all levels below the navigator. An unknown name fails the test
  // with that name, and the null still goes back to the caller.
  NavigatorLabelWidget* Label(const char* name) const {
    auto* label = navigator->findChild<NavigatorLabelWidget*>(name);
    EXPECT_NE(label, nullptr) << name;
    return label;
  }
  // A left click delivered to the label itself.
  static void Click(QWidget* label) {
    const QPointF centre = QRectF(label->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, label->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A release carries NoButton as its button state, since Qt leaves the button just released out
    // of buttons(); the press above carries LeftButton in both places.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, label->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so whatever the click does has happened when Click returns and
    // the caller can check it on the next line.
    QApplication::sendEvent(label, &press);
    QApplication::sendEvent(label, &release);
  }
  // What triggering the action raised; empty when nothing was raised.
  static std::string Raised(QAction* action) {
    // The action's handler runs inside trigger(), so its exception comes back here. An exception
    // that is not a std::exception passes through to the test.
    try {
      action->trigger();
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  }

  // Declaration order matters: destruction runs backwards, so the installation outlives the data
  // module and the data module outlives the window.
  InstalledShell shell;
  Tdm data;
  std::unique_ptr<Tfrm_Main> window;
  // Borrowed from frm_MAIN_SysNavigator by LogIn; the fixture does not delete it, and it must not
  // be used after the window is reset.
  Tfrm_MAIN_SysNavigator* navigator = nullptr;
};

TEST_F(MainMenuTest, MenuHoldsTheRowsInTheirTopMenus) {
  LogIn("SA", kSaPassword);
  std::vector<QString> tops;
  for (QAction* top : window->Main_Menu2->actions()) tops.push_back(top->text());
  // Asserted rather than expected, because front(), back() and the indices 3 and 7 below need all
  // nine entries.
  ASSERT_EQ(tops.size(), 9u);
  EXPECT_EQ(tops.front(), Text("系统构建"));
  EXPECT_EQ(tops.back(), Text("联机帮助"));
  // The actions are counted from 0, so index 3 is the fourth top menu and index 7 below the
  // eighth.
  QMenu* stat = window->Main_Menu2->actions()[3]->menu();
  std::vector<QString> items;
  for (QAction* item : stat->actions()) items.push_back(item->text());
  // The hidden 按剪切统计 is not shown.
  EXPECT_EQ(items, (std::vector<QString>{Text("生成统计表"), Text("调统计汇总系统WinZUR"), Text("简要数据统计")}));
  QMenu* assist = window->Main_Menu2->actions()[7]->menu();
  QMenu* transfer = assist->actions()[4]->menu();
  // menu() returns null for an entry without a submenu, and the next lines read its actions.
  ASSERT_NE(transfer, nullptr);
  EXPECT_EQ(assist->actions()[4]->text(), Text("导入导出"));
  EXPECT_EQ(transfer->actions().size(), 5);
  // These two are looked up by action name, independent of their place in a menu.
  EXPECT_EQ(window->Action("N29")->text(), Text("照片整理"));
  EXPECT_EQ(window->Action("act_ExecRs")->text(), Text("调人事管理系统"));
}

TEST_F(MainMenuTest, SaHasEveryActionAndLabel) {
  LogIn("SA", kSaPassword);
  // Both loops run over the program's own tables, so a row or label added there is checked without
  // a change here.
  for (const MainMenuRow& row : MainMenuRows()) EXPECT_TRUE(window->Action(row.name)->isEnabled()) << row.name;
  for (const NavigatorLabel& item : NavigatorLabels()) EXPECT_TRUE(Label(item.name)->isEnabled()) << item.name;
  EXPECT_EQ(navigator->CurrentPage(), 3);
  EXPECT_EQ(navigator->fclbl_Caption->text(), platform::ToQString(gSecurity->CurrentSubSysName));
  // Two empty texts would pass the comparison above, so the caption must also hold something.
  EXPECT_FALSE(navigator->fclbl_Caption->text().isEmpty());
  // The status bar shows the subsystem only after a switch.
  EXPECT_TRUE(window->StatusPanel(3)->text().isEmpty());
  // Panel 3 is empty until this call copies the subsystem name into it, which is why the empty
  // check comes before it.
  window->RefreshSubSysCaption();
  EXPECT_EQ(window->StatusPanel(3)->text(), navigator->fclbl_Caption->text());
  EXPECT_EQ(window->NavigatorWindow->windowTitle(), Text("系统导航"));
}

TEST_F(MainMenuTest, ARestrictedUserGetsTheGroupsRights) {
  // The clerk's account must be in the database before the login looks for it.
  AddClerk(shell);
  LogIn("CLERK", kClerkPassword);
  // The table mixes allowed and refused actions on purpose: with one kind alone, a window that
  // enabled or disabled everything would pass.
  const std::map<std::string, bool> actions = {
      {"act_OUT_ManualOut", true},   {"act_OUT_FixSheetOut", false}, {"act_QUR_OutFormat", true},
      {"act_QUR_FixCondiction", false}, {"act_EGC_SpeedSend", true}, {"act_SYS_MaintainUSR", false},
      {"act_STT_ExecZUR", true},     {"act_SystemExit", true},       {"act_ASS_InfoBackup", false},
  };
  for (const auto& [name, enabled] : actions) EXPECT_EQ(window->Action(name)->isEnabled(), enabled) << name;
  const std::map<std::string, bool> labels = {
      {"fcLabel29", true}, {"fcLabel30", false}, {"fcLabel16", true}, {"fcLabel18", false},
      {"fcLabel19", false}, {"fcLabel12", true}, {"fcLabel25", true}, {"fcLabel9", false},
  };
  for (const auto& [name, enabled] : labels) {
    NavigatorLabelWidget* label = Label(name.c_str());
    EXPECT_EQ(label->isEnabled(), enabled) << name;
    EXPECT_EQ(label->cursor().shape(), enabled ? Qt::PointingHandCursor : Qt::ArrowCursor) << name;
    // Whether a handler is assigned depends on two things: a label that is enabled but hidden has
    // none. The cursor above follows the enabled state alone.
    EXPECT_EQ(static_cast<bool>(label->onClick), enabled && !label->isHidden()) << name;
  }
  // A disabled label keeps its colour under the mouse.
  NavigatorLabelWidget* fixed = Label("fcLabel18");
  const QString before = fixed->styleSheet();
  // The enter event is built by hand and sent straight to the label, so no real pointer has to
  // move; the same event serves both labels.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(fixed, &enter);
  EXPECT_EQ(fixed->styleSheet(), before);
  NavigatorLabelWidget* active = Label("fcLabel16");
  QApplication::sendEvent(active, &enter);
  EXPECT_TRUE(active->styleSheet().contains("#008080"));
  // A greyed label ignores the click (its action would report the missing module).
  navigator->Panel_NavigatorClick(4);
  Click(fixed);
  // An active label's failure arrives in ErrorReports, as the last test of this file shows with
  // fcLabel17, so an empty list means that the click started nothing.
  EXPECT_TRUE(shell.dialogs.ErrorReports().empty());
  // 用户授权's label is active by the group's flag, yet its action stays disabled: the click does nothing.
  navigator->Panel_NavigatorClick(2);
  Click(Label("fcLabel12"));
  EXPECT_TRUE(shell.dialogs.Questions().empty());
}

TEST_F(MainMenuTest, EachMenuRowTriggersItsAction) {
  LogIn("SA", kSaPassword);
  const std::string missingModule = Gbk("创建子模块窗体失败! 错误:装载文件");
  std::string opened;
  // The replacement opener records the path instead of starting a program and reports success. The
  // previous opener is kept because it has to be put back at the end.
  auto previous = platform::SetDocumentOpener([&](const std::string& path) {
    opened = path;
    return true;
  });
  bool helpProgram = true;
  // The lambda holds helpProgram by reference, so setting the variable to false further down
  // changes the answer without installing another check.
  auto previousCheck = platform::SetDocumentProgramCheck([&](const std::string&) { return helpProgram; });
  // The help file is created in the installation folder, so that the Help row finds it at exeDir.
  shell.temp.WriteText("inst/HELP.CHM", "help");
  for (const MainMenuRow& row : MainMenuRows()) {
    SCOPED_TRACE(row.name);
    // Clearing for each row makes the message counts below belong to that row alone.
    shell.dialogs.Clear();
    QAction* action = window->Action(row.name);
    switch (row.kind) {
      case MainActionKind::Module: {
        const std::string raised = Raised(action);
        // rfind with start position 0 can match at the very beginning only, so 0 means that the
        // text starts with missingModule; otherwise the result is npos.
        EXPECT_EQ(raised.rfind(missingModule, 0), 0u) << raised;
        // The expected library name is derived from the row's own module, so the error must name
        // the library of this row and not just a library.
        EXPECT_NE(raised.find(TModuleForm::LibraryStem(row.module) + std::string(".dll")), std::string::npos);
        break;
      }
      case MainActionKind::Exit:
        // The answer is queued before the trigger because the question is asked while the action
        // runs. With No the window has to stay visible.
        shell.dialogs.Answer(platform::MessageAnswer::No);
        EXPECT_EQ(Raised(action), "");
        // Exactly one message: the question about leaving, with no backup reminder beside it.
        EXPECT_EQ(shell.dialogs.Messages().size(), 1u);
        EXPECT_TRUE(window->isVisible());
        break;
      case MainActionKind::About:
        platform::WhenModalShown([](QWidget* modal) {
          auto* about = dynamic_cast<TAboutBox*>(modal);
          ASSERT_NE(about, nullptr);
          EXPECT_EQ(about->windowTitle(), Text("关于"));
          // The click closes the box and lets trigger() return; without it the test would stay
          // inside the dialog.
          about->OKButton->click();
        });
        EXPECT_EQ(Raised(action), "");
        break;
      case MainActionKind::Help:
        EXPECT_EQ(Raised(action), "");
        EXPECT_EQ(opened, shell.exeDir + "HELP.CHM");
        break;
      case MainActionKind::PhotoTidy:
        // The installation has no photo item: the user is told so.
        EXPECT_EQ(Raised(action), "");
        // Asserted because the next line reads element 0.
        ASSERT_EQ(shell.dialogs.Messages().size(), 1u);
        EXPECT_EQ(shell.dialogs.Messages()[0].text, Gbk("当前子系统没有照片信息项，没有可整理的照片。"));
        break;
      default:
        // Rows of other kinds are looked up but not triggered here; several of their actions have
        // tests of their own below.
        break;
    }
  }
  // Without a program for the file the user is told where it is.
  helpProgram = false;
  shell.dialogs.Clear();
  // The loop above left a path in `opened`; it must be emptied or the check for no opening would
  // see the old value.
  opened.clear();
  window->Action("act_HLP_Help")->trigger();
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(shell.dialogs.Messages().size(), 1u);
  EXPECT_EQ(platform::tests::NotInProgramWords(shell.dialogs.Messages()[0].text,
                                               platform::Utf8ToGbk(shell.Linux("HELP.CHM"))), "");
  // The earlier check goes back before the next case, while the recording opener stays in place to
  // show that nothing is opened.
  platform::SetDocumentProgramCheck(previousCheck);
  // Without the file the user is told.
  std::filesystem::remove(shell.Linux("HELP.CHM"));
  shell.dialogs.Clear();
  opened.clear();
  window->Action("act_HLP_Help")->trigger();
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(shell.dialogs.Messages().size(), 1u);
  EXPECT_EQ(shell.dialogs.Messages()[0].text, Gbk("找不到联机帮助文件HELP.CHM！"));
  EXPECT_EQ(shell.dialogs.Messages()[0].caption, Gbk("确认"));
  // The recording opener refers to the local `opened`, so it has to be taken out before the test
  // returns.
  platform::SetDocumentOpener(previous);
  // The close box ends the program without the reminder or the question.
  shell.dialogs.Clear();
  // The same window asked a question for the Exit row; closing it directly must leave Questions
  // empty.
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(shell.dialogs.Questions().empty());
}

TEST_F(MainMenuTest, TheSubsystemListSwitchesAndTheWindowsShowTheNewName) {
  {
    // The block gives this connection its own lifetime: it is gone before the login opens the
    // databases itself.
    platform::access::TADOConnection system;
    ASSERT_TRUE(OpenAccessConnection(&system, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    // The doubled quote stores the name fi've. A name with an apostrophe shows whether the switch
    // carries it through any SQL text unharmed.
    system.Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('fi''ve', '05', '0', 0)");
    // ANO 05 belongs to the file TOVU_DAT05, so the new row needs a database of that name; a copy
    // of subsystem 01 serves.
    std::filesystem::copy_file(shell.Linux("data/TOVU_DAT01.mdb"), shell.Linux("data/TOVU_DAT05.mdb"));
  }
  LogIn("SA", kSaPassword);
  platform::WhenModalShown([](QWidget* modal) {
    auto* list = dynamic_cast<Tfrm_ASS_Detail_SysName*>(modal);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget(), frm_Main);
    // Row 1 is the added subsystem, below the installed one in row 0; column 0 holds the tick.
    const QRect tick = list->Grid->visualRect(list->Grid->model()->index(1, 0));
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the grid
    // itself.
    QTest::mouseClick(list->Grid->viewport(), Qt::LeftButton, {}, tick.center());
    list->btn_Ok->click();
  });
  window->Action("act_ASS_DetailSysName")->trigger();
  EXPECT_EQ(gSecurity->CurrentSubSys, "TOVU_DAT05");
  EXPECT_EQ(window->StatusPanel(3)->text(), "fi've");
  EXPECT_EQ(frm_MAIN_SysNavigator->fclbl_Caption->text(), "fi've");
  EXPECT_TRUE(shell.dialogs.Messages().empty());
}

// 信息清除 and 系统环境 open their dialogs with the window as owner; a changed server name
// ends the program once the environment dialog has closed.
TEST_F(MainMenuTest, TheClearAndTheEnvironmentDialogsOpen) {
  LogIn("SA", kSaPassword);
  bool terminated = false;
  // Replaces the failing handler of LogIn, since the changed server name below is meant to end the
  // program.
  window->terminateApplication = [&] { terminated = true; };
  platform::WhenModalShown([this](QWidget* modal) {
    auto* purge = dynamic_cast<Tfrm_ASS_Info_Purge*>(modal);
    ASSERT_NE(purge, nullptr);
    EXPECT_EQ(purge->parentWidget(), window.get());
    EXPECT_EQ(purge->windowTitle(), Text("信息清除——选择信息集"));
    purge->btn_Exit->click();
  });
  window->Action("act_ASS_InfoPurge")->trigger();

  // The order matters because `terminated` is not reset between the passes: the unchanged dialog
  // must leave it false first, then the changed server name sets it.
  for (const bool otherServer : {false, true}) {
    SCOPED_TRACE(otherServer);
    platform::WhenModalShown([otherServer](QWidget* modal) {
      auto* environment = dynamic_cast<Tfrm_ASS_SysEnv*>(modal);
      ASSERT_NE(environment, nullptr);
      EXPECT_EQ(environment->windowTitle(), Text("系统环境"));
      if (otherServer) environment->edt_ServerName->setText("server2");
      environment->btn_OK->click();
    });
    window->Action("act_ASS_SysEnvironment")->trigger();
    EXPECT_EQ(terminated, otherServer);
  }
  // One message for both passes together, so closing with an unchanged server name, like the clear
  // dialog before it, showed none.
  ASSERT_EQ(shell.dialogs.Messages().size(), 1u);
  EXPECT_EQ(shell.dialogs.Messages()[0].text, Gbk("服务器地址已更改！请用户重新启动应用程序！"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The five actions of 导入导出 open their export dialogs with the window as owner.
TEST_F(MainMenuTest, TheExchangeActionsOpenTheirDialogs) {
  LogIn("SA", kSaPassword);
  // Each pair holds the action's name and the object name of the dialog it must open.
  const std::pair<const char*, const char*> actions[] = {
      {"act_ASS_SubmnuFixQuery", "frm_ASS_FixQueryImportAndExport"},
      {"act_ASS_SubmnuFixSheetOut", "frm_ASS_FixSheetOutImportAndExport"},
      {"act_ASS_SubmnuProofreadExpression", "frm_ASS_ProofreadExpressionImportAndExport"},
      {"act_ASS_SubmnuQueryOutFormat", "frm_ASS_QueryOutFormatImportAndExport"},
      {"act_ASS_SubmnuTJlist", "frm_ASS_TJListImportAndExport"}};
  for (const auto& [action, form] : actions) {
    SCOPED_TRACE(action);
    // Stays empty when no dialog comes up, so the comparison after the trigger fails in that case
    // too.
    std::string shown;
    platform::WhenModalShown([this, &shown](QWidget* modal) {
      auto* dialog = dynamic_cast<TemplateExchangeDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->parentWidget(), window.get());
      EXPECT_EQ(dialog->windowTitle(), Text(dialog->Kind().caption));
      shown = dialog->objectName().toStdString();
      dialog->btn_Exit->click();
    });
    // A disabled QAction ignores trigger(), and the registered handler would then wait for a
    // dialog that does not come.
    ASSERT_TRUE(window->Action(action)->isEnabled());
    window->Action(action)->trigger();
    EXPECT_EQ(shown, form);
  }
  EXPECT_TRUE(shell.dialogs.Messages().empty());
}

// 数据备份 and 数据恢复 open their dialogs with the window as owner; the exit's backup
// reminder runs the backup through the same action, and the backup lands on disk.
TEST_F(MainMenuTest, TheBackupAndRestoreDialogsOpenAlsoFromTheExitReminder) {
  LogIn("SA", kSaPassword);
  platform::WhenModalShown([this](QWidget* modal) {
    auto* restore = dynamic_cast<Tfrm_ASS_InfoRestore*>(modal);
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->parentWidget(), window.get());
    restore->btn_Cancel->click();
  });
  window->Action("act_ASS_Restore")->trigger();

  // Prepares the answers for one backup and starts nothing itself, so the menu action and the exit
  // reminder can both use it.
  const auto backUpAs = [this](const char* name) {
    platform::WhenModalShown([this, name](QWidget* modal) {
      auto* backup = dynamic_cast<Tfrm_ASS_InfoBackup*>(modal);
      ASSERT_NE(backup, nullptr);
      EXPECT_EQ(backup->parentWidget(), window.get());
      // The folder dialog opens inside the click on the backup dialog's OK button, so its handler
      // is registered just before that click.
      platform::WhenModalShown([name](QWidget* folderModal) {
        auto* folder = dynamic_cast<Tfrm_ASS_SetDateFolder*>(folderModal);
        ASSERT_NE(folder, nullptr);
        folder->edt_Folder->setText(name);
        folder->btn_Ok->click();
      });
      backup->btn_Ok->click();
    });
  };
  backUpAs("menu");
  window->Action("act_ASS_InfoBackup")->trigger();
  EXPECT_TRUE(std::filesystem::exists(shell.Linux("Backup/TOVU_DAT01/menu/TOVU_DAT.BAK")));

  // The two values make a backup due: a monthly hint with the last backup at date 0. The exit then
  // shows its reminder, which the queued Yes accepts.
  gGlobalVariant->BackupHint = "Month";
  gGlobalVariant->PriorBackupDate = 0;
  shell.dialogs.Clear();
  shell.dialogs.Answer(platform::MessageAnswer::Yes);
  backUpAs("reminder");
  window->Action("act_SystemExit")->trigger();
  // The folder name tells the two backups apart: "menu" came from the menu action and "reminder"
  // from the exit.
  EXPECT_TRUE(std::filesystem::exists(shell.Linux("Backup/TOVU_DAT01/reminder/TOVU_DAT.BAK")));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainMenuTest, AMusicFileThePlayerCannotPlayStaysSilent) {
  // A MIDI file without a decoder, a file that is no music at all, and a missing one.
  shell.temp.WriteText("inst/tune.mid", std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14));
  shell.temp.WriteText("inst/noise.wav", "not a sound");
  for (const char* file : {"tune.mid", "noise.wav", "missing.wav"}) {
    SCOPED_TRACE(file);
    // Written before each login so that the new window starts with this file; the assertion on
    // MusicSwitch proves that the setting was read.
    shell.temp.WriteText("inst/Tovu.ini", std::string("[PATH]\r\nMUSIC_SWITCH=1\r\nMUSIC_FILE=") + shell.exeDir + file +
                                              "\r\n");
    LogIn("SA", kSaPassword);
    ASSERT_TRUE(gGlobalVariant->MusicSwitch);
    QTest::qWait(200);  // the player's answer comes later
    EXPECT_TRUE(shell.dialogs.Questions().empty());
    // Ends this window before the next pass, because LogIn waits for a new navigator and builds
    // its own window.
    window.reset();
  }
}

TEST_F(MainMenuTest, ThePhotoTidyRefusesAnotherUserAndCountsRowsForSa) {
  AddClerk(shell);
  LogIn("CLERK", kClerkPassword);
  window->Action("N29")->trigger();
  EXPECT_EQ(shell.dialogs.Messages().back().text, Gbk("只有用SA登录，才有权限执行本功能"));
  gDatConnection->Execute("CREATE TABLE A01 (A0000 VARCHAR(20), A0199 Image)");
  gDatConnection->Execute("INSERT INTO A01 (A0000) VALUES ('1')");
  gDatConnection->Execute("INSERT INTO A01 (A0000) VALUES ('2')");
  // Gives the installation a photo item, field A0199 of table A01; without one the action answers
  // that there is nothing to tidy, as the PhotoTidy row above shows.
  gGlobalVariant->SpecialFields[6] = CSpecialField{"A0199", "A01"};
  // The right is judged by the current LoginName, so changing it is enough and no second login is
  // needed.
  gSecurity->LoginName = "SA";
  shell.dialogs.Clear();
  window->Action("N29")->trigger();
  // Two rows were inserted into A01, so the panel shows 2, although neither row was given a photo.
  EXPECT_EQ(window->StatusPanel(4)->text(), "2");
  ASSERT_EQ(shell.dialogs.Messages().size(), 1u);
  EXPECT_EQ(shell.dialogs.Messages()[0].text, Gbk("照片整理完成"));
}

TEST_F(MainMenuTest, NavigatorPanelsShowTheirPagesAndTheExitPanelAsks) {
  LogIn("SA", kSaPassword);
  auto panel = [&](const char* name) { return navigator->findChild<NavigatorLabelWidget*>(name); };
  for (const NavigatorPanel& item : NavigatorPanels()) {
    // Panels with a tag above 8 are passed over. For the others the tag is the page number: tag 3
    // must bring up Notebook_Page3.
    if (item.tag > 8) continue;
    Click(panel(item.name));
    EXPECT_EQ(navigator->CurrentPage(), item.tag) << item.name;
    EXPECT_EQ(navigator->Notebook_Navigator->currentWidget()->objectName(),
              QString("Notebook_Page%1").arg(item.tag));
    EXPECT_TRUE(panel(item.name)->styleSheet().contains("white")) << item.name;
  }
  // Sets a known page first, so that the refused exit can be shown to leave both the page and the
  // highlighted panel as they were.
  navigator->Panel_NavigatorClick(5);
  shell.dialogs.Answer(platform::MessageAnswer::No);
  Click(panel("Panel14"));
  EXPECT_EQ(shell.dialogs.Messages().size(), 1u);
  EXPECT_EQ(navigator->CurrentPage(), 5);
  EXPECT_TRUE(panel("Panel10")->styleSheet().contains("white"));
  EXPECT_FALSE(panel("Panel14")->styleSheet().contains("white"));
  EXPECT_TRUE(window->isVisible());
  // A label executes its action of the main window; the module's failure reaches the
  // application's error report.
  shell.dialogs.Clear();
  navigator->Panel_NavigatorClick(4);
  // The click comes through an event, so the failure lands in the application's report; a directly
  // triggered action hands its exception to the caller, as Raised relies on.
  Click(Label("fcLabel17"));
  ASSERT_EQ(shell.dialogs.ErrorReports().size(), 1u);
  EXPECT_EQ(shell.dialogs.ErrorReports()[0], Gbk("创建子模块窗体失败! 错误:装载文件TOVU_Query.dll失败!"));
}

}  // namespace
}  // namespace shell
