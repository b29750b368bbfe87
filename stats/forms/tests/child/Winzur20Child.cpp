// The statistics program as the process tests run it, with the headless dialog
// service (its questions go to standard error) and lines on standard output that tell
// the test where the program is:
//   Winzur20Child start          runs the program; prints "login" once the login shows
//   Winzur20Child main ANSWER... the main window of an administrator, past the login,
//                                with a row posted to the common units (编号 1); prints
//                                "ready", then for each exit confirmation "asked TEXT"
//                                and answers it with the next ANSWER (ok or cancel)

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "platform/dataset/TField.h"
#include "platform/files/WinPath.h"
#include "platform/qt/SuiteApplication.h"
#include "platform/system/InstanceLock.h"
#include "platform/text/Gbk.h"
#include "stats/forms/RunWinzur20.h"
#include "stats/forms/StatsForms.h"
#include "stats/forms/TQuit.h"
#include "stats/forms/Tmain.h"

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

int Start() {
  Watch([] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "Tlogin" && widget->isVisible()) {
        Say("login");
        return true;
      }
    }
    return false;
  });
  return stats::RunWinzur20();
}

int Main(std::vector<std::string> answers) {
  const std::string exeDir =
      platform::ExtractFilePath(platform::LinuxPathToWin(platform::InstanceLock::ExecutablePath()));
  stats::StatsForms forms(exeDir, 3);
  forms.main().show();
  korvel::TKORVELTable& units = forms.main().Data().alldw;
  units.Open();
  units.Append();
  units.FieldByName(platform::Gbk("编号"))->SetAsInteger(1);
  units.FieldByName(platform::Gbk("单位"))->SetAsString(platform::Gbk("已过账"));
  units.Post();
  size_t next = 0;
  Watch([&forms, answers, next]() mutable {
    stats::TQuit& quit = forms.quit();
    if (!quit.isVisible() || next >= answers.size()) return false;
    Say("asked " + quit.Label1->text().toStdString());
    (answers[next++] == "ok" ? quit.button1 : quit.button2)->click();
    return false;
  });
  Say("ready");
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  korvel::SetEngineRelease(korvel::EngineRelease::R324);
  korvel::InitializeKORVELTb();
  int status = 2;
  {
    platform::SuiteApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "start") status = Start();
    if (mode == "main") status = Main(std::vector<std::string>(argv + 2, argv + argc));
  }
  korvel::FinalizeKORVELTb();
  return status;
}
