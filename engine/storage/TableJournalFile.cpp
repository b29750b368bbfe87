#include "engine/storage/TableJournalFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/WinPath.h"

namespace korvel {
namespace {

bool WriteAllAt(int fd, std::span<const uint8_t> bytes, int64_t offset) {
  while (!bytes.empty()) {
    const ssize_t done = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(done));
    offset += done;
  }
  return true;
}

// The table's files opened by their own descriptors for a replay before any open of
// the file layer; a file that is missing is left alone.
class TUnopenedTableFiles : public TJournalTarget {
 public:
  ~TUnopenedTableFiles() override {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  // Opens the files; false when another open holds the data file.
  bool Open(const std::array<std::string, kJournalFileCount>& paths) {
    for (int i = 0; i < kJournalFileCount; ++i) {
      if (paths[i].empty()) continue;
      fds_[i] = ::open(platform::WinPathToLinux(paths[i]).c_str(), O_RDWR | O_CLOEXEC);
    }
    return fds_[kJournalData] >= 0 && ::flock(fds_[kJournalData], LOCK_EX | LOCK_NB) == 0;
  }
  void WriteAt(TJournalFile file, int64_t offset, std::span<const uint8_t> bytes) override {
    if (fds_[file] >= 0 && !WriteAllAt(fds_[file], bytes, offset)) failed_ = true;
  }
  void SetLength(TJournalFile file, int64_t length) override {
    if (fds_[file] >= 0 && ::ftruncate(fds_[file], length) != 0) failed_ = true;
  }
  // Everything written reached the files (and the disk).
  bool Finish() {
    for (int fd : fds_) {
      if (fd >= 0 && ::fsync(fd) != 0) failed_ = true;
    }
    return !failed_;
  }

 private:
  std::array<int, kJournalFileCount> fds_{-1, -1, -1};
  bool failed_ = false;
};

}  // namespace

TTableJournalFile::~TTableJournalFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TTableJournalFile::SetPath(const std::string& winPath) { linuxPath_ = platform::WinPathToLinux(winPath); }

bool TTableJournalFile::Append(std::span<const uint8_t> segment, bool sync) {
  if (fd_ < 0) {
    fd_ = ::open(linuxPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    end_ = 0;
  }
  if (!WriteAllAt(fd_, segment, end_)) return false;
  end_ += static_cast<int64_t>(segment.size());
  return !sync || ::fdatasync(fd_) == 0;
}

void TTableJournalFile::Remove() {
  if (fd_ < 0) return;
  ::unlink(linuxPath_.c_str());
  ::close(fd_);
  fd_ = -1;
  end_ = 0;
}

void TTableJournalFile::Leave() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  end_ = 0;
}

bool ReadJournalFile(const std::string& winPath, std::vector<uint8_t>& image) {
  image.clear();
  const int fd = ::open(platform::WinPathToLinux(winPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool read = ::fstat(fd, &st) == 0;
  if (read) {
    image.resize(static_cast<size_t>(st.st_size));
    size_t at = 0;
    while (read && at < image.size()) {
      const ssize_t got = ::pread(fd, image.data() + at, image.size() - at, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      at += static_cast<size_t>(got);
    }
    image.resize(at);
  }
  ::close(fd);
  return read;
}

bool RemoveJournalFile(const std::string& winPath) {
  return ::unlink(platform::WinPathToLinux(winPath).c_str()) == 0 || errno == ENOENT;
}

bool JournalFileExists(const std::string& winPath) {
  struct stat st;
  return ::stat(platform::WinPathToLinux(winPath).c_str(), &st) == 0;
}

bool RecoverUnopenedTable(const std::string& journalPath, const std::array<std::string, kJournalFileCount>& tablePaths) {
  if (!JournalFileExists(journalPath)) return false;
  TUnopenedTableFiles files;
  if (!files.Open(tablePaths)) return false;
  std::vector<uint8_t> image;
  if (!ReadJournalFile(journalPath, image)) return false;
  const size_t replayed = ReplayJournal(image, files);
  // A journal that could not be written back stays for the next owner.
  if (!files.Finish()) return false;
  RemoveJournalFile(journalPath);
  return replayed > 0;
}

}  // namespace korvel
