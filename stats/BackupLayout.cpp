/*
 * Lists the files that make up a backup and does the copying, flushing and marking that backup and
 * restore jobs rely on. LayoutFiles pairs each source with its destination, CopyToDisk handles one
 * pair, and FlushFolders runs once after the copies to make their folder entries durable. Paths
 * arrive in Windows form and are converted just before each system call. Failures come back as
 * false, without an exception or a message.
 */
#include "stats/BackupLayout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/files/FileSwap.h"
#include "platform/files/FolderTree.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"

namespace stats {
namespace {

const char* const kPublicFiles[] = {"tb.dat", "tb.idx", "user.dat", "user.idx", "alldw.dat", "alldw.idx", "data.dat"};
const char* const kSetFiles[] = {"data.dat", "data.blb", "data.idx", "zb.dat", "zb.blb", "zb.idx"};

// Uses lstat, so a link is reported as a link and not as its target; IsPlainFile and IsRealFolder
// depend on that to refuse links.
bool LinuxStat(const std::string& winPath, struct stat& st) {
  return ::lstat(platform::WinPathToLinux(winPath).c_str(), &st) == 0;
}

// The flags decide the use: read-only flushes an existing file or folder, while O_CREAT with
// O_TRUNC makes an empty file. The mode 0666 matters only when a file is created.
bool Flush(const std::string& linuxPath, int flags) {
  const int fd = ::open(linuxPath.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  // The close stands first so that the descriptor is released even when fsync failed.
  return ::close(fd) == 0 && flushed;
}

}  // namespace

std::vector<LayoutFile> LayoutFiles(const std::string& fromRoot, const std::string& toRoot) {
  std::vector<LayoutFile> files;
  // Listed without looking whether they exist, so a missing public file makes its copy fail
  // instead of being passed over. Set files are looked up first and left out when absent.
  for (const char* name : kPublicFiles)
    files.push_back({fromRoot + "public\\" + name, toRoot + "public\\" + name, true});
  for (const platform::FolderEntry& entry : platform::ListFolderEntries(fromRoot + "data")) {
    // The test for a dot also drops "." and "..".
    if (!entry.folder || entry.name.find('.') != std::string::npos) continue;
    for (const char* name : kSetFiles) {
      const std::string from = fromRoot + "data\\" + entry.name + "\\" + name;
      if (IsPlainFile(from)) files.push_back({from, toRoot + "data\\" + entry.name + "\\" + name, false});
    }
  }
  return files;
}

bool IsPlainFile(const std::string& winPath) {
  struct stat st {};
  return LinuxStat(winPath, st) && S_ISREG(st.st_mode);
}

bool EntryExists(const std::string& winPath) {
  struct stat st {};
  return LinuxStat(winPath, st);
}

bool IsRealFolder(const std::string& winPath) {
  struct stat st {};
  // The trailing "\" has to go: with a slash at the end lstat would follow a link and report the
  // folder behind it.
  return LinuxStat(platform::ExcludeTrailingBackslash(winPath), st) && S_ISDIR(st.st_mode);
}

bool CopyToDisk(const std::string& from, const std::string& to) {
  if (!IsPlainFile(from) || !platform::ForceFolders(platform::ExtractFileDir(to)) ||
      !platform::WinCopyFile(from, to, true))
    return false;
  // A copy that is not writable could not be removed again nor written once restored.
  const std::string copy = platform::WinPathToLinux(to);
  struct stat st {};
  // The mask strips the file type bits from st_mode, leaving what chmod takes; a copy with mode
  // 0444 becomes 0644.
  if (::stat(copy.c_str(), &st) != 0 || ::chmod(copy.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) return false;
  return Flush(copy, O_RDONLY);
}

bool FlushFolders(const std::vector<LayoutFile>& files) {
  std::set<std::string> folders;
  // The set reduces the many files of one folder to a single flush.
  for (const LayoutFile& file : files) folders.insert(platform::ExtractFileDir(file.to));
  if (folders.empty()) return true;
  folders.insert(platform::ExtractFileDir(*folders.begin()));  // the root below the public folder
  bool flushed = true;
  // Flush stands before `&& flushed`, so the remaining folders are still flushed after one has
  // failed.
  for (const std::string& folder : folders)
    flushed = Flush(platform::WinPathToLinux(folder), O_RDONLY | O_DIRECTORY) && flushed;
  return flushed;
}

bool WriteMark(const std::string& winPath) {
  return Flush(platform::WinPathToLinux(winPath), O_WRONLY | O_CREAT | O_TRUNC) && platform::FlushFolderOf(winPath);
}

bool DeleteMark(const std::string& winPath) {
  // A mark that is already gone counts as a failure, because unlink fails on it.
  return ::unlink(platform::WinPathToLinux(winPath).c_str()) == 0 && platform::FlushFolderOf(winPath);
}

}  // namespace stats
