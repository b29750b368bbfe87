#include "engine/storage/TSortRunFile.h"

#include <algorithm>
#include <cstring>

#include "engine/base/EngineTempFileName.h"

namespace korvel {
namespace {
constexpr const char* kRunFileExt = ".TMP";
// Bytes read from a run at a time while the runs are merged: one read of the system per
// block of records instead of per record, with every run's block in memory at once.
constexpr int32_t kReadBlockBytes = 16 * 1024;
}  // namespace

TSortRunFile::TSortRunFile(std::string_view folder, bool inMemory, int32_t recordSize) : recordSize_(recordSize) {
  file_.InMemory = inMemory;
  file_.Temporary = true;
  file_.Path = NewTempFileName(folder, kRunFileExt, inMemory, TempNameTakenElseClaimed);
  try {
    file_.CreateNew();
  } catch (...) {
    // The claimed name is left as an empty file when the creation over it fails.
    if (!inMemory && file_.Exists()) {
      try {
        file_.Delete();
      } catch (...) {
      }
    }
    throw;
  }
}

TSortRunFile::~TSortRunFile() {
  file_.Close();
  try {
    if (file_.Exists()) file_.Delete();
  } catch (...) {
    // A run file that cannot be deleted is left behind rather than hiding the sort's
    // own outcome.
  }
}

void TSortRunFile::WriteRun(const uint8_t* images, int32_t count) {
  file_.Write(0, images, count * recordSize_);
  count_ = count;
  next_ = 1;
  bufferCount_ = 0;
}

bool TSortRunFile::ReadNext(uint8_t* image) {
  if (next_ > count_) return false;
  if (next_ >= bufferFirst_ + bufferCount_) {
    const int32_t perBlock = std::max(1, kReadBlockBytes / recordSize_);
    bufferFirst_ = next_;
    bufferCount_ = std::min(perBlock, count_ - next_ + 1);
    buffer_.resize(static_cast<size_t>(bufferCount_) * recordSize_);
    file_.Read(int64_t{next_ - 1} * recordSize_, buffer_.data(), bufferCount_ * recordSize_, false);
  }
  const size_t at = static_cast<size_t>(next_ - bufferFirst_) * recordSize_;
  std::memcpy(image, buffer_.data() + at, static_cast<size_t>(recordSize_));
  ++next_;
  return true;
}

}  // namespace korvel
