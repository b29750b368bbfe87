/*
 * Starts the tool for a given build and gives back its exit status. RunToolProgram passes its body
 * to RunToolWithHandover, which calls it with the program folder; the body sets up the Qt
 * application, the version, the dialogs and the title, in that order, and then
 * RunCoverRegisterTool loads the window and runs the event loop.
 */
#include "tools/cover_register/forms/RunCoverRegisterTool.h"

#include <QApplication>

#include <exception>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/SuiteApplication.h"
#include "platform/qt/TermSignal.h"
#include "platform/text/Gbk.h"
#include "tools/common/ToolProgram.h"
#include "tools/cover_register/forms/Tfrm_Main.h"

namespace tools::cover_register {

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
    // Loading comes before the window is shown, so when it fails the error box appears without the
    // window and the event loop is not started.
    window.LoadAll();
  } catch (const std::exception& error) {
    platform::Dialogs().MessageBox(platform::ErrorReportText(error), "", platform::MessageButtons::Ok,
                                   platform::MessageIcon::Error);
    return 1;
  }
  // SIGTERM closes the window as 退出 does (the cover is saved, the registers checked).
  platform::OnTerminationRequest(window, [&window] { window.close(); });
  platform::SuiteApplication::EndWhenClosed(window);
  window.showMaximized();
  return QApplication::exec();
}

int RunToolProgram(int argc, char** argv, const ToolBuild& build, platform::DialogService* dialogs) {
  return RunToolWithHandover(argc, argv, [&](const std::string& exeDir) {
    // Constructed first and so destroyed last: the dialogs and the window need a living Qt
    // application.
    platform::SuiteApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromStdString(build.version));
    platform::QtDialogService desktopDialogs;
    platform::DialogService& asking = dialogs ? *dialogs : desktopDialogs;
    platform::ScopedDialogService use(asking);
    // An empty title takes the application's name, which toStdString yields in UTF-8, hence the
    // conversion to GBK.
    const std::string title = build.title.empty() ? platform::Utf8ToGbk(QCoreApplication::applicationName().toStdString())
                                                  : build.title;
    asking.SetApplicationTitle(title);
    return RunCoverRegisterTool(build, exeDir);
  });
}

}  // namespace tools::cover_register
