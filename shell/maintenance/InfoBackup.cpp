/*
 * Runs the four kinds of backup: the database of the current subsystem, the Stan table, the code
 * library, and the data of the information sets. Each one gets its folder from ChooseFolder,
 * writes its files there, records the backup, hides the panel and then logs and announces success.
 * New content is prepared beside the earlier backup and moved in at the end, so that a failed copy
 * leaves the earlier one in place. The Paradox parts do this with a TDatabase transaction on the
 * folder, and the code library also ties a file swap to that transaction.
 */
#include "shell/maintenance/InfoBackup.h"

#include <unistd.h>

#include <exception>
#include <set>

#include "platform/access/AccessFileBytes.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/FileSwap.h"
#include "platform/files/FolderTree.h"
#include "platform/files/ShownPath.h"
#include "platform/files/SwapIntent.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/paradox/TDatabase.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/BackupFolder.h"
#include "shell/maintenance/BackupRcd.h"
#include "shell/maintenance/BackupTables.h"
#include "shell/maintenance/CodeLibraryBackupPair.h"
#include "shell/maintenance/SetDataBackup.h"
#include "shell/security/Ut_log.h"
#include "shell/security/Ut_sec_security.h"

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

// ExePath is joined to "Backup" without a separator, so it has to end in one. The two subsystem
// kinds share the plain Backup folder, and their own methods add the level below it.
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
    case Kind::Stan:
      return BackupStan(baseFolder);
    case Kind::Dz:
      return BackupDz(baseFolder);
    case Kind::SubSysData:
      return BackupSubSysData(baseFolder);
  }
}

// Returns nothing when the user cancels, the name is too long or the folder cannot be made;
// callers then just return, as the user has been told where needed. On success the panel is left
// showing, and hiding it is up to the caller. `folderOf` lets each kind build its own path from
// the base folder and the name.
std::optional<InfoBackup::Target> InfoBackup::ChooseFolder(
    const std::string& baseFolder, const std::function<std::string(const std::string&, const std::string&)>& folderOf) {
  const std::optional<DateFolderChoice> choice = folderDialog_(defaultName_, baseFolder);
  if (!choice) return std::nullopt;
  // A name the list of named backups cannot hold is refused before anything is copied.
  const std::string tooLong = choice->FolderSelected ? std::string() : LongBackupNameRefusal(choice->FolderName);
  if (!tooLong.empty()) {
    ConfirmBackup(tooLong);
    return std::nullopt;
  }
  Target target;
  target.browsed = choice->FolderSelected;
  // A picked folder replaces the base folder and keeps the default name.
  target.name = target.browsed ? defaultName_ : choice->FolderName;
  const std::string base = target.browsed ? choice->BaseFolder : baseFolder;
  ShowPanel(true);
  target.folder = folderOf(base, target.name);
  const std::string failed = platform::Gbk("创建目录") + platform::ShownPath(target.folder) + platform::Gbk("失败！");
  // Callers append a backslash and a file name, so a trailing one is taken off. The failure text
  // was built before this and shows the path as it was composed.
  if (!target.folder.empty() && target.folder.back() == '\\') target.folder.pop_back();
  if (!platform::ForceFolders(target.folder)) {
    ShowPanel(false);
    ConfirmBackup(failed);
    return std::nullopt;
  }
  return target;
}

void InfoBackup::BackupSubSys(const std::string& baseFolder) {
  // Taken once, so that the folder, the record's kind and the log entry all name the same
  // subsystem.
  const std::string subSys = gSecurity->CurrentSubSys;
  const std::optional<Target> target = ChooseFolder(baseFolder, [&](const std::string& base, const std::string& name) {
    return base + "\\" + subSys + "\\" + name;
  });
  if (!target) return;
  bool copied = false;
  try {
    // The bytes are read as one state of the database, under its read lock, and go
    // piece by piece to a new file renamed over an earlier backup: a big database is
    // never held in memory whole, and the panel shows the megabytes copied.
    const auto copy = [this](const platform::WholeFileSink& write) {
      return platform::access::ReadDatabasePieces(*gDatConnection,
                                                  [&](std::string_view piece, int64_t done, int64_t size) {
                                                    // Progress is reported only for a piece that was
                                                    // written; false passes the failed write back to the
                                                    // reader.
                                                    if (!write(piece)) return false;
                                                    ShowCopied(done - static_cast<int64_t>(piece.size()), done, size);
                                                    return true;
                                                  });
    };
    // A false answer and an exception both end in the one failure message below, before anything
    // is recorded or logged.
    copied = platform::ReplaceWholeFileFrom(target->folder + "\\TOVU_DAT.BAK", copy);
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
  ConfirmBackup(subSys + platform::Gbk("子系统备份成功！备份文件存放路径为") + platform::ShownPath(target->folder));
  LogBackup(platform::Gbk("备份") + subSys + platform::Gbk("子系统！"));
}

// `from` is the offset where the piece began, so it is 0 for the first piece, and that is when the
// total is announced. Megabytes are rounded up: 2,621,440 bytes (2.5 MB) count as 3 and a single
// byte as 1, so the last piece brings the progress exactly to the total.
void InfoBackup::ShowCopied(int64_t from, int64_t done, int64_t size) {
  constexpr int64_t kMegabyte = 1 << 20;
  const auto megabytes = [](int64_t bytes) { return static_cast<int>((bytes + kMegabyte - 1) / kMegabyte); };
  if (from == 0 && StartProgress) StartProgress(megabytes(size));
  if (Progress) Progress(megabytes(done));
}

// The panel goes first, so that it does not stay up behind the messages. Without an error text
// only the general failure message appears.
void InfoBackup::Fail(const std::string& error) {
  ShowPanel(false);
  if (!error.empty()) platform::Dialogs().ReportError(error);
  ConfirmBackup(platform::Gbk("备份失败！"));
}

// The folder is the base folder itself and the name serves only for the record. Backups made
// without browsing therefore share one STAN table, and records of different names lead to the same
// folder.
void InfoBackup::BackupStan(const std::string& baseFolder) {
  const std::optional<Target> target =
      ChooseFolder(baseFolder, [](const std::string& base, const std::string&) { return base; });
  if (!target) return;
  // The new table is staged and moved in whole: a failure keeps the earlier STAN.
  platform::TDatabase database;
  // Must be the same folder that WriteBackupTable gets, since its table and queries name their
  // database by it.
  database.SetDatabaseName(target->folder);
  try {
    database.StartTransaction();
    // One refused row gives up the whole backup, although the copy has run to the last row and
    // reported each refusal. That is why Fail gets no further text here.
    if (!WriteBackupTable(StanBackupTable(), target->folder)) {
      database.Rollback();
      return Fail();
    }
    database.Commit();
  } catch (const std::exception& e) {
    // StartTransaction itself may have thrown, and then there is nothing to roll back.
    if (database.InTransaction()) database.Rollback();
    return Fail(platform::RefusalText(platform::Gbk("写入备份"), e));
  }
  if (!target->browsed) SaveBackupRecord(platform::Gbk("信息体系结构备份"), target->name, target->folder);
  ShowPanel(false);
  LogBackup(platform::Gbk("备份Stan.db表！"));
  ConfirmBackup(platform::Gbk("信息体系结构库备份成功！备份文件存放路径为") + platform::ShownPath(target->folder));
}

void InfoBackup::BackupDz(const std::string& baseFolder) {
  const std::optional<Target> target = ChooseFolder(
      baseFolder, [](const std::string& base, const std::string& name) { return base + "\\" + name; });
  if (!target) return;
  // Comes before the look at the existing file below, so that hadOldFile describes the folder once
  // it is settled.
  SettleBackupFolder(target->folder);
  platform::TDatabase database;
  database.SetDatabaseName(target->folder);
  const std::string file = CodeLibraryBackupFile(target->folder);
  platform::SwapIntent intent{.hadOldFile = platform::WinGetFileAttributes(file) >= 0};
  try {
    database.StartTransaction();
    if (!WriteBackupTable(DzListBackupTable(), target->folder)) {
      database.Rollback();
      return Fail();
    }
    // DZLIST waits staged while the copy of the code tables goes in; the earlier copy
    // waits aside until DZLIST is in as well, and comes back when it cannot be. The
    // intent beside the copy lets the folder's next user settle a stopped backup.
    const std::string side = file + ".new";
    // Taken after DZLIST is written and before the commit, so it is the digest of the staged rows.
    // An empty digest means that they could not be read back, and the swap is then not begun.
    intent.digest = BackupListDigest(target->folder);
    const bool begun = platform::ReplaceWholeFile(side, platform::access::ReadDatabaseBytes(*gDzConnection)) &&
                       !intent.digest.empty() && platform::BeginSwap(file, intent);
    // The order of the conditions is the order of the steps: the new copy and the intent come
    // first, then the earlier file moves aside, and only then is the new one renamed into place.
    // With no earlier file the middle step is skipped.
    if (!begun || (intent.hadOldFile && !platform::KeepAside(file, platform::SwapAsideFile(file))) ||
        !platform::RenameOver(side, file)) {
      ::unlink(platform::WinPathToLinux(side).c_str());
      database.Rollback();
      // Undone only when the intent was written; before that the earlier file has not been
      // touched.
      if (begun) platform::UndoSwap(file, intent);
      return Fail();
    }
    try {
      database.Commit();
    } catch (...) {
      // The new copy is already in place, so it has to be taken back when DZLIST cannot follow.
      // The rethrow leads to the outer catch, which rolls back if needed and reports the error
      // once.
      platform::UndoSwap(file, intent);
      throw;
    }
    // Only after the commit, since until then the earlier copy may still be needed.
    platform::FinishSwap(file);
  } catch (const std::exception& e) {
    if (database.InTransaction()) database.Rollback();
    return Fail(platform::RefusalText(platform::Gbk("写入备份"), e));
  }
  if (!target->browsed) SaveBackupRecord(platform::Gbk("代码库备份"), target->name, target->folder);
  ShowPanel(false);
  LogBackup(platform::Gbk("备份代码库！"));
  ConfirmBackup(platform::Gbk("代码库备份成功！备份文件存放路径为") + platform::ShownPath(target->folder));
}

void InfoBackup::BackupSubSysData(const std::string& baseFolder) {
  // The added suffix keeps these backups apart from those of the subsystem's database, both in the
  // folder path and in the record's kind.
  const std::string kind = gSecurity->CurrentSubSys + platform::Gbk("数据");
  const std::optional<Target> target = ChooseFolder(
      baseFolder, [&kind](const std::string& base, const std::string& name) { return base + "\\" + kind + "\\" + name; });
  if (!target) return;
  platform::TDatabase database;
  database.SetDatabaseName(target->folder);
  try {
    // Counted before the copy starts, because the progress display needs its total first.
    const int total = CountSetRows();
    if (StartProgress) StartProgress(total);
    // The sets' tables are staged and moved in together: a failure keeps the earlier
    // backup whole.
    database.StartTransaction();
    WriteSetBackupTables(target->folder, Progress);
    database.Commit();
    // Files of sets that are gone go too; the new tables stay.
    std::set<std::string> tables;
    // Collects the file names that belong to the present sets, in upper case: a set with code
    // "a01" gives A01.DB, A01.PX and A01.MB.
    for (const InformationSet& set : InformationSets())
      for (const char* extension : {".DB", ".PX", ".MB"}) tables.insert(platform::GbkUpperAscii(set.code + extension));
    // Waits for the commit, so a failed copy removes nothing from the earlier backup.
    ClearBackupFolder(target->folder, tables);
    if (Progress) Progress(total);
  } catch (const std::exception& e) {
    // No transaction is open when the row count failed before it began or the clearing failed
    // after the commit, hence the test.
    if (database.InTransaction()) database.Rollback();
    return Fail(platform::RefusalText(platform::Gbk("写入备份"), e));
  }
  SaveBackupRecord(kind, target->name, target->folder);
  ShowPanel(false);
  LogBackup(platform::Gbk("备份") + gSecurity->CurrentSubSys + platform::Gbk("子系统数据！"));
  ConfirmBackup(gSecurity->CurrentSubSys + platform::Gbk("子系统备份成功！备份文件存放路径为") + platform::ShownPath(target->folder));
}

}  // namespace shell
