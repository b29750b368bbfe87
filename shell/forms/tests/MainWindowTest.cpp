// The main window's start and end offscreen: the objects it makes, the login from its
// first timer tick, and the order in which closing deletes the objects.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"
#include "shell/Udm.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/forms/Ufrm_main.h"
#include "shell/forms/Ufrm_sec_login.h"
#include "shell/modules/Ut_modulemgr.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using testing::InstalledShell;
using testing::kSaPassword;

// Checks how the main window starts and ends: the global objects and connection pointers it sets
// up, the login's two outcomes, and the order of deletion on closing. Open builds the window and
// records the program's end in `terminated`; WhenLoginShown must be called before RunLogin, which
// turns the event loop in which the dialog appears. The tests about closing stop the login timer
// instead. The window is a local of each test, so it is gone before the fixture clears dm.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() { dm = &data; }
  ~MainWindowTest() override { dm = nullptr; }

  // The window as the start makes it; the program's end is recorded, not done.
  std::unique_ptr<Tfrm_Main> Open() {
    auto window = std::make_unique<Tfrm_Main>(shell.exeDir + "Tovu2015");
    window->terminateApplication = [this] { terminated = true; };
    return window;
  }
  // Answers the login dialog once it shows: `act` types or cancels.
  void WhenLoginShown(std::function<void(Tfrm_SEC_Login&)> act) {
    // `act` is copied into the handler, since the dialog appears after this method has returned.
    platform::WhenModalShown([act](QWidget* modal) {
      auto* login = dynamic_cast<Tfrm_SEC_Login*>(modal);
      ASSERT_NE(login, nullptr);
      act(*login);
    });
  }
  // Turns the event loop until the login is over (a bounded number of turns).
  void RunLogin(Tfrm_Main& window) {
    // Stops on either outcome: LoggedIn for a successful login, `terminated` for a cancelled one.
    for (int turn = 0; turn < 500 && !window.LoggedIn() && !terminated; ++turn) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }

  InstalledShell shell;
  Tdm data;
  bool terminated = false;
};

TEST_F(MainWindowTest, CreationMakesTheObjectsAndSetsThePointers) {
  auto window = Open();
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Tovusys    WinTovu2015"));
  EXPECT_EQ(frm_Main, window.get());
  ASSERT_NE(gGlobalVariant, nullptr);
  ASSERT_NE(gSecurity, nullptr);
  EXPECT_EQ(gGlobalVariant->ExePath, shell.exeDir);
  EXPECT_EQ(gLogQuery, gGlobalVariant->LogQuery);
  // The pointer names and the connection names do not pair up: gSysConnection uses Connect_DAT,
  // gDzConnection uses Connect_SYS and gDatConnection uses Connect_DZ. The rest of the program
  // goes through the pointers, so this pairing must hold.
  EXPECT_EQ(gSysConnection, &data.Connect_DAT);
  EXPECT_EQ(gDzConnection, &data.Connect_SYS);
  EXPECT_EQ(gDatConnection, &data.Connect_DZ);
  EXPECT_EQ(gTemplateConnection, &data.Connect_TEMPLATE);
  EXPECT_NE(gModuleForm, nullptr);
  EXPECT_TRUE(window->timerShowPwdForm->isActive());
  EXPECT_TRUE(window->timerShowPwdForm->isSingleShot());
  // The timer is single-shot and running from the creation on, so the login is asked for once, 50
  // ms after the event loop gets going.
  EXPECT_EQ(window->timerShowPwdForm->interval(), 50);
  EXPECT_TRUE(window->StatusPanel(0)->text().isEmpty());
  for (int i = 0; i < 6; ++i) EXPECT_NE(window->StatusPanel(i), nullptr);
}

TEST_F(MainWindowTest, SaReachesTheMainWindow) {
  auto window = Open();
  WhenLoginShown([](Tfrm_SEC_Login& login) {
    EXPECT_EQ(login.parentWidget(), frm_Main);
    QTest::keyClicks(login.edt_UserPwd, QString::fromStdString(kSaPassword));
    login.btnOK->click();
  });
  window->show();
  RunLogin(*window);
  EXPECT_TRUE(window->LoggedIn());
  EXPECT_FALSE(terminated);
  EXPECT_EQ(window->StatusPanel(1)->text(), QString::fromUtf8("用户：SA"));
  EXPECT_TRUE(window->StatusPanel(0)->text().isEmpty());
  // Connect_DZ is the connection behind gDatConnection, so an open one means that the login also
  // opened the subsystem's data.
  EXPECT_TRUE(data.Connect_DZ.Connected());
  EXPECT_TRUE(shell.dialogs.Questions().empty());
}

TEST_F(MainWindowTest, CancelledLoginEndsTheProgram) {
  auto window = Open();
  WhenLoginShown([](Tfrm_SEC_Login& login) { login.btnCancel->click(); });
  window->show();
  RunLogin(*window);
  EXPECT_TRUE(terminated);
  EXPECT_FALSE(window->LoggedIn());
  // Connect_DAT is the one behind gSysConnection; a cancelled login must not leave it open.
  EXPECT_FALSE(data.Connect_DAT.Connected());
}

TEST_F(MainWindowTest, ClosingDeletesTheGlobalVariantBeforeTheSecurityObject) {
  auto window = Open();
  // Without the stop the login dialog could come up and take part in the closing.
  window->timerShowPwdForm->stop();
  std::vector<std::string> deleted;
  window->deleted = [&](const char* what) { deleted.push_back(what); };
  window->show();
  window->close();
  EXPECT_EQ(deleted, (std::vector<std::string>{"CGlobalVariant", "CSecurity", "TModuleForm"}));
  EXPECT_EQ(gGlobalVariant, nullptr);
  EXPECT_EQ(gSecurity, nullptr);
  // close() has already deleted the objects; the destructor must see that and report nothing more,
  // so the count stays at three.
  window.reset();  // nothing is deleted twice
  EXPECT_EQ(deleted.size(), 3u);
  EXPECT_EQ(gModuleForm, nullptr);
}

TEST_F(MainWindowTest, TheModuleLibrariesAreFreedAfterTheSecurityObject) {
  // The module library has to lie in the installation before OpenModuleForm looks for it.
  std::filesystem::copy_file(TEST_MODULE_COMPLETE, shell.root + "/TOVU_Query.so");
  const std::string logFile = shell.temp.Linux("modules.log");
  ::setenv("TOVU_TEST_MODULE_LOG", logFile.c_str(), 1);
  auto window = Open();
  window->timerShowPwdForm->stop();
  // The window's deletions go into the same file that the module writes to, so one text shows how
  // both sequences interleave.
  window->deleted = [&](const char* what) {
    shell.temp.WriteText("modules.log", shell.temp.ReadText("modules.log") + "deleted " + what + "\n");
  };
  // Loads the library, since an unload can be observed only for a module that was opened.
  gModuleForm->OpenModuleForm("10301", 103, 103);
  window->close();
  ::unsetenv("TOVU_TEST_MODULE_LOG");
  const std::string log = shell.temp.ReadText("modules.log");
  // The adjoining lines fix the order: the library is unloaded after CSecurity is gone and before
  // TModuleForm is reported as deleted.
  EXPECT_NE(log.find("NewClientForm TOVU_Query.so 10301 103\ndeleted CGlobalVariant\ndeleted CSecurity\n"
                     "unload TOVU_Query.so\ndeleted TModuleForm\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace shell
