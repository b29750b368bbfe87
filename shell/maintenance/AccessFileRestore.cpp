#include "shell/maintenance/AccessFileRestore.h"

#include <unistd.h>

#include <exception>
#include <utility>

#include "platform/access/AccessFile.h"
#include "platform/access/AccessFileBytes.h"
#include "platform/access/ConnectionString.h"
#include "platform/access/TADOConnection.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/FileSwap.h"
#include "platform/files/SwapIntent.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace shell {
namespace {

using platform::access::TADOConnection;

void OpenWithoutWaiting(TADOConnection& connection, const std::string& file, bool foreign) {
  connection.SetBusyTimeoutMs(0);
  connection.SetForeign(foreign);
  connection.SetConnectionString("Data Source=" + platform::access::QuotedConnectionStringValue(file) + ";");
  connection.Open();
}

// The refusal of the backup file: what the copy beside the live file met is the
// backup's own fault.
void ReportBackupRefused(platform::LayerFault fault, const std::string& backupFile) {
  fault.file = backupFile;
  platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("读取备份文件"), fault));
}

// The checked backup copied to `staged` and the copy checked; false after the message
// naming the backup when something of it is refused.
bool StageCopy(const TBackupDatabase& backup, const std::string& staged) {
  std::string bytes;
  try {
    if (!platform::ReadWholeFile(backup.AccessFile(), bytes) || !platform::ReplaceWholeFile(staged, bytes)) return false;
    TADOConnection copy;
    OpenWithoutWaiting(copy, staged, true);
    const std::string check = copy.IntegrityCheck();
    if (check == "ok") return true;
    ReportBackupRefused({platform::FaultKind::Damaged, {}, {}, {}, {}, 0, check}, backup.BackupFile());
  } catch (const std::exception& e) {
    ReportBackupRefused(platform::FaultOf(e), backup.BackupFile());
  }
  return false;
}

// The copy renamed over the live file, which keeps the name `aside` too. A live file
// that the layer cannot open (the damage a restore mends) has no writer to wait for;
// a journal beside it belongs to it and must not reach the copy.
bool SwapIn(const std::string& staged, const std::string& liveFile, const std::string& aside) {
  const std::string live = platform::WinPathToLinux(liveFile);
  if (::access(live.c_str(), F_OK) != 0) return platform::RenameOver(staged, liveFile);
  try {
    platform::access::CheckAccessFile(live, liveFile);
  } catch (const std::exception&) {
    if (platform::HeldByAnotherOpen(liveFile)) return false;
    ::unlink((live + "-journal").c_str());
    return platform::KeepAside(liveFile, aside) && platform::RenameOver(staged, liveFile);
  }
  try {
    TADOConnection connection;
    OpenWithoutWaiting(connection, liveFile, false);
    platform::access::TExclusiveDatabaseHold hold(connection);
    return platform::KeepAside(liveFile, aside) && platform::RenameOver(staged, liveFile);
  } catch (const std::exception& e) {
    platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("替换数据库"), e));
    return false;
  }
}

}  // namespace

TBackupDatabase::TBackupDatabase(std::string backupFile) : backupFile_(std::move(backupFile)) {
  if (platform::access::IsJetDatabaseFile(backupFile_))
    converted_ = std::make_unique<platform::access::TJetConvertedCopy>(backupFile_);
  platform::access::CheckAccessFile(platform::WinPathToLinux(AccessFile()), backupFile_);
}

bool RestoreAccessFile(const std::string& backupFile, const std::string& liveFile,
                       const std::function<bool()>& reconnect, const std::function<bool()>& finish,
                       const std::function<void()>& disconnect) {
  std::unique_ptr<TBackupDatabase> backup;
  try {
    backup = std::make_unique<TBackupDatabase>(backupFile);
  } catch (const std::exception& e) {
    ReportBackupRefused(platform::FaultOf(e), backupFile);
    reconnect();
    return false;
  }
  return RestoreAccessFile(*backup, liveFile, reconnect, finish, disconnect);
}

bool RestoreAccessFile(const TBackupDatabase& backup, const std::string& liveFile,
                       const std::function<bool()>& reconnect, const std::function<bool()>& finish,
                       const std::function<void()>& disconnect) {
  const std::string staged = liveFile + ".restore";
  const std::string aside = platform::SwapAsideFile(liveFile);
  // A restore with a second part leaves an intent beside the file before the swap, so
  // that after a stopped program the next user of the file settles the pair.
  const bool paired = static_cast<bool>(finish);
  const platform::SwapIntent intent{.hadOldFile = platform::WinGetFileAttributes(liveFile) >= 0};
  bool swapped = StageCopy(backup, staged);
  bool begun = false;
  if (swapped && paired) swapped = begun = platform::BeginSwap(liveFile, intent);
  swapped = swapped && SwapIn(staged, liveFile, aside);
  ::unlink(platform::WinPathToLinux(staged).c_str());
  if (!swapped) {
    if (begun) platform::UndoSwap(liveFile, intent);
    reconnect();
    return false;
  }
  if (reconnect()) {
    if (!finish || finish()) {
      if (paired)
        platform::FinishSwap(liveFile);
      else
        platform::WinDeleteFile(aside);
      return true;
    }
    if (disconnect) disconnect();
  }
  if (paired)
    platform::UndoSwap(liveFile, intent);
  else if (platform::WinGetFileAttributes(aside) >= 0)
    platform::RenameOver(aside, liveFile);
  reconnect();
  return false;
}

}  // namespace shell
