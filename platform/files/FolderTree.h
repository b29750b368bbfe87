#pragma once
// Folders walked and removed through their directory entries.
//
// - Symbolic links are never followed: a link is an entry of its own, deleted as a
//   file, and a link named as a folder cannot be entered.
// - A name holding "\" or a control byte, or one that does not turn into GBK and back
//   unchanged, cannot be written as a Windows-form path: such an entry is neither
//   listed nor used, so a folder named "..\x" reaches nothing outside its parent.
// - A folder without write bits is made writable before it is emptied (a folder's
//   read-only attribute does not keep its content); a file without write bits, or one
//   another open holds (an exclusive hold is refused), is not deleted and stays.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FolderEntry {
  std::string name;    // GBK
  bool folder = false;  // a real folder, not a link to one
};

// The GBK name of a directory entry the programs can use, empty when they cannot
// (see above; "." and ".." too).
std::string UsableEntryName(std::string_view linuxName);

// The usable entries of a folder in the order the file system returns them; empty
// when the folder cannot be read or is a link.
std::vector<FolderEntry> ListFolderEntries(std::string_view winFolder);

// Deletes the folder's content: every sub-folder with its own content, every other
// entry as a file. A folder that held nothing is removed itself. True when the folder
// could be searched; what could not be deleted stays without a report.
bool DeleteFolderTree(std::string_view winFolder);
// Nothing for an empty path; otherwise the folder's content and then the folder.
// True when the folder is gone.
bool RemoveFolderTree(std::string_view winFolder);

// Creates the folder with every missing parent; true when it is a folder afterwards
// (a link to one does not count).
bool ForceFolders(std::string_view winFolder);

}  // namespace platform
