#include "engine/storage/TableJournalFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/base/OSCalls.h"
#include "engine/storage/TableCommitMark.h"
#include "engine/storage/TableFileNames.h"
#include "engine/storage/TableOpenGate.h"
#include "platform/files/WinPath.h"

namespace korvel {

bool WriteSteppedAt(int fd, std::span<const uint8_t> bytes, int64_t offset) {
  const TFileStepOutcome outcome = FileStep(TFileStep::Write);
  if (outcome == TFileStepOutcome::Fail) {
    errno = FileFaultError();
    return false;
  }
  if (outcome == TFileStepOutcome::CutShort) bytes = bytes.first(bytes.size() / 2);
  while (!bytes.empty()) {
    CountFileSystemCall();
    const ssize_t done = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(done));
    offset += done;
  }
  if (outcome == TFileStepOutcome::Proceed) return true;
  errno = FileFaultError();
  return false;
}

namespace {

// Sets the file's length. One write step of the failing-file seam, as setting a file's
// end is in the file layer.
bool SetLengthOf(int fd, int64_t length) {
  if (FileStep(TFileStep::Write) != TFileStepOutcome::Proceed) {
    errno = FileFaultError();
    return false;
  }
  CountFileSystemCall();
  return ::ftruncate(fd, length) == 0;
}

// Reads the whole of `image` from offset 0; the image ends where the file did. One
// read step of the failing-file seam.
bool ReadAllAt(int fd, std::vector<uint8_t>& image) {
  if (FileStep(TFileStep::Read) != TFileStepOutcome::Proceed) {
    errno = FileFaultError();
    return false;
  }
  size_t at = 0;
  while (at < image.size()) {
    CountFileSystemCall();
    const ssize_t got = ::pread(fd, image.data() + at, image.size() - at, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    at += static_cast<size_t>(got);
  }
  image.resize(at);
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
  enum class TOpened { Alone, HeldByAnotherOpen, Refused };
  // Opens the files and holds the data file alone. A file that exists but cannot be
  // opened for writing refuses the write back: leaving it out would lose its part.
  TOpened Open(const std::array<std::string, kJournalFileCount>& paths) {
    for (int i = 0; i < kJournalFileCount; ++i) {
      if (paths[i].empty()) continue;
      fds_[i] = ::open(platform::WinPathToLinux(paths[i]).c_str(), O_RDWR | O_CLOEXEC);
      if (fds_[i] < 0 && (i == kJournalData || errno != ENOENT)) return TOpened::Refused;
    }
    if (::flock(fds_[kJournalData], LOCK_EX | LOCK_NB) == 0) return TOpened::Alone;
    return errno == EWOULDBLOCK ? TOpened::HeldByAnotherOpen : TOpened::Refused;
  }
  // After a failure nothing more is written: the journal stays, and the next owner
  // writes it back whole.
  void WriteAt(TJournalFile file, int64_t offset, std::span<const uint8_t> bytes) override {
    if (!failed_ && fds_[file] >= 0 && !WriteSteppedAt(fds_[file], bytes, offset)) failed_ = true;
  }
  void SetLength(TJournalFile file, int64_t length) override {
    if (!failed_ && fds_[file] >= 0 && !SetLengthOf(fds_[file], length)) failed_ = true;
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

std::string JournalPathOf(const std::string& dataFileWinPath) {
  std::string path = platform::WinPathToLinux(dataFileWinPath);
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + std::string(kJournalFileExt);
}

bool TTableJournalFile::OpenNamed() {
  struct stat opened;
  if (shared_ && fd_ >= 0) CountFileSystemCall();
  if (fd_ >= 0 && (!shared_ || (::fstat(fd_, &opened) == 0 && opened.st_nlink > 0))) return true;
  Close();
  CountFileSystemCall();
  fd_ = ::open(linuxPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

bool TTableJournalFile::Append(std::span<const uint8_t> segment, bool sync) {
  if (end_ == 0 && !OpenNamed()) return false;
  if (!WriteSteppedAt(fd_, segment, end_)) return false;
  end_ += static_cast<int64_t>(segment.size());
  if (!sync) return true;
  CountFileSystemCall();
  return ::fdatasync(fd_) == 0;
}

bool TTableJournalFile::Cut() {
  if (fd_ < 0) return true;
  static constexpr uint8_t kNoMagic[4] = {};
  if (!WriteSteppedAt(fd_, kNoMagic, 0)) return false;
  end_ = 0;
  return true;
}

// Segments after the first share its stamp: a cut after it shortens the file, so that
// none of the segments cut off can be taken for a later one of the same write.
bool TTableJournalFile::CutTo(int64_t end) {
  if (end == 0) return Cut();
  if (fd_ < 0 || end >= end_) return true;
  if (!SetLengthOf(fd_, end)) return false;
  end_ = end;
  return true;
}

bool TTableJournalFile::ReadStarted(std::vector<uint8_t>& image) {
  image.clear();
  if (!OpenNamed()) return false;
  uint8_t magic[4];
  CountFileSystemCall();
  if (::pread(fd_, magic, sizeof magic, 0) != sizeof magic || GetU32(magic) != kJournalMagic) return false;
  // A journal that started but cannot be read must not pass for none: the next write
  // would cut it, and the interrupted write it guards would stay in the files.
  struct stat st;
  CountFileSystemCall();
  if (::fstat(fd_, &st) != 0) RaiseTableError(KORVEL_READERR, linuxPath_);
  image.resize(static_cast<size_t>(st.st_size));
  if (!ReadAllAt(fd_, image)) RaiseTableError(KORVEL_READERR, linuxPath_);
  return true;
}

void TTableJournalFile::Close() {
  if (fd_ >= 0) {
    CountFileSystemCall();
    ::close(fd_);
  }
  fd_ = -1;
  end_ = 0;
}

bool ReadJournalFile(const std::string& linuxPath, std::vector<uint8_t>& image) {
  image.clear();
  const int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool read = ::fstat(fd, &st) == 0;
  if (read) {
    image.resize(static_cast<size_t>(st.st_size));
    read = ReadAllAt(fd, image);
  }
  ::close(fd);
  return read;
}

bool JournalStarted(const std::string& linuxPath) {
  const int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t magic[4];
  const bool started = ::pread(fd, magic, sizeof magic, 0) == sizeof magic && GetU32(magic) == kJournalMagic;
  ::close(fd);
  return started;
}

bool RemoveJournalFile(const std::string& linuxPath, bool evenWithContent) {
  if (!evenWithContent && JournalStarted(linuxPath)) return false;
  return ::unlink(linuxPath.c_str()) == 0 || errno == ENOENT;
}

bool RecoverUnopenedTable(const std::array<std::string, kJournalFileCount>& tablePaths) {
  const std::string journal = JournalPathOf(tablePaths[kJournalData]);
  struct stat st;
  if (::stat(journal.c_str(), &st) != 0) return false;
  // A started journal that cannot be written back now refuses the open: its write is
  // still half done in the files the open would read.
  const auto refuse = [&](uint16_t code) {
    if (JournalStarted(journal)) RaiseTableError(code, journal);
    return false;
  };
  // Holding the data file alone refuses every other open of it: the opens of other
  // processes wait at the gate meanwhile.
  TTableOpenGate gate;
  if (!gate.Enter(tablePaths[kJournalData], true)) {
    // Without a data file the open that follows says what is missing.
    if (::stat(platform::WinPathToLinux(tablePaths[kJournalData]).c_str(), &st) != 0) return false;
    return refuse(KORVEL_LOCKTIMEOUT);
  }
  TUnopenedTableFiles files;
  switch (files.Open(tablePaths)) {
    case TUnopenedTableFiles::TOpened::Alone:
      break;
    case TUnopenedTableFiles::TOpened::HeldByAnotherOpen:
      // The journal is that open's: its writer is still at work, or its next write
      // puts the journal back under the table's write lock.
      return false;
    case TUnopenedTableFiles::TOpened::Refused:
      return refuse(KORVEL_WRITEERR);
  }
  // The last user's close may have removed the journal since it was seen; with the
  // table held alone nobody removes or starts one now.
  if (::stat(journal.c_str(), &st) != 0) return false;
  // Unread, the journal would leave the interrupted write in the files the open reads.
  std::vector<uint8_t> image;
  if (!ReadJournalFile(journal, image)) RaiseTableError(KORVEL_READERR, journal);
  // The write of a commit over several tables that its mark says was committed stays:
  // the commit's other tables keep theirs.
  if (CutIfCommitted(journal, image, [&] { return RemoveJournalFile(journal, true); })) return false;
  const size_t replayed = ReplayJournal(image, files);
  // A journal that could not be written back stays for the next owner.
  if (replayed > 0 && !files.Finish()) RaiseTableError(KORVEL_WRITEERR, journal);
  RemoveJournalFile(journal, true);
  return replayed > 0;
}

}  // namespace korvel
