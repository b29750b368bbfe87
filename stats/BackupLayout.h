#pragma once
// BackupLayout: the files a backup holds and the file steps the backup jobs are built
// from. A root is a folder holding public\ and data\ (the program folder, a backup, a
// half-built backup or a restore's copies), Windows form with a trailing "\". The swap
// steps themselves (RenameOver, HeldByAnotherOpen) are the platform's (FileSwap.h).

#include <string>
#include <vector>

namespace stats {

struct LayoutFile {
  std::string from, to;  // Windows form
  bool required = false;  // the public files: a missing one fails the job
};

// The files of the layout from one root to another, in copy order: the public files,
// then every set folder of `fromRoot`'s data\ (names without "."; real folders, in
// the order the file system gives) with those of its files that exist.
std::vector<LayoutFile> LayoutFiles(const std::string& fromRoot, const std::string& toRoot);

// A plain file (not a folder, not a link).
bool IsPlainFile(const std::string& winPath);
// An existing entry of any kind, links included.
bool EntryExists(const std::string& winPath);
// A real folder (not a link to one).
bool IsRealFolder(const std::string& winPath);
// Copies a plain file to a new file, flushed to the disk, making its folders.
bool CopyToDisk(const std::string& from, const std::string& to);
// Flushes the entries of the folders the files were copied into, and of the folder
// above them, so that the copies are found after a power cut.
bool FlushFolders(const std::vector<LayoutFile>& files);
// Writes an empty file flushed to the disk, with its folder's entry.
bool WriteMark(const std::string& winPath);
// Deletes a file and flushes its folder's entry.
bool DeleteMark(const std::string& winPath);

}  // namespace stats
