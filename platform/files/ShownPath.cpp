/*
 * Turns an inner path into its Linux path first and derives both shown forms from that, preferring
 * the drive form when there is one.
 */
#include "platform/files/ShownPath.h"

#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

struct ShownForms {
  std::string onDrive;  // "A:\x" where a drive setting maps the folder, else ""
  std::string linux;    // the Linux path, GBK
};

ShownForms FormsOf(std::string_view winPath) {
  const std::string linux = WinPathToLinux(winPath);
  return {LinuxPathToSetDriveWin(linux), Utf8ToGbk(linux)};
}

}  // namespace

std::string ShownPath(std::string_view winPath) {
  if (winPath.empty()) return {};
  ShownForms forms = FormsOf(winPath);
  return forms.onDrive.empty() ? forms.linux : forms.onDrive;
}

std::string ShownPathWithFolder(std::string_view winPath) {
  if (winPath.empty()) return {};
  // Converted once, on the first call with a path, because the pieces joined below must all be
  // GBK.
  static const std::string kOpen = Gbk("（"), kClose = Gbk("）");
  ShownForms forms = FormsOf(winPath);
  return forms.onDrive.empty() ? forms.linux : forms.onDrive + kOpen + forms.linux + kClose;
}

}  // namespace platform
