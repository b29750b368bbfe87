#include "shell/maintenance/InfoBackup.h"

#include <exception>

#include "platform/DialogService.h"
#include "platform/FolderTree.h"
#include "platform/Gbk.h"
#include "platform/WholeFile.h"
#include "platform/access/AccessFileBytes.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/Ut_log.h"
#include "shell/Ut_sec_security.h"
#include "shell/maintenance/BackupFolder.h"
#include "shell/maintenance/BackupRcd.h"

namespace shell {
namespace {

void ConfirmBackup(const std::string& gbkText) {
  platform::Dialogs().MessageBox(gbkText, platform::Gbk("确认"), platform::MessageButtons::Ok);
}

void LogBackup(const std::string& gbkText) {
  WriteLog("Now", "Now", gbkText, "", "DatDB", "", "", "", "", "", 0, "MachineName");
}

}  // namespace

InfoBackup::InfoBackup(FolderDialog folderDialog, PanelSwitch panel, int year, int month, int day)
    : folderDialog_(std::move(folderDialog)),
      panel_(std::move(panel)),
      defaultName_(DefaultBackupFolderName(year, month, day)) {}

std::string InfoBackup::BaseFolder(Kind kind) {
  const std::string backup = gGlobalVariant->ExePath + "Backup";
  switch (kind) {
    case Kind::Stan:
      return backup + platform::Gbk("\\信息体系结构备份");
    case Kind::Dz:
      return backup + platform::Gbk("\\代码库备份");
    case Kind::SubSys:
    case Kind::SubSysData:
      break;
  }
  return backup;
}

void InfoBackup::Run(Kind kind, const std::string& baseFolder) {
  switch (kind) {
    case Kind::SubSys:
      return BackupSubSys(baseFolder);
    case Kind::SubSysData:
    case Kind::Stan:
    case Kind::Dz:
      // These kinds write Paradox tables, which this build does not write yet.
      return;
  }
}

std::optional<InfoBackup::Target> InfoBackup::ChooseFolder(
    const std::string& baseFolder, const std::function<std::string(const std::string&, const std::string&)>& folderOf) {
  const std::optional<DateFolderChoice> choice = folderDialog_(defaultName_, baseFolder);
  if (!choice) return std::nullopt;
  Target target;
  target.browsed = choice->FolderSelected;
  // A picked folder replaces the base folder and keeps the default name.
  target.name = target.browsed ? defaultName_ : choice->FolderName;
  const std::string base = target.browsed ? choice->BaseFolder : baseFolder;
  ShowPanel(true);
  target.folder = folderOf(base, target.name);
  const std::string failed = platform::Gbk("创建目录") + target.folder + platform::Gbk("失败！");
  if (!target.folder.empty() && target.folder.back() == '\\') target.folder.pop_back();
  if (!platform::ForceFolders(target.folder)) {
    ShowPanel(false);
    ConfirmBackup(failed);
    return std::nullopt;
  }
  return target;
}

void InfoBackup::BackupSubSys(const std::string& baseFolder) {
  const std::string subSys = gSecurity->CurrentSubSys;
  const std::optional<Target> target = ChooseFolder(baseFolder, [&](const std::string& base, const std::string& name) {
    return base + "\\" + subSys + "\\" + name;
  });
  if (!target) return;
  bool copied = false;
  try {
    // The bytes are read as one state of the database, under its read lock, and go to
    // a new file renamed over an earlier backup.
    copied = platform::ReplaceWholeFile(target->folder + "\\TOVU_DAT.BAK",
                                        platform::access::ReadDatabaseBytes(*gDatConnection));
  } catch (const std::exception&) {
    copied = false;
  }
  if (!copied) {
    ShowPanel(false);
    ConfirmBackup(platform::Gbk("备份失败！"));
    return;
  }
  if (!target->browsed) SaveBackupRecord(subSys, target->name, target->folder);
  ShowPanel(false);
  ConfirmBackup(subSys + platform::Gbk("子系统备份成功！备份文件存放路径为") + target->folder);
  LogBackup(platform::Gbk("备份") + subSys + platform::Gbk("子系统！"));
}

}  // namespace shell
