#include "tools/compare/forms/RunDuvex.h"

#include <QApplication>

#include <string>
#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "platform/DialogService.h"
#include "platform/Gbk.h"
#include "platform/InstanceLock.h"
#include "platform/WinPath.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/SuiteApplication.h"
#include "platform/qt/TermSignal.h"
#include "tools/common/CWindowOperator.h"
#include "tools/compare/forms/Tfrm_ResultMDIForm.h"

namespace tools::compare {

int RunDuvex(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8ToGbk(argv[i]));
  const StatisticsProgramHandover handover(arguments);
  // The statistics program is asked to close before anything of this one starts.
  handover.AtStart();
  const std::string exeDir =
      platform::ExtractFilePath(platform::LinuxPathToWin(platform::InstanceLock::ExecutablePath()));
  int status = 0;
  {
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
    korvel::InitializeKORVELTb();
    struct EngineEnd {
      ~EngineEnd() { korvel::FinalizeKORVELTb(); }
    } engineEnd;
    platform::SuiteApplication application(argc, argv);
    QCoreApplication::setApplicationName("Duvex");
    platform::QtDialogService dialogs;
    platform::ScopedDialogService use(dialogs);
    dialogs.SetApplicationTitle("Duvex");
    Tfrm_ResultMDIForm window(exeDir);
    // SIGTERM ends the program as closing its windows does; the hand-over still runs.
    platform::OnTerminationRequest(window, [] { QApplication::exit(0); });
    status = QApplication::exec();
  }
  handover.AtEnd(exeDir);
  return status;
}

}  // namespace tools::compare
