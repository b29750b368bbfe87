/*
 * Backs up the program's data under a name and restores it, so that a job killed midway can be
 * finished or undone at the next start. Both jobs build a full copy in a work folder with
 * CopyLayout and touch the real files only afterwards. Backup swaps whole folders, keeping the
 * previous one aside until the new one is in place. Restore writes a mark and then renames file by
 * file. RecoverBackupRestore reads the state from what lies on the disk, so the order of the steps
 * in both jobs is what it relies on.
 */
#include "stats/BackupRestore.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/files/FileSwap.h"
#include "platform/files/FolderTree.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "stats/BackupLayout.h"

namespace stats {
namespace {

const char kBuilds[] = "backup.tmp";
const char kAside[] = "backup.old";
const char kStaging[] = "restore.tmp\\";
const char kMark[] = "restore.tmp\\restore.mark";

// Calling an empty std::function would throw, and callers may leave the hook unset.
void Tell(const std::function<void()>& step) {
  if (step) step();
}

// rmdir refuses a folder that still has entries, so the leftovers of other backup names stay; its
// result is ignored for that reason.
void RemoveIfEmpty(const std::string& winFolder) { ::rmdir(platform::WinPathToLinux(winFolder).c_str()); }

// The staged copies of a restore renamed over the live files. The commit mark is
// deleted only once every copy is in place, so a start after a kill finishes the rest;
// a failed rename keeps the mark for the next start to try again.
bool CommitStagedRestore(const std::string& exeDir, const std::function<void()>& step) {
  // The list comes from the staging folder. When a commit is resumed, set files already renamed no
  // longer appear in it, but the public files do, hence the check below.
  for (const LayoutFile& file : LayoutFiles(exeDir + kStaging, exeDir)) {
    if (!IsPlainFile(file.from)) continue;  // renamed before a kill
    if (!platform::RenameOver(file.from, file.to)) return false;
    Tell(step);
  }
  // Goes before the folder is removed: a kill in between leaves a staging folder without a mark,
  // which RecoverBackupRestore simply deletes.
  if (!DeleteMark(exeDir + kMark)) return false;
  Tell(step);
  platform::RemoveFolderTree(exeDir + kStaging);
  Tell(step);
  return true;
}

// Whether every live file a commit replaces may be replaced now: a plain file no other
// program holds, or none, in a real folder or none.
bool LiveFilesFree(const std::vector<LayoutFile>& commit) {
  for (const LayoutFile& file : commit) {
    const std::string folder = platform::ExtractFileDir(file.to);
    if (EntryExists(folder) && !IsRealFolder(folder)) return false;
    if (EntryExists(file.to) && (!IsPlainFile(file.to) || platform::HeldByAnotherOpen(file.to))) return false;
  }
  return true;
}

}  // namespace

// The second byte of a GBK character can be 0x5C, the code of "\". Lead and second byte are
// therefore copied together and skipped as a pair; only single bytes are tested, so "a\b/c" gives
// "abc".
std::string BackupFolderName(std::string_view typed) {
  std::string name;
  for (size_t i = 0; i < typed.size(); ++i) {
    const auto b = static_cast<unsigned char>(typed[i]);
    if (platform::IsGbkLeadPairAt(typed, i)) {
      name.append(typed.substr(i, 2));
      ++i;
    } else if (b != '\\' && b != '/') {
      name += typed[i];
    }
  }
  return name;
}

// Expects a name that has been through BackupFolderName, as separators are not tested here.
bool IsBackupName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // As a signed char every GBK byte from 0x80 up would be negative, thus below 0x20, and Chinese
    // names would be refused.
    const auto b = static_cast<unsigned char>(c);
    if (b == ':' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

std::string DefaultBackupName(int year, int month, int day) {
  static const std::string kYear = platform::Gbk("年"), kMonth = platform::Gbk("月"), kDay = platform::Gbk("日");
  return std::to_string(year) + kYear + std::to_string(month) + kMonth + std::to_string(day) + kDay;
}

std::vector<std::string> BackupNames(const std::string& exeDir) {
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : platform::ListFolderEntries(exeDir + "backup")) {
    if (entry.name.find('.') == std::string::npos) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return platform::GbkCompareTextIgnoreAsciiCase(a, b) < 0;
  });
  return names;
}

BackupRestore::BackupRestore(std::string exeDir) : exeDir_(std::move(exeDir)) {}

std::string BackupRestore::BackupFolder(const std::string& name) const { return exeDir_ + "backup\\" + name; }

bool BackupRestore::CopyLayout(const std::vector<LayoutFile>& files) {
  for (const LayoutFile& file : files) {
    if (onCopy) onCopy(file.from);
    const bool copied = CopyToDisk(file.from, file.to);
    // Told after a failed copy too, since that may have left a partial file.
    Tell(onFileStep);
    if (!copied) return false;
  }
  return FlushFolders(files);
}

BackupRestore::Result BackupRestore::Backup(const std::string& name) {
  const std::string target = BackupFolder(name);
  // An existing target must be a real folder; a plain file or a link of that name is refused
  // before anything is written.
  if (!IsBackupName(name) || (EntryExists(target) && !IsRealFolder(target))) return Result::BadFolder;
  const std::string build = exeDir_ + kBuilds + "\\" + name;
  platform::RemoveFolderTree(build);
  // If the leftover build could not be removed, going on would mix its files into the new backup,
  // so the job stops here.
  if (!platform::ForceFolders(exeDir_ + "backup") || EntryExists(build) || !platform::ForceFolders(build))
    return Result::BadFolder;

  bool done = CopyLayout(LayoutFiles(exeDir_, build + "\\"));
  if (done) {
    // The swap: the previous backup aside, the new one in, the previous one gone.
    const std::string aside = exeDir_ + kAside + "\\" + name;
    const bool previous = EntryExists(target);
    if (previous) {
      // Clears an older folder of the same name out of the way of the move.
      platform::RemoveFolderTree(aside);
      done = platform::ForceFolders(exeDir_ + kAside) && platform::WinMoveFile(target, aside);
      Tell(onFileStep);
    }
    if (done) {
      // A kill just before this move leaves no target but a folder aside, which
      // RecoverBackupRestore moves back.
      done = platform::WinMoveFile(build, target);
      // Puts the previous backup back when the new one could not be moved in.
      if (!done && previous) platform::WinMoveFile(aside, target);
      Tell(onFileStep);
    }
    if (done && previous) {
      platform::RemoveFolderTree(aside);
      Tell(onFileStep);
    }
    RemoveIfEmpty(exeDir_ + kAside);
  }
  // After a successful swap the build folder has become the target, so only a failure leaves one
  // to delete.
  if (!done) platform::RemoveFolderTree(build);
  RemoveIfEmpty(exeDir_ + kBuilds);
  return done ? Result::Done : Result::Failed;
}

BackupRestore::Result BackupRestore::Restore(const std::string& name, const std::function<void()>& closeTables) {
  const std::string source = BackupFolder(name);
  if (!IsBackupName(name) || !IsRealFolder(source)) return Result::BadFolder;
  // Comes before LiveFilesFree, so that tables the program itself holds open can be closed before
  // the live files are checked for other opens.
  if (closeTables) closeTables();
  const std::string staging = exeDir_ + kStaging;
  platform::RemoveFolderTree(staging);
  // A staging folder that survives could still hold old copies or an old mark, and the commit
  // would take them for this restore's.
  if (EntryExists(staging)) return Result::Failed;

  bool staged = CopyLayout(LayoutFiles(source + "\\", staging));
  // The live files are checked before the mark is written, because once it exists the next start
  // carries the restore through.
  if (staged && LiveFilesFree(LayoutFiles(staging, exeDir_))) {
    staged = WriteMark(exeDir_ + kMark);
    Tell(onFileStep);
  } else {
    staged = false;
  }
  if (!staged) {
    // The mark lies inside this folder, so one that was created but not flushed disappears with
    // it.
    platform::RemoveFolderTree(staging);
    return Result::Failed;
  }
  // A rename that fails here keeps the staged copies for the next start, unlike the failures
  // above, which drop them.
  return CommitStagedRestore(exeDir_, onFileStep) ? Result::Done : Result::Failed;
}

void RecoverBackupRestore(const std::string& exeDir) {
  const std::string asideRoot = exeDir + kAside;
  for (const platform::FolderEntry& entry : platform::ListFolderEntries(asideRoot)) {
    const std::string aside = asideRoot + "\\" + entry.name;
    const std::string target = exeDir + "backup\\" + entry.name;
    // An existing target means the new backup was moved in and the old one is obsolete; without a
    // target the swap stopped halfway and the old one returns.
    if (EntryExists(target)) platform::RemoveFolderTree(aside);
    else if (platform::ForceFolders(exeDir + "backup")) platform::WinMoveFile(aside, target);
  }
  RemoveIfEmpty(asideRoot);
  platform::RemoveFolderTree(exeDir + kBuilds);
  if (IsPlainFile(exeDir + kMark)) CommitStagedRestore(exeDir, {});
  else platform::RemoveFolderTree(exeDir + kStaging);
}

}  // namespace stats
