// The information-management program as the process tests run it, with the headless
// dialog service (its questions go to standard error) and lines on standard output
// that tell the test where the program is:
//   Tovu2015Child start [NAME PASSWORD]...
// runs the program; prints "login" once the login dialog shows, then tries the pairs
// one after another. After a login it prints "user TEXT" (status panel 1) and
// "dbpath FOLDER" (the data folder in use) and closes the main window.
//   Tovu2015Child module CODE NUMBER NAME PASSWORD
// logs in as above, then runs an action of the main window that opens the function
// CODE of module NUMBER, prints "opened" and closes the main window; a failure goes to
// the application's error report, as an action's failure does.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/QtText.h"
#include "platform/qt/SuiteApplication.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/forms/RunTovu2015.h"
#include "shell/forms/Ufrm_main.h"
#include "shell/forms/Ufrm_sec_login.h"
#include "shell/modules/Ut_modulemgr.h"

namespace {

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Calls `act` on every turn of the event loop until it returns true.
void Watch(std::function<bool()> act) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
    if (act()) timer->stop();
  });
  timer->start(5);
}

// An action of the main window that opens the module function, then the window's close.
void OpenModuleThenClose(const std::string& code, int number) {
  auto* action = new QAction(shell::frm_Main);
  QObject::connect(action, &QAction::triggered, [code, number] {
    shell::gModuleForm->OpenModuleForm(code, number, number);
    Say("opened");
  });
  QTimer::singleShot(0, action, &QAction::trigger);
  QTimer::singleShot(0, shell::frm_Main, &QWidget::close);
}

int Start(std::vector<std::string> pairs, std::function<void()> afterLogin = {}) {
  bool shown = false;
  size_t next = 0;
  Watch([pairs, shown, next, afterLogin]() mutable {
    auto* login = dynamic_cast<shell::Tfrm_SEC_Login*>(QApplication::activeModalWidget());
    if (login != nullptr) {
      if (!shown) Say("login");
      shown = true;
      if (next + 1 < pairs.size()) {
        login->edt_User->setEditText(QString::fromStdString(pairs[next]));
        login->edt_UserPwd->setText(QString::fromStdString(pairs[next + 1]));
        next += 2;
        login->btnOK->click();
      }
      return false;
    }
    if (shell::frm_Main != nullptr && shell::frm_Main->LoggedIn()) {
      Say("user " + shell::frm_Main->StatusPanel(1)->text().toStdString());
      Say("dbpath " + platform::GbkToUtf8(shell::gGlobalVariant->DbPath));
      if (afterLogin) {
        afterLogin();
      } else {
        shell::frm_Main->close();
      }
      return true;
    }
    return false;
  });
  return shell::RunTovu2015();
}

}  // namespace

int main(int argc, char** argv) {
  platform::SuiteApplication application(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "start") return Start(std::vector<std::string>(argv + 2, argv + argc));
  if (mode == "module" && argc >= 4) {
    const std::string code = argv[2];
    const int number = std::atoi(argv[3]);
    return Start(std::vector<std::string>(argv + 4, argv + argc), [code, number] { OpenModuleThenClose(code, number); });
  }
  return 2;
}
