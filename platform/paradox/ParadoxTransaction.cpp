/*
 * Keeps the transactions of this process in one map by folder and carries out their commits. A
 * transaction gathers changed tables in changes_ and unwritten rows in pending_; Commit writes the
 * rows, records the changes on disk, then moves old files out and staged files in. The record is
 * written before the first move and removed after the last move or a full undo, so
 * SettleParadoxFolder can finish a commit that was cut short. The destructor drops what is still
 * pending and unregisters the folder.
 */
#include "platform/paradox/ParadoxTransaction.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/files/FolderTree.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxCommitRecord.h"
#include "platform/paradox/ParadoxFolder.h"
#include "platform/text/Gbk.h"

namespace platform {

namespace {

// The running transactions by the Linux path of their folder.
std::mutex transactionsMutex;
// Made on first use. Callers hold transactionsMutex while they use the map; it does not own the
// transactions it points to.
std::map<std::string, ParadoxTransaction*>& RunningTransactions() {
  static std::map<std::string, ParadoxTransaction*> running;
  return running;
}

// Spellings that differ in trailing separators must give one key, or two transactions could run on
// the same folder. The size test keeps a root path "/" from becoming empty.
std::string FolderKey(const std::string& winFolder) {
  std::string path = WinPathToLinux(ExcludeTrailingBackslash(winFolder));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The moves of one Commit, undone in reverse order when a later step fails.
class MoveJournal {
 public:
  // A move is noted after it has succeeded, so Undo never tries to reverse one that did not
  // happen.
  void Move(const std::string& from, const std::string& to) {
    if (!WinMoveFile(from, to)) RaiseParadoxError(kDbiWriteFailed, "Cannot move " + from + " to " + to);
    moves_.emplace_back(from, to);
  }
  // True when every move was undone.
  bool Undo() {
    bool all = true;
    // The move stands before "&& all" so that it is tried even after an earlier one failed. Going
    // backwards takes a new file out of the folder before the old file of the same name returns.
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) all = WinMoveFile(it->second, it->first) && all;
    moves_.clear();
    return all;
  }

 private:
  std::vector<std::pair<std::string, std::string>> moves_;
};

}  // namespace

// The lock covers the lookup, not the use of the result: the pointer is good while the transaction
// lives.
ParadoxTransaction* FindParadoxTransaction(const std::string& winFolder) {
  const std::lock_guard<std::mutex> lock(transactionsMutex);
  auto& running = RunningTransactions();
  const auto it = running.find(FolderKey(winFolder));
  return it == running.end() ? nullptr : it->second;
}

ParadoxTransaction::ParadoxTransaction(std::string winFolder)
    : folder_(ExcludeTrailingBackslash(winFolder)), staging_(JoinWinPath(folder_, kStagingName)), key_(FolderKey(folder_)) {
  {
    const std::lock_guard<std::mutex> lock(transactionsMutex);
    if (RunningTransactions().count(key_))
      RaiseParadoxError(kDbiInvalidRequest, folder_ + ": a transaction is running on this folder already");
  }
  // Settling takes transactionsMutex itself and does nothing for a registered folder, so it has to
  // run outside the lock and before this transaction is entered in the map.
  SettleParadoxFolder(folder_);
  if (!ForceFolders(staging_) || !ForceFolders(JoinWinPath(staging_, "old")))
    RaiseParadoxError(kDbiWriteFailed, staging_ + ": the staging folder cannot be made");
  // Registered last: a constructor that raises gets no destructor call, and an earlier entry would
  // be left pointing to a dead object.
  const std::lock_guard<std::mutex> lock(transactionsMutex);
  RunningTransactions()[key_] = this;
}

ParadoxTransaction::~ParadoxTransaction() {
  DropPendingRows();
  {
    const std::lock_guard<std::mutex> lock(transactionsMutex);
    RunningTransactions().erase(key_);
  }
  if (!keepStaging_) RemoveFolderTree(staging_);
}

// Names match without regard to ASCII case, so "a51" and "A51" are one change. The pointer holds
// until changes_ grows or is cleared.
ParadoxTransaction::Change* ParadoxTransaction::Find(const std::string& table) {
  for (Change& change : changes_)
    if (GbkSameTextIgnoreAsciiCase(change.Table, table)) return &change;
  return nullptr;
}

const ParadoxTransaction::Change* ParadoxTransaction::Find(const std::string& table) const {
  return const_cast<ParadoxTransaction*>(this)->Find(table);
}

// A table the transaction has not touched is neither Staged nor Deleted.
bool ParadoxTransaction::Staged(const std::string& table) const {
  const Change* change = Find(table);
  return change && !change->Deleted;
}

bool ParadoxTransaction::Deleted(const std::string& table) const {
  const Change* change = Find(table);
  return change && change->Deleted;
}

// A table deleted and then made again becomes staged. Turning the flag is enough, since Commit
// moves the old files out in both cases.
void ParadoxTransaction::MarkStaged(const std::string& table) {
  if (Change* change = Find(table))
    change->Deleted = false;
  else
    changes_.push_back({table, false});
}

void ParadoxTransaction::MarkDeleted(const std::string& table) {
  if (Change* change = Find(table))
    change->Deleted = true;
  else
    changes_.push_back({table, true});
}

// A second call from the same owner replaces its entry without calling Drop, and the new entry
// goes to the end of the writing order.
void ParadoxTransaction::AddPendingRows(const void* owner, PendingRows rows) {
  RemovePendingRows(owner);
  pending_.emplace_back(owner, std::move(rows));
}

void ParadoxTransaction::RemovePendingRows(const void* owner) {
  std::erase_if(pending_, [owner](const auto& entry) { return entry.first == owner; });
}

void ParadoxTransaction::MarkFailed(const std::string& reason) {
  if (failure_.empty()) failure_ = reason;
}

// The list is moved out first, so a Drop that calls RemovePendingRows does not change the list
// being walked.
void ParadoxTransaction::DropPendingRows() {
  const auto pending = std::move(pending_);
  pending_.clear();
  for (const auto& [owner, rows] : pending) rows.Drop();
}

void ParadoxTransaction::Commit() {
  // Each entry leaves the list once written: after a failure the rest are dropped
  // when the transaction ends.
  while (!pending_.empty()) {
    pending_.front().second.Write();
    pending_.erase(pending_.begin());
  }
  // Tested after the pending rows are written, so that a failure marked during those writes also
  // stops the commit.
  if (!failure_.empty())
    RaiseParadoxError(kDbiWriteFailed, folder_ + ": a change of the transaction was not written (" + failure_ + ")");
  const std::string oldFolder = JoinWinPath(staging_, "old");
  std::vector<ParadoxCommitEntry> record;
  // The extensions are read from the staging folder now, because the moves below empty it. A
  // deleted table is recorded with none.
  for (const Change& change : changes_) {
    ParadoxCommitEntry& entry = record.emplace_back(ParadoxCommitEntry{change.Table, change.Deleted, {}});
    for (const char* extension : kParadoxExtensions)
      if (!change.Deleted && ParadoxFileExists(JoinWinPath(staging_, change.Table + extension)))
        entry.StagedExtensions.push_back(extension);
  }
  if (!WriteParadoxCommitRecord(staging_, record))
    RaiseParadoxError(kDbiWriteFailed, folder_ + ": the commit cannot be recorded");
  MoveJournal journal;
  try {
    for (const Change& change : changes_) {
      // Every old file of the table goes out, including kinds the new table lacks; otherwise an
      // old index or blob file could stay beside the new data file.
      for (const char* extension : kParadoxExtensions) {
        const std::string name = change.Table + extension;
        if (ParadoxFileExists(JoinWinPath(folder_, name)))
          journal.Move(JoinWinPath(folder_, name), JoinWinPath(oldFolder, name));
      }
      if (change.Deleted) continue;
      for (const char* extension : kParadoxExtensions) {
        const std::string name = change.Table + extension;
        if (ParadoxFileExists(JoinWinPath(staging_, name)))
          journal.Move(JoinWinPath(staging_, name), JoinWinPath(folder_, name));
      }
    }
  } catch (...) {
    // The record goes only once the folder is as it was: a process killed during the
    // undo, or an undo that fails, leaves the staging folder with the record for the
    // next user to complete the commit.
    if (journal.Undo())
      RemoveParadoxCommitRecord(staging_);
    else
      keepStaging_ = true;
    throw;
  }
  // Every move taken: a record left behind completes nothing more.
  RemoveParadoxCommitRecord(staging_);
  // Staged and Deleted now answer false for every table, as the files are in the folder itself.
  changes_.clear();
}

void SettleParadoxFolder(const std::string& winFolder) {
  // The staging folder of a running transaction is in use and must not be removed.
  if (FindParadoxTransaction(winFolder)) return;
  const std::string folder = ExcludeTrailingBackslash(winFolder);
  const std::string staging = JoinWinPath(folder, ParadoxTransaction::kStagingName);
  if (WinGetFileAttributes(staging) < 0) return;
  // When this raises, the removal below is not reached and the record stays for another try.
  CompleteRecordedParadoxCommit(folder, staging);
  RemoveFolderTree(staging);
}

// Forgets the changes, so nothing staged is left to move in. The staged files themselves go when
// the destructor removes the staging folder.
void ParadoxTransaction::Rollback() {
  DropPendingRows();
  changes_.clear();
}

}  // namespace platform
