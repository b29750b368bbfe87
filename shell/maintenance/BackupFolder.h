#pragma once
// The folders of the information-management backups: the default folder name of a
// day, emptying a folder before a backup fills it again, and settling what a stopped
// program left in one before it is used again.

#include <set>
#include <string>

namespace shell {

// The default folder name of a day: YYYY年MM月DD日 (GBK), month and day of two digits.
std::string DefaultBackupFolderName(int year, int month, int day);

// Deletes the writable plain files of the folder; read-only files, sub-folders, links,
// names starting with "." and the names in `keep` (upper-case, compared without regard
// to ASCII case) stay. Links are never followed.
void ClearBackupFolder(const std::string& winFolder, const std::set<std::string>& keep = {});

// Settles a backup into the folder that a stopped program left, before the folder is
// read or written again: a Paradox commit cut short is completed, then a code-library
// pair is finished or undone (CodeLibraryBackupPair.h). A folder that cannot be
// settled (a read-only medium) is used as it is.
void SettleBackupFolder(const std::string& winFolder);

}  // namespace shell
