/*
 * Runs the program from the instance lock to the exit code. A second instance shows a message and
 * returns 0; a settings file that cannot be cleared is reported and gives 1; otherwise the result
 * of the event loop is returned. The lock is a local of the function, so it is held until
 * everything else has been destroyed.
 */
#include "shell/forms/RunTovu2015.h"

#include <QApplication>

#include <exception>
#include <memory>
#include <string>

#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/qt/SuiteApplication.h"
#include "platform/settings/IniFile.h"
#include "platform/system/InstanceLock.h"
#include "platform/text/Gbk.h"
#include "shell/Udm.h"
#include "shell/forms/Ufrm_main.h"

namespace shell {
namespace {

// ZUR_PATH, Qarlo_PATH, DB_PATH and RMB_PATH of section PATH go; a missing file stays
// missing. A file that cannot be read or written is an error: the folders it names
// would otherwise be used.
void ClearFolderKeys(const std::string& exeDir) {
  static const std::string kUnusable = platform::Gbk("设置文件未能保存：");
  platform::IniFile ini(exeDir + "TOVU.INI");
  if (!ini.Load()) throw std::runtime_error(kUnusable + platform::ShownPath(ini.Path()));
  for (const char* key : {"ZUR_PATH", "Qarlo_PATH", "DB_PATH", "RMB_PATH"}) ini.DeleteKey("PATH", key);
  // Without a change nothing is written.
  if (ini.Modified() && !ini.Save()) throw std::runtime_error(kUnusable + platform::ShownPath(ini.Path()));
}

}  // namespace

int RunTovu2015() {
  static const std::string kRunning = platform::Gbk("程序已经运行！");
  static const std::string kCaption = platform::Gbk("确认");
  const platform::InstanceLock instance("hkOneCopy");
  if (!instance.Held()) {
    platform::Dialogs().MessageBox(kRunning, kCaption, platform::MessageButtons::Ok);
    return 0;
  }
  const std::string exeDir =
      platform::ExtractFilePath(platform::LinuxPathToWin(platform::InstanceLock::ExecutablePath()));
  QApplication::setApplicationName("Tovusys");
  platform::Dialogs().SetApplicationTitle("Tovusys");
  try {
    // Comes before the data module is made, so that the old folder keys are already gone by then.
    ClearFolderKeys(exeDir);
  } catch (const std::exception& error) {
    platform::Dialogs().ReportError(error.what());
    return 1;
  }
  Tdm data;
  // Must be set before Tfrm_Main is constructed, as its constructor takes the connections from dm.
  dm = &data;
  int status = 0;
  {
    // The inner block destroys the window while dm and the data module still exist.
    Tfrm_Main main;
    platform::SuiteApplication::EndWhenClosed(main);
    main.showMaximized();
    status = QApplication::exec();
  }
  dm = nullptr;
  return status;
}

}  // namespace shell
