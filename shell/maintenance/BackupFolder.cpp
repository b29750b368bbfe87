/*
 * Names, empties and settles backup folders. Clearing is selective: an entry must pass each test
 * in turn before it is deleted.
 */
#include "shell/maintenance/BackupFolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>

#include "platform/files/FolderTree.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/paradox/ParadoxTransaction.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/CodeLibraryBackupPair.h"

namespace shell {

std::string DefaultBackupFolderName(int year, int month, int day) {
  char month2[8], day2[8];
  std::snprintf(month2, sizeof month2, "%02d", month);
  std::snprintf(day2, sizeof day2, "%02d", day);
  return std::to_string(year) + platform::Gbk("年") + month2 + platform::Gbk("月") + day2 + platform::Gbk("日");
}

void ClearBackupFolder(const std::string& winFolder, const std::set<std::string>& keep) {
  for (const platform::FolderEntry& entry : platform::ListFolderEntries(winFolder)) {
    if (entry.folder || entry.name.empty() || entry.name[0] == '.') continue;
    // Only the entry's name is upper-cased here, so a lower-case name in keep would match nothing.
    if (keep.count(platform::GbkUpperAscii(entry.name)) != 0) continue;
    const std::string file = winFolder + "\\" + entry.name;
    struct stat st {};
    // lstat describes a link itself, not its target, so a link fails the regular-file test.
    if (::lstat(platform::WinPathToLinux(file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Without a write bit for owner, group or others the file counts as read-only: mode 0444
    // stays, 0644 goes.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) continue;
    platform::WinDeleteFile(file);  // one held by another program stays
  }
}

void SettleBackupFolder(const std::string& winFolder) {
  try {
    // The exception is caught here so that the code-library step below still runs.
    platform::SettleParadoxFolder(winFolder);
  } catch (const std::exception&) {
    // Left for the next use; the tables are read as they are.
  }
  SettleCodeLibraryBackup(winFolder);
}

}  // namespace shell
