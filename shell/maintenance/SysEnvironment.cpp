#include "shell/maintenance/SysEnvironment.h"

#include "platform/DialogService.h"
#include "platform/Gbk.h"
#include "platform/ProgramStart.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"
#include "shell/Ufrm_mediaplay.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"

namespace shell {
namespace {

std::string TrimmedText(const std::string& text) { return std::string(platform::TrimText(text)); }

}  // namespace

SysEnvironment::SysEnvironment() {
  const CGlobalVariant& gv = *gGlobalVariant;
  opening_ = {gv.SysName, gv.UserUnit, gv.MusicFile, gv.ZurPath, gv.RmbPath, gv.SqlServer, gv.MusicSwitch};
  // Apply trims the name it stores, so it is compared trimmed: blanks around a stored
  // name are no change of server.
  serverAtOpening_ = TrimmedText(gv.SqlServer);
}

bool SysEnvironment::Changed(const SysEnvValues& shown) const {
  const CGlobalVariant& gv = *gGlobalVariant;
  const std::pair<const std::string*, const std::string*> texts[] = {
      {&shown.SysName, &gv.SysName}, {&shown.UserUnit, &gv.UserUnit}, {&shown.MusicFile, &gv.MusicFile},
      {&shown.ZurPath, &gv.ZurPath}, {&shown.RmbPath, &gv.RmbPath},   {&shown.ServerName, &gv.SqlServer},
  };
  for (const auto& [text, field] : texts) {
    if (TrimmedText(*text) != *field) return true;
  }
  return shown.MusicOn != gv.MusicSwitch;
}

bool SysEnvironment::Apply(const SysEnvValues& shown) {
  CGlobalVariant& gv = *gGlobalVariant;
  gv.SysName = TrimmedText(shown.SysName);
  gv.UserUnit = TrimmedText(shown.UserUnit);
  gv.ZurPath = TrimmedText(shown.ZurPath);
  gv.SqlServer = TrimmedText(shown.ServerName);
  gv.RmbPath = TrimmedText(shown.RmbPath);
  gv.MusicFile = TrimmedText(shown.MusicFile);
  gv.MusicSwitch = shown.MusicOn;
  if (frm_MediaPlay != nullptr) {
    if (shown.MusicOn)
      frm_MediaPlay->StartMusic();
    else
      frm_MediaPlay->StopMusic();
  }
  gv.WriteSysTable(gSysConnection);
  gv.WriteIni();
  if (gv.SqlServer == serverAtOpening_) return false;
  platform::Dialogs().MessageBox(platform::Gbk("服务器地址已更改！请用户重新启动应用程序！"), platform::Gbk("确认"),
                                 platform::MessageButtons::Ok);
  return true;
}

std::optional<std::string> SysEnvironment::ChooseProgramFolder(const std::string& programFile) {
  platform::FolderRequest request;
  request.caption = platform::Gbk("请选择系统路径:");
  const std::optional<std::string> folder = platform::Dialogs().SelectFolder(request);
  if (!folder || folder->empty()) return std::nullopt;
  const std::string program = platform::ExcludeTrailingBackslash(*folder) + "\\" + programFile;
  // The suite installs its programs under plain names; the check finds them so.
  const int32_t attributes = platform::WinGetFileAttributes(platform::InstalledProgramPath(program));
  if (attributes >= 0 && (attributes & platform::kFileAttributeDirectory) == 0) return *folder;
  platform::Dialogs().MessageBox(platform::Gbk("您所选择的目录中") + program + platform::Gbk("不存在！"),
                                 platform::Gbk("确认"), platform::MessageButtons::Ok);
  return std::nullopt;
}

}  // namespace shell
