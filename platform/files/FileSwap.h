#pragma once
// The steps a backup or restore swaps files with, so that a failure or a killed
// program leaves the old file or the new one, never a mix: new contents are written
// beside the target and renamed over it, and a file that is replaced can wait aside
// until its successor has been accepted. Both programs' backups use them. Each rename,
// link and delete asks the failing-file seam first.

#include <string>

namespace platform {

// Whether another open refuses an exclusive hold of the file.
bool HeldByAnotherOpen(const std::string& winPath);

// Renames `from` over `to` (an existing file is replaced), making `to`'s folders,
// and flushes the folder's entries so that the rename survives a power cut.
bool RenameOver(const std::string& from, const std::string& to);

// Flushes the entries of the folder holding the path.
bool FlushFolderOf(const std::string& winPath);

// Gives the file `file` the second name `aside` (an earlier file of that name is
// replaced), so that its contents stay reachable after `file` is renamed over. Both
// must lie in one folder.
bool KeepAside(const std::string& file, const std::string& aside);

}  // namespace platform
