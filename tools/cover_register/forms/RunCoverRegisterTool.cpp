#include "tools/cover_register/forms/RunCoverRegisterTool.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include <exception>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "platform/DialogService.h"
#include "platform/Gbk.h"
#include "platform/InstanceLock.h"
#include "platform/WinPath.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/SuiteApplication.h"
#include "tools/common/CWindowOperator.h"
#include "tools/cover_register/forms/Tfrm_Main.h"

namespace tools {

namespace {

int termPipe[2] = {-1, -1};

void OnTerm(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(termPipe[1], &byte, 1);
}

// SIGTERM closes the window as 退出 does (the cover is saved, the registers checked).
void CloseOnTerm(QWidget& window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, termPipe) != 0) return;
  auto* notifier = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char byte;
    [[maybe_unused]] ssize_t got = ::read(termPipe[0], &byte, 1);
    window.close();
  });
  struct sigaction action = {};
  action.sa_handler = OnTerm;
  ::sigaction(SIGTERM, &action, nullptr);
  // A SIGTERM that a starter held back until the window was there arrives now.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::sigprocmask(SIG_UNBLOCK, &term, nullptr);
}

}  // namespace

const ToolBuild& BrelonBuild() {
  static const ToolBuild build{platform::Gbk("封面管理"), 93, "", "1.0.4.1"};
  return build;
}

const ToolBuild& TarnelBuild() {
  static const ToolBuild build{platform::Gbk("登记表管理"), 97, "Tarnel", "1.0.1.1"};
  return build;
}

int RunCoverRegisterTool(const ToolBuild& build, const std::string& exeDir) {
  Tfrm_Main window(build.workMode, exeDir, build.valueWidth);
  try {
    window.LoadAll();
  } catch (const std::exception& error) {
    platform::Dialogs().MessageBox(error.what(), "", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return 1;
  }
  CloseOnTerm(window);
  window.showMaximized();
  return QApplication::exec();
}

int RunToolProgram(int argc, char** argv, const ToolBuild& build, platform::DialogService* dialogs) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8ToGbk(argv[i]));
  const StatisticsProgramHandover handover(arguments);
  // The statistics program is asked to close before anything of this one starts.
  handover.AtStart();
  const std::string exeDir =
      platform::ExtractFilePath(platform::LinuxPathToWin(platform::InstanceLock::ExecutablePath()));
  int status = 0;
  {
    // The consistency check reads the statistics program's tables through the engine.
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
    korvel::InitializeKORVELTb();
    struct EngineEnd {
      ~EngineEnd() { korvel::FinalizeKORVELTb(); }
    } engineEnd;
    platform::SuiteApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromStdString(build.version));
    platform::QtDialogService desktopDialogs;
    platform::DialogService& asking = dialogs ? *dialogs : desktopDialogs;
    platform::ScopedDialogService use(asking);
    const std::string title = build.title.empty() ? platform::Utf8ToGbk(QCoreApplication::applicationName().toStdString())
                                                  : build.title;
    asking.SetApplicationTitle(title);
    status = RunCoverRegisterTool(build, exeDir);
  }
  handover.AtEnd(exeDir);
  return status;
}

}  // namespace tools
