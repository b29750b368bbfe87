/*
 * Lists and deletes folders through open descriptors: entries below the top folder are examined,
 * opened and deleted relative to their open parent, so a path renamed during the walk does not
 * redirect it. DeleteFolderTree opens the top folder and EmptyFolder recurses from there;
 * RemoveFolderTree then takes away the top folder itself. RawNames supplies the names as stored,
 * and UsableEntryName decides which of them are touched.
 */
#include "platform/files/FolderTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/files/FileFaultSeam.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

bool HasWriteBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// The raw names of an open folder, read before any of them is deleted.
std::vector<std::string> RawNames(int folderFd) {
  std::vector<std::string> names;
  // closedir also closes the descriptor behind the stream, so a duplicate is handed over and
  // folderFd stays usable for the deletions.
  const int readFd = ::dup(folderFd);
  if (readFd < 0) return names;
  DIR* dir = ::fdopendir(readFd);
  if (!dir) {
    ::close(readFd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// The folder opened for walking, never through a link; -1 when it cannot be entered.
int OpenFolder(int parentFd, const char* name) {
  return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void MakeWritable(int folderFd) {
  struct stat st {};
  // The mask drops the file type and keeps the permission and special bits, so 0555 becomes 0755.
  if (::fstat(folderFd, &st) == 0 && (st.st_mode & S_IWUSR) == 0) ::fchmod(folderFd, (st.st_mode & 07777) | S_IWUSR);
}

// A file without write bits or held by another open stays, as Windows keeps them.
void DeleteEntryFile(int folderFd, const std::string& name, const struct stat& st) {
  if (!S_ISLNK(st.st_mode)) {
    if (!HasWriteBits(st.st_mode)) return;
    // O_NONBLOCK keeps a FIFO without a writer from stalling the walk. A file that cannot be
    // opened skips the lock test and goes on to the delete.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
      ::close(fd);
      if (held) return;
    }
  }
  if (FileStepAllowed(TFileStep::Delete)) ::unlinkat(folderFd, name.c_str(), 0);
}

// Deletes what the open folder holds; true when it held nothing (not even entries
// the walk may not use).
bool EmptyFolder(int folderFd) {
  MakeWritable(folderFd);
  const std::vector<std::string> names = RawNames(folderFd);
  for (const std::string& name : names) {
    if (UsableEntryName(name).empty()) continue;
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      DeleteEntryFile(folderFd, name, st);
      continue;
    }
    const int sub = OpenFolder(folderFd, name.c_str());
    if (sub < 0) continue;
    EmptyFolder(sub);
    ::close(sub);
    // A sub-folder that kept an entry makes this call fail and stays, so the recursion's result is
    // not needed.
    if (FileStepAllowed(TFileStep::Delete)) ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
  }
  // Judged by the names read at the start: a folder whose content was just deleted still gives
  // false.
  return names.empty();
}

}  // namespace

std::string UsableEntryName(std::string_view linuxName) {
  if (linuxName.empty() || linuxName == "." || linuxName == "..") return {};
  for (const char c : linuxName) {
    // As a signed char, a UTF-8 byte such as 0xE4 would be negative and count as a control byte.
    const auto b = static_cast<unsigned char>(c);
    if (b == '\\' || b < 0x20 || b == 0x7F) return {};
  }
  std::string gbk = Utf8ToGbk(linuxName);
  if (GbkToUtf8(gbk) != linuxName) return {};
  return gbk;
}

std::vector<FolderEntry> ListFolderEntries(std::string_view winFolder) {
  std::vector<FolderEntry> entries;
  const std::string path = WinPathToLinux(winFolder);
  const int fd = OpenFolder(AT_FDCWD, path.c_str());
  if (fd < 0) return entries;
  for (const std::string& name : RawNames(fd)) {
    std::string gbk = UsableEntryName(name);
    struct stat st {};
    if (gbk.empty() || ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back({std::move(gbk), S_ISDIR(st.st_mode)});
  }
  ::close(fd);
  return entries;
}

bool DeleteFolderTree(std::string_view winFolder) {
  const std::string path = WinPathToLinux(ExcludeTrailingBackslash(winFolder));
  const int fd = OpenFolder(AT_FDCWD, path.c_str());
  if (fd < 0) return false;
  const bool heldNothing = EmptyFolder(fd);
  ::close(fd);
  // rmdir refuses a folder that has entries, so a listing that failed and came back empty removes
  // nothing.
  if (heldNothing && FileStepAllowed(TFileStep::Delete)) ::rmdir(path.c_str());
  return true;
}

bool RemoveFolderTree(std::string_view winFolder) {
  if (winFolder.empty()) return false;
  if (!DeleteFolderTree(winFolder)) return false;
  const std::string path = WinPathToLinux(ExcludeTrailingBackslash(winFolder));
  struct stat st {};
  // A folder that was empty from the start is already gone here; one that had content still stands
  // and is removed below.
  if (::lstat(path.c_str(), &st) != 0) return true;
  return FileStepAllowed(TFileStep::Delete) && ::rmdir(path.c_str()) == 0;
}

bool ForceFolders(std::string_view winFolder) {
  const std::string path = WinPathToLinux(ExcludeTrailingBackslash(winFolder));
  std::error_code error;
  // The error is not consulted: the lstat below decides, so a folder that already existed counts
  // as success.
  std::filesystem::create_directories(path, error);
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
