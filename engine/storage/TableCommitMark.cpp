#include "engine/storage/TableCommitMark.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/base/OSCalls.h"
#include "engine/storage/JournalChecksum.h"
#include "engine/storage/TTableJournal.h"
#include "engine/storage/TableJournalFile.h"
#include "platform/files/WholeFile.h"

namespace korvel {
namespace {

constexpr uint32_t kCommitMarkMagic = 0x4D434A4Bu;  // "KJCM"
constexpr size_t kOffLength = 4;
constexpr size_t kOffChecksum = 8;
constexpr size_t kOffBody = 12;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder as every process names it, whatever the current folder of the one that
// wrote the mark.
std::string AbsoluteFolder(const std::string& folder) {
  char resolved[PATH_MAX];
  return ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
}

struct TMarkContents {
  std::vector<TCommittedJournal> Journals;
  std::vector<std::string> Marks;
};

void PutPath(std::vector<uint8_t>& image, const std::string& path) {
  const size_t at = image.size();
  image.resize(at + 2 + path.size());
  PutU16(&image[at], static_cast<uint16_t>(path.size()));
  std::copy(path.begin(), path.end(), image.begin() + static_cast<std::ptrdiff_t>(at + 2));
}

std::vector<uint8_t> MarkImage(const TMarkContents& contents) {
  std::vector<uint8_t> image(kOffBody + 4);
  PutU32(&image[0], kCommitMarkMagic);
  PutU32(&image[kOffBody], static_cast<uint32_t>(contents.Journals.size()));
  for (const TCommittedJournal& journal : contents.Journals) {
    const size_t at = image.size();
    image.resize(at + 8);
    PutU64(&image[at], journal.Stamp);
    PutPath(image, journal.Path);
  }
  const size_t count = image.size();
  image.resize(count + 4);
  PutU32(&image[count], static_cast<uint32_t>(contents.Marks.size()));
  for (const std::string& mark : contents.Marks) PutPath(image, mark);
  PutU32(&image[kOffLength], static_cast<uint32_t>(image.size()));
  PutU32(&image[kOffChecksum], JournalChecksum(std::span<const uint8_t>(image).subspan(kOffChecksum + 4)));
  return image;
}

// Reads what a whole mark holds; nothing for a mark cut short or torn (its commit never
// reached its first cut).
class TMarkReader {
 public:
  explicit TMarkReader(std::span<const uint8_t> image) : image_(image) {}

  std::optional<TMarkContents> Contents() {
    if (image_.size() < kOffBody + 4 || GetU32(image_.data()) != kCommitMarkMagic) return std::nullopt;
    if (GetU32(&image_[kOffLength]) != image_.size()) return std::nullopt;
    if (GetU32(&image_[kOffChecksum]) != JournalChecksum(image_.subspan(kOffChecksum + 4))) return std::nullopt;
    at_ = kOffBody;
    TMarkContents contents;
    uint32_t journals = 0;
    if (!Number(journals)) return std::nullopt;
    for (uint32_t i = 0; i < journals; ++i) {
      TCommittedJournal journal;
      if (!Stamp(journal.Stamp) || !Path(journal.Path)) return std::nullopt;
      contents.Journals.push_back(std::move(journal));
    }
    uint32_t marks = 0;
    if (!Number(marks)) return std::nullopt;
    for (uint32_t i = 0; i < marks; ++i) {
      std::string mark;
      if (!Path(mark)) return std::nullopt;
      contents.Marks.push_back(std::move(mark));
    }
    if (at_ != image_.size()) return std::nullopt;
    return contents;
  }

 private:
  bool Number(uint32_t& value) {
    if (image_.size() - at_ < 4) return false;
    value = GetU32(&image_[at_]);
    at_ += 4;
    return true;
  }
  bool Stamp(uint64_t& value) {
    if (image_.size() - at_ < 8) return false;
    value = GetU64(&image_[at_]);
    at_ += 8;
    return true;
  }
  bool Path(std::string& path) {
    if (image_.size() - at_ < 2) return false;
    const size_t length = GetU16(&image_[at_]);
    at_ += 2;
    if (image_.size() - at_ < length) return false;
    path.assign(reinterpret_cast<const char*>(&image_[at_]), length);
    at_ += length;
    return true;
  }

  std::span<const uint8_t> image_;
  size_t at_ = 0;
};

// The mark at `path`: nothing when it is missing, cut short or torn. A mark that is
// there but cannot be read refuses the recovery: passed over, it would let a committed
// table be put back.
std::optional<TMarkContents> ReadMark(const std::string& path) {
  std::vector<uint8_t> image;
  if (!ReadJournalFile(path, image)) {
    if (errno == ENOENT) return std::nullopt;
    RaiseTableError(KORVEL_READERR, path);
  }
  return TMarkReader(image).Contents();
}

// The marks in a folder, by their Linux paths.
std::vector<std::string> MarksInFolder(const std::string& folder) {
  std::vector<std::string> marks;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return marks;
  const std::string_view ext = kCommitMarkExt;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) {
      marks.push_back(folder + "/" + std::string(name));
    }
  }
  ::closedir(dir);
  return marks;
}

bool NamesJournal(const TMarkContents& mark, const std::string& journalPath, uint64_t stamp) {
  for (const TCommittedJournal& journal : mark.Journals) {
    if (journal.Stamp == stamp && NameOf(journal.Path) == NameOf(journalPath)) return true;
  }
  return false;
}

// Every mark of the commit is there and whole.
bool CommitComplete(const TMarkContents& mark, const std::string& markPath) {
  for (const std::string& other : mark.Marks) {
    if (other == markPath) continue;
    if (!ReadMark(other)) return false;
  }
  return true;
}

// The mark in the journal's folder that names it, with its path.
std::optional<TMarkContents> MarkNaming(const std::string& journalPath, uint64_t stamp, std::string& markPath) {
  for (const std::string& path : MarksInFolder(AbsoluteFolder(FolderOf(journalPath)))) {
    std::optional<TMarkContents> mark = ReadMark(path);
    if (mark && NamesJournal(*mark, journalPath, stamp)) {
      markPath = path;
      return mark;
    }
  }
  return std::nullopt;
}

// The journal still guards the write with `stamp`.
bool StillGuards(const TCommittedJournal& journal) {
  std::vector<uint8_t> image;
  if (!ReadJournalFile(journal.Path, image)) return errno != ENOENT;
  uint64_t stamp = 0;
  return JournalWriteStamp(image, stamp) && stamp == journal.Stamp;
}

// Removes a mark file. A mark that stays is harmless: it names only stamps that no
// later write carries.
void RemoveMarkFile(const std::string& path) noexcept {
  CountFileSystemCall();
  ::unlink(path.c_str());
}

// Creates the mark file at a new name in `folder` and writes `image` into it.
bool WriteMarkFile(const std::string& path, std::span<const uint8_t> image, bool toDisk) {
  if (FileStep(TFileStep::Create) != TFileStepOutcome::Proceed) {
    errno = FileFaultError();
    return false;
  }
  CountFileSystemCall();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool written = WriteSteppedAt(fd, image, 0);
  if (written && toDisk) {
    CountFileSystemCall();
    written = ::fdatasync(fd) == 0;
  }
  const int error = errno;
  ::close(fd);
  if (written && toDisk) written = platform::FlushFolderEntries(FolderOf(path));
  errno = error;
  return written;
}

}  // namespace

bool TTableCommitMark::Write(const std::vector<TCommittedJournal>& journals, bool toDisk) {
  TMarkContents contents;
  // Absolute paths, so that the next owner in any current folder finds the journals
  // and marks the mark names.
  for (const TCommittedJournal& journal : journals) {
    contents.Journals.push_back({AbsoluteFolder(FolderOf(journal.Path)) + "/" + NameOf(journal.Path), journal.Stamp});
  }
  char name[24];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(NewJournalStamp()));
  for (const TCommittedJournal& journal : contents.Journals) {
    const std::string mark = FolderOf(journal.Path) + "/" + name + kCommitMarkExt;
    if (std::find(contents.Marks.begin(), contents.Marks.end(), mark) == contents.Marks.end()) {
      contents.Marks.push_back(mark);
    }
  }
  if (!contents.Marks.empty()) firstPath_ = contents.Marks.front();
  const std::vector<uint8_t> image = MarkImage(contents);
  for (const std::string& mark : contents.Marks) {
    if (WriteMarkFile(mark, image, toDisk)) {
      paths_.push_back(mark);
      continue;
    }
    const int error = errno;
    // A mark that was begun goes too: one cut short is no mark anyway.
    if (errno != EEXIST) paths_.push_back(mark);
    Remove();
    errno = error;
    return false;
  }
  return true;
}

void TTableCommitMark::Remove() noexcept {
  for (const std::string& path : paths_) RemoveMarkFile(path);
  paths_.clear();
}

bool JournalCommitted(const std::string& journalPath, uint64_t stamp) {
  std::string markPath;
  const std::optional<TMarkContents> mark = MarkNaming(journalPath, stamp, markPath);
  return mark && CommitComplete(*mark, markPath);
}

void RemoveSettledCommitMarks(const std::string& journalPath, uint64_t stamp) noexcept {
  try {
    std::string markPath;
    const std::optional<TMarkContents> mark = MarkNaming(journalPath, stamp, markPath);
    if (!mark) return;
    for (const TCommittedJournal& journal : mark->Journals) {
      if (StillGuards(journal)) return;
    }
    for (const std::string& path : mark->Marks) RemoveMarkFile(path);
  } catch (...) {
    // A mark that stays names only stamps no later write carries.
  }
}

bool CutIfCommitted(const std::string& journalPath, std::span<const uint8_t> image,
                    const std::function<bool()>& cut) {
  uint64_t stamp = 0;
  if (!JournalWriteStamp(image, stamp) || !JournalCommitted(journalPath, stamp)) return false;
  if (!cut()) RaiseTableError(KORVEL_WRITEERR, journalPath);
  RemoveSettledCommitMarks(journalPath, stamp);
  return true;
}

}  // namespace korvel
