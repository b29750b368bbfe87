#include "shell/maintenance/SysEnvironment.h"

#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/access/AccessColumns.h"
#include "platform/access/TADOConnection.h"
#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/mainwindow/Ufrm_mediaplay.h"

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

namespace {

// A program setting and the text it is to take.
struct SettingChange {
  std::string* field;
  std::string value;
};

// Gives the settings their new texts, stores them with `store`, and gives them back
// their old texts when the store raises: the program holds what was stored. The
// error's text, empty when stored.
std::string StoreSettings(const std::vector<SettingChange>& changes, bool* flag, bool flagValue,
                          const std::function<void()>& store) {
  std::vector<std::string> old;
  for (const SettingChange& change : changes) old.push_back(*change.field);
  const bool oldFlag = flag ? *flag : false;
  for (const SettingChange& change : changes) *change.field = change.value;
  if (flag) *flag = flagValue;
  try {
    store();
    return {};
  } catch (const std::exception& error) {
    for (size_t i = 0; i < changes.size(); ++i) *changes[i].field = old[i];
    if (flag) *flag = oldFlag;
    return error.what();
  }
}

// The rows of TOVU in one transaction: a failing row leaves every row as it was.
void WriteSysTableWhole(CGlobalVariant& gv) {
  gSysConnection->BeginTrans();
  try {
    gv.WriteSysTable(gSysConnection);
    gSysConnection->CommitTrans();
  } catch (...) {
    if (gSysConnection->InTransaction()) gSysConnection->RollbackTrans();
    throw;
  }
}

// The refusal of a text longer than the table's values take, before anything is
// stored; empty when both fit.
std::string TooLongTableText(const SysEnvValues& shown) {
  const std::pair<const std::string*, const char*> texts[] = {{&shown.SysName, "系统名称"},
                                                              {&shown.UserUnit, "使用单位"}};
  for (const auto& [text, label] : texts) {
    if (platform::access::GbkCharacterCount(TrimmedText(*text)) > kSysEnvTextLength)
      return platform::Gbk(label) + platform::Gbk("过长：最多") + std::to_string(kSysEnvTextLength) +
             platform::Gbk("个字。");
  }
  return {};
}

}  // namespace

bool SysEnvironment::Apply(const SysEnvValues& shown) {
  CGlobalVariant& gv = *gGlobalVariant;
  // The table's settings and the file's are stored independently: one that cannot be
  // stored keeps its old value and does not hold back the other.
  std::string refused = TooLongTableText(shown);
  if (refused.empty())
    refused = StoreSettings({{&gv.SysName, TrimmedText(shown.SysName)}, {&gv.UserUnit, TrimmedText(shown.UserUnit)}},
                            nullptr, false, [&gv] { WriteSysTableWhole(gv); });
  const bool musicWas = gv.MusicSwitch;
  const std::string musicFileWas = gv.MusicFile;
  const std::string fileRefused = StoreSettings({{&gv.ZurPath, TrimmedText(shown.ZurPath)},
                                                 {&gv.SqlServer, TrimmedText(shown.ServerName)},
                                                 {&gv.RmbPath, TrimmedText(shown.RmbPath)},
                                                 {&gv.MusicFile, TrimmedText(shown.MusicFile)}},
                                                &gv.MusicSwitch, shown.MusicOn, [&gv] { gv.WriteIni(); });
  // The music follows the switch as stored.
  const bool musicChanged = gv.MusicSwitch != musicWas || gv.MusicFile != musicFileWas;
  if (frm_MediaPlay != nullptr && (fileRefused.empty() || musicChanged)) {
    if (gv.MusicSwitch)
      frm_MediaPlay->StartMusic();
    else
      frm_MediaPlay->StopMusic();
  }
  if (!fileRefused.empty()) refused += (refused.empty() ? "" : "\r\n") + fileRefused;
  if (!refused.empty()) throw std::runtime_error(refused);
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
  platform::Dialogs().MessageBox(platform::Gbk("您所选择的目录中") + platform::ShownPath(program) + platform::Gbk("不存在！"),
                                 platform::Gbk("确认"), platform::MessageButtons::Ok);
  return std::nullopt;
}

}  // namespace shell
