/*
 * Puts a backup back in place for four kinds: a subsystem database, the Stan table, the code
 * library and the data of the sets. Both entry points find a folder, from the backup list or a
 * folder dialog, and hand it to the routine of the kind. Each routine checks that the backup is
 * there before it changes anything, then disables the buttons, restores, reports and logs a
 * success. The two kinds that replace a database file close the program's connections first and
 * pass ReconnectAfterRestore on to open them again; the two that replace table rows leave the
 * connections open. StayOpen means that nothing was restored.
 */
#include "shell/maintenance/InfoRestore.h"

#include <exception>
#include <memory>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/FolderTree.h"
#include "platform/files/ShownPath.h"
#include "platform/files/SwapIntent.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/paradox/TTable.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/CodeLibrarySwap.h"
#include "shell/maintenance/AccessFileRestore.h"
#include "shell/maintenance/BackupFolder.h"
#include "shell/maintenance/BackupTables.h"
#include "shell/maintenance/CodeLibraryBackupPair.h"
#include "shell/maintenance/SetDataBackup.h"
#include "shell/security/Ut_log.h"
#include "shell/security/Ut_sec_security.h"

namespace shell {
namespace {

// Expects text already in GBK, unlike Ask, which converts from UTF-8 itself.
void ConfirmRestore(const std::string& gbkText) {
  platform::Dialogs().MessageBox(gbkText, platform::Gbk("确认"), platform::MessageButtons::Ok);
}

void LogRestore(const std::string& gbkText) {
  WriteLog("Now", "Now", gbkText, "", "DatDB", "", "", "", "", "", 0, "MachineName");
}

constexpr int kSettleMs = 400;

// The program's connections opened again; an error of theirs is reported and counts as
// not connected.
bool ReconnectAfterRestore() {
  // Handed to RestoreAccessFile as a callback, so an exception from Connect is turned into false:
  // the caller then has one sign of failure to act on.
  try {
    return gSecurity->Connect();
  } catch (const std::exception& e) {
    platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("打开恢复后的数据库"), e));
    return false;
  }
}

}  // namespace

std::optional<std::string> InfoRestore::DefaultFolder(Kind kind) {
  const std::string backup = gGlobalVariant->ExePath + "Backup\\";
  std::string folder;
  switch (kind) {
    case Kind::SubSys:
      folder = backup + gSecurity->CurrentSubSys;
      break;
    case Kind::Stan:
      folder = backup + platform::Gbk("信息体系结构备份");
      break;
    case Kind::Dz:
      folder = backup + platform::Gbk("代码库备份");
      break;
    case Kind::SubSysData:
      folder = backup + gSecurity->CurrentSubSys + platform::Gbk("数据");
      break;
  }
  // The folder is made here if it is missing, so the dialog can open on it even before the first
  // backup of that kind.
  if (platform::ForceFolders(folder)) return folder;
  ConfirmRestore(platform::Gbk("创建目录") + platform::ShownPath(folder) + platform::Gbk("失败！"));
  return std::nullopt;
}

bool InfoRestore::Ask(const char* utf8Question) {
  return platform::Dialogs().MessageBox(platform::Gbk(utf8Question), platform::Gbk("确认"),
                                        platform::MessageButtons::YesNo, platform::MessageIcon::Warning) ==
         platform::MessageAnswer::Yes;
}

bool InfoRestore::BackupFileExists(const std::string& file) {
  // A negative result means that the attributes could not be read, which is treated as a missing
  // file.
  if (platform::WinGetFileAttributes(file) >= 0) return true;
  ConfirmRestore(platform::Gbk("备份文件") + platform::ShownPath(file) + platform::Gbk("不存在！"));
  return false;
}

InfoRestore::Outcome InfoRestore::RestoreFromList(Kind kind, const std::string& restoreDir) {
  // restoreDir is only tested for being empty. The folder restored from is the one the backup list
  // returns.
  if (restoreDir.empty()) {
    ConfirmRestore(platform::Gbk("请选择恢复数据路径！"));
    return Outcome::StayOpen;
  }
  switch (kind) {
    case Kind::SubSys:
      return SubSysFromList();
    case Kind::Stan:
    case Kind::Dz: {
      const std::string listKind = platform::Gbk(kind == Kind::Stan ? "信息体系结构备份" : "代码库备份");
      // Without a backupList hook the choice counts as cancelled, as does an empty folder.
      const std::optional<std::string> folder = hooks_.backupList ? hooks_.backupList(listKind) : std::nullopt;
      if (!folder || folder->empty()) return Outcome::StayOpen;
      return kind == Kind::Stan ? StanFrom(*folder) : DzFrom(*folder, true);
    }
    case Kind::SubSysData: {
      const std::optional<std::string> folder =
          hooks_.backupList ? hooks_.backupList(gSecurity->CurrentSubSys + platform::Gbk("数据")) : std::nullopt;
      if (!folder || folder->empty()) return Outcome::StayOpen;
      return SubSysDataFrom(*folder);
    }
  }
  return Outcome::Close;
}

InfoRestore::Outcome InfoRestore::RestoreFromFolder(Kind kind) {
  platform::FolderRequest request;
  request.caption = platform::Gbk("请选择备份文件目录");
  const std::optional<std::string> folder = platform::Dialogs().SelectFolder(request);
  if (!folder || folder->empty()) return Outcome::StayOpen;
  switch (kind) {
    case Kind::SubSys:
      return SubSysFromFolder(*folder);
    case Kind::Stan:
      return StanFrom(*folder);
    case Kind::Dz:
      return DzFrom(*folder, false);
    case Kind::SubSysData:
      return SubSysDataFrom(*folder);
  }
  return Outcome::Close;
}

InfoRestore::Outcome InfoRestore::SubSysFromList() {
  const std::string subSys = gSecurity->CurrentSubSys;
  // The list for this kind is asked for under the subsystem's own name; the set data uses that
  // name with "数据" added.
  const std::optional<std::string> folder = hooks_.backupList ? hooks_.backupList(subSys) : std::nullopt;
  if (!folder || folder->empty()) return Outcome::StayOpen;
  // Checked while the connections are still open, so a missing file ends the attempt with nothing
  // to reopen.
  if (!BackupFileExists(*folder + "\\TOVU_DAT.BAK")) return Outcome::StayOpen;
  if (!Ask("恢复子系统时必须断开所有数据库连接，是否断开所有连接？")) return Outcome::StayOpen;
  gSecurity->Disconnect();
  Wait(kSettleMs);
  ShowPanel(true);
  DisableButtons();
  if (RestoreSubSys(subSys, *folder)) LogRestore(platform::Gbk("恢复") + gSecurity->CurrentSubSysName + platform::Gbk("子系统！"));
  return Outcome::Close;
}

InfoRestore::Outcome InfoRestore::SubSysFromFolder(const std::string& folder) {
  if (!BackupFileExists(folder + "\\TOVU_DAT.BAK")) return Outcome::StayOpen;
  if (!Ask("恢复子系统时必须断开所有数据库连接，是否断开所有连接？")) return Outcome::StayOpen;
  gSecurity->Disconnect();
  // The connections are already closed when this second question is asked, so a No has to open
  // them again before the dialog can go on.
  if (!Ask("请确认是否已断开所有数据库连接？")) {
    // Nothing was restored: the program works on with its connections open again.
    ReconnectAfterRestore();
    return Outcome::StayOpen;
  }
  DisableButtons();
  ShowPanel(true);
  if (RestoreSubSys(gSecurity->CurrentSubSys, folder))
    LogRestore(platform::Gbk("恢复") + gSecurity->CurrentSubSysName + platform::Gbk("子系统！"));
  return Outcome::Close;
}

// Expects the program's connections to be closed by the caller. With the name X the target is
// X.mdb in DbPath. The panel the caller showed is hidden here, before the message.
bool InfoRestore::RestoreSubSys(const std::string& name, const std::string& folder) {
  const bool restored = RestoreAccessFile(folder + "\\TOVU_DAT.BAK", gGlobalVariant->DbPath + "\\" + name + ".mdb",
                                          ReconnectAfterRestore);
  ShowPanel(false);
  ConfirmRestore(restored ? platform::Gbk("子系统'") + name + platform::Gbk("'库恢复成功！") : platform::Gbk("恢复失败！"));
  return restored;
}

bool InfoRestore::RestoreStan(const std::string& folder) {
  ShowPanel(true);
  bool restored = false;
  try {
    // The backup is read in full as the argument, before ReplaceTableRows starts, so an unreadable
    // backup leaves the live rows untouched.
    ReplaceTableRows(StanBackupTable(), ReadBackupTable(StanBackupTable(), folder));
    restored = true;
  } catch (const std::exception& e) {
    platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("恢复信息体系结构"), e));
  }
  ShowPanel(false);
  ConfirmRestore(platform::Gbk(restored ? "信息体系结构库恢复完成！" : "恢复失败！"));
  return restored;
}

InfoRestore::Outcome InfoRestore::StanFrom(const std::string& folder) {
  // Settling comes before the Exists test, so that the test sees the folder in its final state.
  SettleBackupFolder(folder);
  platform::TTable stan;
  stan.SetDatabaseName(folder);
  stan.SetTableName("Stan.DB");
  stan.SetTableType(platform::ttParadox);
  if (!stan.Exists()) {
    ConfirmRestore(platform::Gbk("备份文件") + platform::ShownPath(folder + "\\Stan.DB") + platform::Gbk("不存在！"));
    return Outcome::StayOpen;
  }
  DisableButtons();
  if (RestoreStan(folder)) LogRestore(platform::Gbk("恢复Stan.db表！"));
  return Outcome::Close;
}

// Restores the library file and its list as one unit. The order matters: settle the folder, read
// both parts, close the connections, then swap. A failure up to the reading leaves the live
// library and its connections as they were.
InfoRestore::Outcome InfoRestore::DzFrom(const std::string& folder, bool fromList) {
  if (!Ask("恢复代码库时必须断开所有数据库连接，是否断开所有连接？")) return Outcome::StayOpen;
  if (fromList) Wait(kSettleMs);
  // A backup into the folder that a stopped program left is settled before it is read.
  SettleBackupFolder(folder);
  const std::string file = CodeLibraryBackupFile(folder);
  if (!BackupFileExists(file)) return Outcome::StayOpen;
  // Both parts are read and checked (a Jet file converted) before anything changes.
  BackupRows rows;
  // Held by pointer because it is built inside the try, where a bad file can throw, yet is needed
  // later by RestoreAccessFile.
  std::unique_ptr<TBackupDatabase> backup;
  try {
    backup = std::make_unique<TBackupDatabase>(file);
    rows = ReadBackupTable(DzListBackupTable(), folder);
  } catch (const std::exception& e) {
    platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("读取代码库备份"), e));
    ConfirmRestore(platform::Gbk("恢复失败！"));
    return Outcome::Close;
  }
  // Closed only now, after both parts were read. From here on, each way out has to open the
  // connections again.
  gSecurity->Disconnect();
  if (fromList) {
    Wait(kSettleMs);
  } else if (!Ask("请确认是否已断开所有数据库连接？")) {
    ReconnectAfterRestore();
    return Outcome::StayOpen;
  }
  ShowPanel(true);
  DisableButtons();
  // The file and its list go together: when the list's rows cannot be written, the old
  // file comes back. The list's digest is recorded beside the file just before its
  // commit, so that a program stopped in between is settled at its next connection
  // (CodeLibrarySwap.h).
  const std::string live = gGlobalVariant->DbPath + "\\TOVU_DZ.mdb";
  const auto replaceList = [&rows, &live] {
    try {
      // The rows are written through the program's connection, so this step needs it open again.
      // The digest is taken from the list with the new rows in it, and a digest that cannot be
      // recorded throws, which keeps the rows from being committed and makes replaceList return
      // false.
      ReplaceTableRows(DzListBackupTable(), rows, [&live] {
        if (!platform::RecordSwapDigest(live, CodeListDigest(gSysConnection)))
          throw platform::EDatabaseError("The code library's list cannot be recorded beside " +
                                         platform::ShownPath(live) + ".");
      });
      return true;
    } catch (const std::exception& e) {
      platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("恢复代码库的列表"), e));
      return false;
    }
  };
  // The last argument closes the connections again, which is needed when the old file must come
  // back after the program had already connected to the new one.
  const bool restored = RestoreAccessFile(*backup, live, ReconnectAfterRestore,
                                          replaceList, [] { gSecurity->Disconnect(); });
  ShowPanel(false);
  ConfirmRestore(platform::Gbk(restored ? "代码库恢复成功！" : "恢复失败！"));
  if (restored) LogRestore(platform::Gbk("恢复代码库！"));
  return Outcome::Close;
}

InfoRestore::Outcome InfoRestore::SubSysDataFrom(const std::string& folder) {
  if (!Ask("还原当前子系统数据,操作不当将会造成无可挽回会的损失,确认吗?")) return Outcome::StayOpen;
  SettleBackupFolder(folder);
  platform::TTable basic;
  basic.SetDatabaseName(folder);
  basic.SetTableName(gGlobalVariant->MainSetCode);
  basic.SetTableType(platform::ttParadox);
  // The main set's table stands for the whole backup: without it the folder is refused as
  // incomplete. An empty code is refused first, since it names no table to look for.
  if (gGlobalVariant->MainSetCode.empty() || !basic.Exists()) {
    ConfirmRestore(platform::Gbk("您选择的备份路径中备份数据不全,不能执行数据恢复操作！"));
    return Outcome::StayOpen;
  }
  DisableButtons();
  bool restored = false;
  try {
    // Counted before the restore starts, because the progress needs its total first. The same
    // total is reported at the end, so the display finishes full.
    const int total = CountSubSysDataRows(folder);
    if (hooks_.startProgress) hooks_.startProgress(total);
    ShowPanel(true);
    RestoreSetTables(folder, hooks_.progress);
    if (hooks_.progress) hooks_.progress(total);
    restored = true;
  } catch (const std::exception& e) {
    platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("恢复信息集数据"), e));
  }
  // Reached after success and failure alike, so the panel does not stay up behind the final
  // message.
  ShowPanel(false);
  if (restored) LogRestore(platform::Gbk("恢复") + gSecurity->CurrentSubSysName + platform::Gbk("子系统数据！"));
  ConfirmRestore(platform::Gbk(restored ? "当前子系统数据恢复成功！" : "恢复失败！"));
  return Outcome::Close;
}

}  // namespace shell
