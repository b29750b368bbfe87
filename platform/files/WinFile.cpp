#include "platform/files/WinFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "platform/files/FileFaultSeam.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

constexpr uint32_t kCopyChunk = 65536;

struct HeldRange {
  uint64_t start;
  uint64_t length;
  uint64_t last() const { return start + length - 1; }
};

// One open file description and what this process knows about it.
struct OpenFile {
  int fd = -1;
  std::string linuxPath;
  bool writable = false;
  bool deleteOnClose = false;
  std::mutex rangesMutex;
  std::vector<HeldRange> held;
};

struct Registry {
  std::mutex mutex;
  std::map<WinHandle, std::shared_ptr<OpenFile>> files;
  WinHandle lastHandle = 0;
};

// Counts the handles taken out of the registry, so that what a thread remembers of its
// look-ups (RememberedFiles) is dropped once any handle has been closed since.
constinit std::atomic<uint64_t> handleRemovals{0};

Registry& Handles() {
  static Registry registry;
  return registry;
}

WinHandle Register(std::shared_ptr<OpenFile> file) {
  Registry& r = Handles();
  std::lock_guard<std::mutex> guard(r.mutex);
  do {
    r.lastHandle = r.lastHandle == std::numeric_limits<WinHandle>::max() ? 1 : r.lastHandle + 1;
  } while (r.files.count(r.lastHandle));
  r.files.emplace(r.lastHandle, std::move(file));
  return r.lastHandle;
}

// The open file of a handle (taken out of the registry with `unregister`); nullptr and
// EBADF for a handle that is not open.
std::shared_ptr<OpenFile> Lookup(WinHandle handle, bool unregister = false) {
  Registry& r = Handles();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto it = r.files.find(handle);
  if (it == r.files.end()) {
    errno = EBADF;
    return nullptr;
  }
  std::shared_ptr<OpenFile> file = it->second;
  if (unregister) {
    r.files.erase(it);
    handleRemovals.fetch_add(1, std::memory_order_release);
  }
  return file;
}

// The open files that this thread looked up last. A statement reads and locks the same
// few files again and again; asking the registry each time takes its lock and walks
// its map. What is remembered holds while no handle has been closed since (a handle
// number comes back only after its handle was closed), and keeps its open files alive.
class RememberedFiles {
 public:
  OpenFile* Find(WinHandle handle, uint64_t removals) {
    if (removals != removals_) {
      Forget(removals);
      return nullptr;
    }
    for (const Entry& entry : entries_) {
      if (entry.handle == handle) return entry.file.get();
    }
    return nullptr;
  }

  OpenFile* Remember(WinHandle handle, std::shared_ptr<OpenFile> file) {
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    entry = {handle, std::move(file)};
    return entry.file.get();
  }

 private:
  [[gnu::noinline]] void Forget(uint64_t removals) {
    entries_ = {};
    removals_ = removals;
  }

  struct Entry {
    WinHandle handle = kInvalidWinHandle;
    std::shared_ptr<OpenFile> file;
  };
  std::array<Entry, 4> entries_;
  size_t next_ = 0;
  uint64_t removals_ = 0;
};

thread_local RememberedFiles rememberedFiles;

[[gnu::noinline]] OpenFile* LookupAndRemember(WinHandle handle) {
  std::shared_ptr<OpenFile> file = Lookup(handle);
  if (!file) return nullptr;
  return rememberedFiles.Remember(handle, std::move(file));
}

// The open file of a handle, good until this thread's next look-up; nullptr and EBADF
// for a handle that is not open.
OpenFile* Find(WinHandle handle) {
  // Read before the registry is asked: a close after this read is seen next time.
  const uint64_t removals = handleRemovals.load(std::memory_order_acquire);
  if (OpenFile* file = rememberedFiles.Find(handle, removals)) return file;
  return LookupAndRemember(handle);
}

bool HasWriteBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Holds a file against every other open while it is deleted or moved. Taking it fails
// with the sharing error when any open (of this process or another) holds the file.
class ExclusiveHold {
 public:
  ~ExclusiveHold() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Take(const std::string& linuxPath) {
    fd_ = ::open(linuxPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return true;  // unreadable: nobody can be told apart, go on as the OS lets us
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    errno = kWinSharingViolation;
    return false;
  }
  // The held file, open for reading; -1 when it could not be opened.
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

int OpenFlags(uint32_t access, WinCreation creation) {
  int flags = O_CLOEXEC;
  bool read = (access & kGenericRead) != 0;
  bool write = (access & kGenericWrite) != 0;
  flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (creation != WinCreation::OpenExisting) flags |= O_CREAT;
  if (creation == WinCreation::CreateNew) flags |= O_EXCL;
  return flags;
}

// What the file's present state forbids before the OS is asked.
bool CheckBeforeOpen(const std::string& linuxPath, uint32_t access, WinCreation creation) {
  struct stat st;
  if (::stat(linuxPath.c_str(), &st) != 0) return true;  // absent: the open reports it
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (creation == WinCreation::CreateNew) {
    errno = EEXIST;
    return false;
  }
  bool writes = (access & kGenericWrite) != 0 || creation == WinCreation::CreateAlways;
  if (writes && !HasWriteBits(st.st_mode)) {
    errno = EACCES;
    return false;
  }
  return true;
}

int FailWith(int fd, int error) {
  ::close(fd);
  errno = error;
  return -1;
}

// Writes go to the file in pieces of at most this many bytes. The page cache keeps a
// long write's pages as one unit as large as the write, and every later small write
// into such a unit walks all of its blocks: on a table written in long runs, a record
// delete (a dozen small writes) spent a fifth of its time there.
constexpr uint64_t kWritePiece = 64 * 1024;

// Reads or writes `count` bytes at `offset`; short only at the end of the file.
int64_t Transfer(int fd, uint8_t* buffer, uint32_t count, bool writing, int64_t offset) {
  uint64_t done = 0;
  while (done < count) {
    const off_t at = static_cast<off_t>(offset + static_cast<int64_t>(done));
    const size_t piece = writing ? std::min<uint64_t>(count - done, kWritePiece) : count - done;
    ssize_t n = writing ? ::pwrite(fd, buffer + done, piece, at) : ::pread(fd, buffer + done, piece, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

std::string ParentOf(const std::string& linuxPath) {
  size_t slash = linuxPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : linuxPath.substr(0, slash);
}

// Each chunk written is a write step of the failing-file seam.
bool CopyContents(int from, int to) {
  std::vector<uint8_t> chunk(kCopyChunk);
  for (int64_t offset = 0;;) {
    int64_t n = Transfer(from, chunk.data(), kCopyChunk, false, offset);
    if (n < 0) return false;
    if (n == 0) return true;
    const TFileStepOutcome step = FileStep(TFileStep::Write);
    if (step != TFileStepOutcome::Proceed) {
      if (step == TFileStepOutcome::CutShort) Transfer(to, chunk.data(), static_cast<uint32_t>(n / 2), true, offset);
      errno = FileFaultError();
      return false;
    }
    if (Transfer(to, chunk.data(), static_cast<uint32_t>(n), true, offset) != n) return false;
    offset += n;
  }
}

// One GBK character per element, upper-cased as ASCII.
std::vector<std::string> Characters(std::string_view text) {
  std::string upper = GbkUpperAscii(text);
  std::vector<std::string> out;
  for (size_t i = 0; i < upper.size(); ++i) {
    size_t n = IsGbkLeadPairAt(upper, i) ? 2 : 1;
    out.push_back(upper.substr(i, n));
    i += n - 1;
  }
  return out;
}

bool Matches(const std::vector<std::string>& pattern, size_t p, const std::vector<std::string>& name, size_t n) {
  while (p < pattern.size()) {
    if (pattern[p] == "*") {
      for (size_t k = n; k <= name.size(); ++k) {
        if (Matches(pattern, p + 1, name, k)) return true;
      }
      return false;
    }
    if (n >= name.size() || (pattern[p] != "?" && pattern[p] != name[n])) return false;
    ++p;
    ++n;
  }
  return n == name.size();
}

// Copies the open file from its start into a new target, with its mode and times;
// with failIfExists an existing target is refused (EEXIST), otherwise it is replaced
// unless it is read-only. A failed copy leaves no target behind.
// Gives the new copy the source's times and mode.
void TakeTimesAndMode(int toFd, const struct stat& source) {
  struct timespec times[2] = {source.st_atim, source.st_mtim};
  ::futimens(toFd, times);
  ::fchmod(toFd, source.st_mode & 07777);
}

// Replaces an existing target by a whole copy: the bytes go to a new file beside it,
// which is renamed over the target once complete, so a failed copy leaves the target
// as it was. A read-only target or one held by another open is refused, as an
// overwrite would be.
bool ReplaceByCopy(int fromFd, const struct stat& source, const std::string& to) {
  struct stat old;
  if (::stat(to.c_str(), &old) != 0) return false;
  if (S_ISDIR(old.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (!HasWriteBits(old.st_mode)) {
    errno = EACCES;
    return false;
  }
  ExclusiveHold hold;
  if (!hold.Take(to)) return false;
  if (!FileStepAllowed(TFileStep::Create)) return false;
  static std::atomic<unsigned> counter{0};
  const std::string side = to + ".copy-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool done = CopyContents(fromFd, fd) && ::fsync(fd) == 0;
  if (done) TakeTimesAndMode(fd, source);
  done = ::close(fd) == 0 && done && FileStepAllowed(TFileStep::Rename) && ::rename(side.c_str(), to.c_str()) == 0;
  if (!done) {
    const int error = errno;
    ::unlink(side.c_str());
    errno = error;
  }
  return done;
}

bool CopyOpenFileTo(int fromFd, std::string_view toWinPath, bool failIfExists) {
  struct stat st;
  if (::fstat(fromFd, &st) != 0) return false;
  if (!failIfExists) {
    const std::string to = WinPathToLinux(toWinPath);
    struct stat existing;
    if (::lstat(to.c_str(), &existing) == 0) return ReplaceByCopy(fromFd, st, to);
  }
  if (!FileStepAllowed(TFileStep::Create)) return false;
  WinHandle target = WinCreateFile(toWinPath, kGenericWrite, 0,
                                   failIfExists ? WinCreation::CreateNew : WinCreation::CreateAlways, 0);
  if (target < 0) return false;
  std::shared_ptr<OpenFile> to = Lookup(target);
  bool copied = CopyContents(fromFd, to->fd);
  int error = errno;
  if (copied) {
    TakeTimesAndMode(to->fd, st);
  } else {
    ::unlink(to->linuxPath.c_str());
  }
  WinCloseHandle(target);
  errno = error;
  return copied;
}

uint32_t AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kFileAttributeDirectory;
  return HasWriteBits(st.st_mode) ? kFileAttributeNormal : kFileAttributeReadOnly;
}

}  // namespace

int WinLastError() { return errno; }

WinHandle WinCreateFile(std::string_view winPath, uint32_t access, uint32_t shareMode, WinCreation creation,
                        uint32_t flagsAndAttributes) {
  auto file = std::make_shared<OpenFile>();
  file->linuxPath = WinPathToLinux(winPath);
  if (!CheckBeforeOpen(file->linuxPath, access, creation)) return kInvalidWinHandle;
  // Another process may delete or replace the file between our open and our share
  // lock; a file that no longer answers to its name is opened again, so we never write
  // to a file that has lost its name.
  constexpr int kOpenAttempts = 8;
  int fd = -1;
  for (int attempt = 0;; ++attempt) {
    fd = ::open(file->linuxPath.c_str(), OpenFlags(access, creation), 0666);
    if (fd < 0) return kInvalidWinHandle;
    struct stat st;
    if (::fstat(fd, &st) != 0) return FailWith(fd, errno);
    if (S_ISDIR(st.st_mode)) return FailWith(fd, EISDIR);
    // The share lock comes before any truncation, so a file held elsewhere is never
    // clobbered.
    if (::flock(fd, (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      return FailWith(fd, errno == EWOULDBLOCK ? kWinSharingViolation : errno);
    }
    struct stat named;
    if (::stat(file->linuxPath.c_str(), &named) == 0 && SameFile(st, named)) break;
    if (attempt + 1 >= kOpenAttempts) return FailWith(fd, ENOENT);
    ::close(fd);
  }
  if (creation == WinCreation::CreateAlways && ::ftruncate(fd, 0) != 0) return FailWith(fd, errno);
  if (flagsAndAttributes & kFileFlagSequentialScan) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  file->fd = fd;
  file->writable = (access & kGenericWrite) != 0;
  file->deleteOnClose = (flagsAndAttributes & kFileFlagDeleteOnClose) != 0;
  return Register(std::move(file));
}

bool WinCloseHandle(WinHandle handle) {
  std::shared_ptr<OpenFile> file = Lookup(handle, true);
  if (!file) return false;
  if (file->deleteOnClose) {
    // Only the file this handle opened: a file put in its place since is left alone.
    struct stat opened, named;
    if (::fstat(file->fd, &opened) == 0 && ::stat(file->linuxPath.c_str(), &named) == 0 && SameFile(opened, named)) {
      ::unlink(file->linuxPath.c_str());
    }
  }
  return ::close(file->fd) == 0;
}

namespace {

int64_t TransferAt(WinHandle handle, uint8_t* buffer, uint32_t count, bool writing, int64_t offset) {
  OpenFile* file = Find(handle);
  if (!file) return -1;
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  return Transfer(file->fd, buffer, count, writing, offset);
}

}  // namespace

int64_t WinReadFileAt(WinHandle handle, int64_t offset, void* buffer, uint32_t count) {
  return TransferAt(handle, static_cast<uint8_t*>(buffer), count, false, offset);
}

int64_t WinWriteFileAt(WinHandle handle, int64_t offset, const void* buffer, uint32_t count) {
  return TransferAt(handle, static_cast<uint8_t*>(const_cast<void*>(buffer)), count, true, offset);
}

int WinFileDescriptor(WinHandle handle) {
  OpenFile* file = Find(handle);
  return file ? file->fd : -1;
}

int64_t WinGetFileSize(WinHandle handle) {
  OpenFile* file = Find(handle);
  if (!file) return -1;
  struct stat st;
  if (::fstat(file->fd, &st) != 0) return -1;
  return st.st_size;
}

const uint8_t* WinMapViewOfFile(WinHandle handle, int64_t length) {
  OpenFile* file = Find(handle);
  if (!file || length <= 0) return nullptr;
  void* view = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, file->fd, 0);
  if (view == MAP_FAILED) return nullptr;
  // No read-ahead around touched pages: the reads land here and there.
  ::madvise(view, static_cast<size_t>(length), MADV_RANDOM);
  return static_cast<const uint8_t*>(view);
}

void WinUnmapViewOfFile(const uint8_t* view, int64_t length) {
  if (view != nullptr && length > 0) ::munmap(const_cast<uint8_t*>(view), static_cast<size_t>(length));
}

bool WinSetFileSize(WinHandle handle, int64_t size) {
  OpenFile* file = Find(handle);
  if (!file) return false;
  if (size < 0) {
    errno = EINVAL;
    return false;
  }
  return ::ftruncate(file->fd, static_cast<off_t>(size)) == 0;
}

bool WinFlushFileBuffers(WinHandle handle) {
  OpenFile* file = Find(handle);
  if (!file) return false;
  return ::fsync(file->fd) == 0;
}

bool WinLockFile(WinHandle handle, uint64_t start, uint64_t length) {
  OpenFile* file = Find(handle);
  if (!file) return false;
  constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  if (length == 0 || start > kMaxOffset || length - 1 > kMaxOffset - start) {
    errno = EINVAL;
    return false;
  }
  HeldRange wanted{start, length};
  std::lock_guard<std::mutex> guard(file->rangesMutex);
  for (const HeldRange& h : file->held) {
    if (wanted.start <= h.last() && h.start <= wanted.last()) {
      errno = EAGAIN;
      return false;
    }
  }
  // A write lock needs a descriptor open for writing; a handle opened for reading only
  // (the read-only fallback) takes a read lock, which still excludes every writer.
  struct flock fl = {};
  fl.l_type = file->writable ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  if (::fcntl(file->fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EACCES) errno = EAGAIN;
    return false;
  }
  file->held.push_back(wanted);
  return true;
}

bool WinUnlockFile(WinHandle handle, uint64_t start, uint64_t length) {
  OpenFile* file = Find(handle);
  if (!file) return false;
  std::lock_guard<std::mutex> guard(file->rangesMutex);
  auto it = std::find_if(file->held.begin(), file->held.end(),
                         [&](const HeldRange& h) { return h.start == start && h.length == length; });
  if (it == file->held.end()) {
    errno = kWinNotLocked;
    return false;
  }
  struct flock fl = {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  if (::fcntl(file->fd, F_OFD_SETLK, &fl) != 0) return false;
  file->held.erase(it);
  return true;
}

int32_t WinGetFileAttributes(std::string_view winPath) {
  struct stat st;
  if (::stat(WinPathToLinux(winPath).c_str(), &st) != 0) return -1;
  return static_cast<int32_t>(AttributesOf(st));
}

bool WinDeleteFile(std::string_view winPath) {
  std::string path = WinPathToLinux(winPath);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (!S_ISLNK(st.st_mode) && !HasWriteBits(st.st_mode)) {
    errno = EACCES;
    return false;
  }
  ExclusiveHold hold;
  if (!hold.Take(path)) return false;
  if (!FileStepAllowed(TFileStep::Delete)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool WinMoveFile(std::string_view fromWinPath, std::string_view toWinPath) {
  std::string from = WinPathToLinux(fromWinPath);
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return false;
  std::string to = WinPathToLinux(toWinPath);
  if (to == from) {
    // The target names the source itself: at most a change of letter case.
    to = ParentOf(from) + "/" + GbkToUtf8(ExtractFileName(toWinPath));
    if (to == from) return true;
  } else if (struct stat existing; ::lstat(to.c_str(), &existing) == 0) {
    errno = EEXIST;
    return false;
  }
  ExclusiveHold hold;
  if (!hold.Take(from)) return false;
  if (!FileStepAllowed(TFileStep::Rename)) return false;
  // The move is one step: a copy across file systems counts no steps of its own.
  TFileStepAlreadyAsked asked;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if ((errno == EINVAL || errno == ENOSYS) && !S_ISDIR(st.st_mode)) {
    // A file system without RENAME_NOREPLACE: link refuses an existing target too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    return ::unlink(from.c_str()) == 0;
  }
  if (errno == EXDEV && S_ISREG(st.st_mode)) {
    // The copy reads through the hold: an open of its own would be refused by it.
    bool copied = hold.Fd() >= 0 ? CopyOpenFileTo(hold.Fd(), toWinPath, true)
                                 : WinCopyFile(fromWinPath, toWinPath, true);
    if (!copied) return false;
    return ::unlink(from.c_str()) == 0;
  }
  return false;
}

bool WinCopyFile(std::string_view fromWinPath, std::string_view toWinPath, bool failIfExists) {
  WinHandle source = WinCreateFile(fromWinPath, kGenericRead, kFileShareRead, WinCreation::OpenExisting, 0);
  if (source < 0) return false;
  bool copied = CopyOpenFileTo(Lookup(source)->fd, toWinPath, failIfExists);
  int error = errno;
  WinCloseHandle(source);
  errno = error;
  return copied;
}

std::vector<WinFindData> WinFindFiles(std::string_view winPattern) {
  std::string folderWin = ExtractFilePath(winPattern);
  std::string namePattern = ExtractFileName(winPattern);
  if (namePattern == "*.*") namePattern = "*";
  std::string folder = folderWin.empty() ? "." : WinPathToLinux(folderWin);
  std::vector<std::string> pattern = Characters(namePattern);
  std::vector<WinFindData> found;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return found;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    std::string gbkName = Utf8ToGbk(name);
    if (!Matches(pattern, 0, Characters(gbkName), 0)) continue;
    struct stat st;
    if (::stat((folder + "/" + std::string(name)).c_str(), &st) != 0) continue;
    found.push_back({gbkName, AttributesOf(st), st.st_size, st.st_mtim.tv_sec});
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [](const WinFindData& a, const WinFindData& b) {
    return GbkCompareTextIgnoreAsciiCase(a.Name, b.Name) < 0;
  });
  return found;
}

bool WinCreateDirectory(std::string_view winPath) {
  if (!FileStepAllowed(TFileStep::Create)) return false;
  return ::mkdir(WinPathToLinux(winPath).c_str(), 0777) == 0;
}

bool WinRemoveDirectory(std::string_view winPath) {
  const std::string path = WinPathToLinux(ExcludeTrailingBackslash(winPath));
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  if (!FileStepAllowed(TFileStep::Delete)) return false;
  return ::rmdir(path.c_str()) == 0;
}

}  // namespace platform
