#include "stats/forms/RunWinzur20.h"

#include <QApplication>

#include <exception>
#include <memory>

#include "engine/sql/TKORVELTable.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/system/InstanceLock.h"
#include "platform/files/WinPath.h"
#include "stats/BackupRestore.h"
#include "stats/forms/StatsForms.h"
#include "stats/InstallationSettings.h"
#include "stats/forms/Tlogin.h"
#include "stats/forms/Tmain.h"

namespace stats {

int RunWinzur20() {
  static const std::string kRunning = platform::Gbk("\r\n  程 序 已 经 执 行，请 按 任 意 键 退 出 ! \r\n");
  static const std::string kCaption = platform::Gbk("系 统 提 示");
  const std::string executable = platform::InstanceLock::ExecutablePath();
  const platform::InstanceLock instance(executable);
  if (!instance.Held()) {
    platform::Dialogs().MessageBox(kRunning, kCaption, platform::MessageButtons::Ok);
    return 0;
  }
  const std::string exeDir = platform::ExtractFilePath(platform::LinuxPathToWin(executable));
  // A restore or backup the last run was stopped in is finished or undone before
  // anything reads the files it replaces (the user table, the settings).
  RecoverBackupRestore(exeDir);
  try {
    ApplyDriveSettings(exeDir);
  } catch (const std::exception& error) {
    platform::Dialogs().ReportError(error.what());
    return 1;
  }

  auto login = std::make_unique<Tlogin>(exeDir);
  login->showFullScreen();
  // The user table did not open: the error was reported, no login happens.
  if (!login->pasdbf->Active() && login->waiting()) return 1;
  while (login->waiting()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);

  QApplication::setApplicationName("Lomsys");
  platform::Dialogs().SetApplicationTitle("Lomsys");
  std::unique_ptr<StatsForms> forms;
  try {
    forms = std::make_unique<StatsForms>(exeDir, login->level());
  } catch (const std::exception& error) {
    platform::Dialogs().ReportError(error.what());
    return 1;
  }
  login.reset();
  forms->main().show();
  return QApplication::exec();
}

}  // namespace stats
