#include "engine/storage/TSortRunFile.h"

#include "engine/base/EngineTempFileName.h"

namespace korvel {
namespace {
constexpr const char* kRunFileExt = ".TMP";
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
}

bool TSortRunFile::ReadNext(uint8_t* image) {
  if (next_ > count_) return false;
  file_.Read(int64_t{next_ - 1} * recordSize_, image, recordSize_, false);
  ++next_;
  return true;
}

}  // namespace korvel
