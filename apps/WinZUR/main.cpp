// WinZUR: the launcher of the statistics program; starts it from its own folder and
// ends.

#include "platform/Gbk.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramStart.h"
#include "platform/WinPath.h"

int main() {
  const std::string exeDir =
      platform::ExtractFilePath(platform::LinuxPathToWin(platform::InstanceLock::ExecutablePath()));
  return platform::StartProgram(exeDir + platform::Gbk("Winzur20(用户名ccc,密码846).exe"), {}) ? 0 : 1;
}
