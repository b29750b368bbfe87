/*
 * Starts the comparison tool's main window and event loop inside the hand-over wrapper, which
 * supplies the program folder and takes the loop's exit status.
 */
#include "tools/compare/forms/RunDuvex.h"

#include <QApplication>

#include <string>

#include "platform/dialogs/DialogService.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/SuiteApplication.h"
#include "platform/qt/TermSignal.h"
#include "tools/common/ToolProgram.h"
#include "tools/compare/forms/Tfrm_ResultMDIForm.h"

namespace tools::compare {

int RunDuvex(int argc, char** argv) {
  return RunToolWithHandover(argc, argv, [&](const std::string& exeDir) {
    // The application comes first because the window needs it. Locals are destroyed in reverse
    // order, so the window goes before the dialog service and the application.
    platform::SuiteApplication application(argc, argv);
    QCoreApplication::setApplicationName("Duvex");
    platform::QtDialogService dialogs;
    platform::ScopedDialogService use(dialogs);
    dialogs.SetApplicationTitle("Duvex");
    Tfrm_ResultMDIForm window(exeDir);
    // SIGTERM ends the program as closing its windows does; the hand-over still runs.
    platform::OnTerminationRequest(window, [] { QApplication::exit(0); });
    return QApplication::exec();
  });
}

}  // namespace tools::compare
