/*
 * Opens the help file if it exists as a plain file; otherwise shows a message and returns false.
 */
#include "shell/OnlineHelp.h"

#include "platform/DialogService.h"
#include "platform/Gbk.h"
#include "platform/ProgramStart.h"
#include "platform/WinFile.h"

namespace shell {

namespace {

constexpr int32_t kDirectoryAttribute = 0x10;

bool IsFile(const std::string& winPath) {
  // -1 means the attributes could not be read and has to be tested first: as a bit pattern it has
  // the directory bit set as well.
  const int32_t attributes = platform::WinGetFileAttributes(winPath);
  return attributes != -1 && (attributes & kDirectoryAttribute) == 0;
}

}  // namespace

bool OpenOnlineHelp(const std::string& exePath) {
  const std::string file = exePath + "HELP.CHM";
  if (IsFile(file)) return platform::OpenDocument(file);
  platform::Dialogs().MessageBox(platform::Gbk("找不到联机帮助文件HELP.CHM！"), platform::Gbk("确认"),
                                 platform::MessageButtons::Ok);
  return false;
}

}  // namespace shell
