/*
 * Opens the help file in two stages: it checks that HELP.CHM exists as a file, then passes it to
 * the desktop. Each stage has its own message, so the user can tell a missing file from a missing
 * program.
 */
#include "shell/mainwindow/OnlineHelp.h"

#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/WinFile.h"
#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"

namespace shell {

namespace {

// The directory bit of the Windows file attributes.
constexpr int32_t kDirectoryAttribute = 0x10;

bool IsFile(const std::string& winPath) {
  const int32_t attributes = platform::WinGetFileAttributes(winPath);
  return attributes != -1 && (attributes & kDirectoryAttribute) == 0;
}

}  // namespace

bool OpenOnlineHelp(const std::string& exePath) {
  // The name is simply appended: without the trailing backslash, "C:\App" would give
  // "C:\AppHELP.CHM".
  const std::string file = exePath + "HELP.CHM";
  if (IsFile(file)) {
    // The desktop's opener starts also when no program takes the file: then the user
    // is told, with the file's place.
    if (platform::HasDocumentProgram(platform::kHelpMediaType) && platform::OpenDocument(file)) return true;
    platform::Dialogs().MessageBox(platform::Gbk("本机没有能打开联机帮助文件“") + platform::ShownPath(file) +
                                       platform::Gbk("”的程序，联机帮助无法显示。"),
                                   platform::Gbk("确认"), platform::MessageButtons::Ok);
    return false;
  }
  platform::Dialogs().MessageBox(platform::Gbk("找不到联机帮助文件HELP.CHM！"), platform::Gbk("确认"),
                                 platform::MessageButtons::Ok);
  return false;
}

}  // namespace shell
