// WinZUR: the launcher of the statistics program; starts it from its own folder and
// ends.

#include "platform/files/WinPath.h"
#include "platform/system/InstanceLock.h"
#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"

int main() {
  const std::string exeDir =
      platform::ExtractFilePath(platform::LinuxPathToWin(platform::InstanceLock::ExecutablePath()));
  return platform::StartProgram(exeDir + platform::Gbk("Winzur20(用户名ccc,密码846).exe"), {}) ? 0 : 1;
}
