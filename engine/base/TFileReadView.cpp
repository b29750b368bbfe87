#include "engine/base/TFileReadView.h"

#include <algorithm>
#include <cstring>

#include "engine/base/OSCalls.h"

namespace korvel {

bool TFileReadView::Read(int32_t handle, int64_t position, void* buffer, int32_t count) {
  if (count <= 0 || position < 0 || !Covers(handle, position + count)) return false;
  std::memcpy(buffer, view_ + position, static_cast<size_t>(count));
  return true;
}

void TFileReadView::Wrote(int64_t end) {
  if (fileSize_ >= 0) fileSize_ = std::max(fileSize_, end);
}

void TFileReadView::Cutting() {
  Unmap();
  fileSize_ = -1;
}

void TFileReadView::Unmap() {
  if (view_ != nullptr) OSUnmapFile(view_, length_);
  view_ = nullptr;
  length_ = 0;
}

bool TFileReadView::Covers(int32_t handle, int64_t end) {
  if (end <= length_) return true;
  if (refused_) return false;
  if (fileSize_ < 0) fileSize_ = OSFileSize(handle);
  if (end > fileSize_) return false;
  if (fileSize_ > kLargestView) {
    Unmap();
    return false;
  }
  // A file that grows record by record would be mapped again at every read past the
  // view's end: the few bytes it grew by are read from the file instead.
  if (view_ != nullptr && fileSize_ - length_ < length_ / 8) return false;
  Unmap();
  view_ = OSMapFile(handle, fileSize_);
  // A file system that maps no files: every read goes to the file.
  refused_ = view_ == nullptr;
  if (view_ == nullptr) return false;
  length_ = fileSize_;
  return true;
}

}  // namespace korvel
