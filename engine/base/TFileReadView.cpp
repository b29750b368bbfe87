#include "engine/base/TFileReadView.h"

#include <algorithm>
#include <cstring>

#include "engine/base/OSCalls.h"

namespace korvel {
namespace {

constexpr int64_t kViewPage = 4096;

// The bytes of the whole pages that [position, position + count) touches.
int64_t PagesTouched(int64_t position, int32_t count) {
  const int64_t first = position / kViewPage;
  const int64_t last = (position + count - 1) / kViewPage;
  return (last - first + 1) * kViewPage;
}

}  // namespace

bool TFileReadView::Read(int32_t handle, int64_t position, void* buffer, int32_t count) {
  if (count <= 0 || position < 0 || !Covers(handle, position + count)) return false;
  std::memcpy(buffer, view_ + position, static_cast<size_t>(count));
  touched_ += PagesTouched(position, count);
  if (touched_ >= kTouchBudget) {
    OSDiscardMappedPages(view_, length_);
    touched_ = 0;
  }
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
  touched_ = 0;
}

bool TFileReadView::Covers(int32_t handle, int64_t end) {
  if (end <= length_) return true;
  if (refused_) return false;
  if (fileSize_ < 0) fileSize_ = OSFileSize(handle);
  if (end > fileSize_) return false;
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
