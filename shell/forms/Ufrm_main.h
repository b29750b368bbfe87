#pragma once
// Tfrm_Main: the main window of the information-management program, as far as the
// start and the end of a run need it. Its creation makes the global-variant object and
// the security object and sets the program-wide pointers; a single 50 ms tick after
// the window shows runs the login. A cancelled or failed login ends the program.
// It makes the module manager last. Closing the window deletes the global-variant object,
// then the security object, then the module manager, which frees the module libraries.
// After the login the window enables its actions by the group's menu rights and opens
// the navigator. Its menu offers the module functions, the maintenance dialogs, the
// photo tidy, help, the about box and the exit with its backup reminder.

#include <QMainWindow>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenuBar;
class QStatusBar;
class QTimer;

namespace shell {

class CGlobalVariant;
class CSecurity;
class TModuleForm;
class Tfrm_MediaPlay;
class Tfrm_MAIN_SysNavigator;
struct MainMenuRow;

class Tfrm_Main : public QMainWindow {
 public:
  // The program's objects are made from `exeFile` (Windows form); empty: the running
  // executable.
  explicit Tfrm_Main(std::string exeFile = {}, QWidget* parent = nullptr);
  ~Tfrm_Main() override;

  QLabel* StatusPanel(int index) const { return statusPanels_.at(index); }

  QMdiArea* ClientArea = nullptr;
  QStatusBar* StatusBar = nullptr;
  QTimer* timerShowPwdForm = nullptr;
  QTimer* timerClock = nullptr;
  QAction* act_NewGV = nullptr;
  QAction* act_NewSecurity = nullptr;
  QAction* act_LoginIn = nullptr;
  QMenuBar* Main_Menu2 = nullptr;
  QMdiSubWindow* NavigatorWindow = nullptr;

  // The action (or the photo tidy's menu item) of that name; null for an unknown name.
  QAction* Action(const std::string& name) const;

  // The login's outcome: true after a login, false when the program is to end.
  bool LoggedIn() const { return loggedIn_; }

  // Ends the program after a cancelled login; tests replace it.
  std::function<void()> terminateApplication;
  // Told the name of each object the window deletes, in order; tests set it.
  std::function<void(const char* what)> deleted;

  void timerShowPwdFormTimer();
  void act_NewGVExecute();
  void act_NewSecurityExecute();
  void act_LoginInExecute();

  // Enables each action by the group's menu rights; SA keeps every action.
  void ApplyMenuRights();
  // Status panel 3 := the current subsystem's name.
  void RefreshSubSysCaption();
  // The backup reminder, then the question whether to end the program.
  void act_SystemExitExecute();
  void act_AboutExecute();
  void act_HLP_HelpExecute();
  // The subsystem list, modal over this window; a switch shows the new subsystem's name
  // here and in the navigator.
  void act_ASS_DetailSysNameExecute();
  // The photo tidy (SA only); the record number of each row in status panel 4.
  void N29Click();
  // The maintenance dialogs, each made with the window as owner, shown modally and
  // deleted. A change of server name in the system environment ends the program.
  void act_ASS_InfoPurgeExecute();
  void act_ASS_InfoBackupExecute();
  void act_ASS_RestoreExecute();
  void act_ASS_SysEnvironmentExecute();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormClose();
  void BuildStatusBar();
  void UpdateClock();
  void BuildMenu();
  void Execute(const MainMenuRow& row);
  void OpenMaintenanceDialog(const MainMenuRow& row);
  void OpenNavigator();

  std::string exeFile_;
  std::array<QLabel*, 6> statusPanels_{};
  CGlobalVariant* globalVariant_ = nullptr;
  CSecurity* security_ = nullptr;
  TModuleForm* moduleForm_ = nullptr;
  std::unique_ptr<Tfrm_MediaPlay> music_;
  std::map<std::string, QAction*> actions_;
  bool loggedIn_ = false;
};

// The one main window while it exists.
extern Tfrm_Main* frm_Main;

}  // namespace shell
