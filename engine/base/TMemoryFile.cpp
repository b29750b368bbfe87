#include "engine/base/TMemoryFile.h"

#include <algorithm>
#include <cstring>

namespace korvel {

TMemoryFile::TMemoryFile(std::string_view path) : TAbstractFile(path) {}

int32_t TMemoryFile::CreateStorage() {
  TSectionLock guard(Section());
  ResizeBuffer(0, kBlockSize, block_);
  return TAbstractFile::CreateStorage();
}

int32_t TMemoryFile::ReadStorage(uint32_t handleId, int64_t position, void* buffer, int32_t count) {
  TSectionLock guard(Section());
  if (!HasHandle(handleId) || position < 0 || count < 0) return -1;
  if (position >= size_) return 0;
  int64_t n = std::min<int64_t>(count, size_ - position);
  if (n > 0) std::memcpy(buffer, block_.data() + position, static_cast<size_t>(n));
  return static_cast<int32_t>(n);
}

int32_t TMemoryFile::WriteStorage(uint32_t handleId, int64_t position, const void* buffer, int32_t count) {
  TSectionLock guard(Section());
  // A position before the start would write in front of the block.
  if (!HasHandle(handleId) || position < 0 || count < 0) return -1;
  if (count == 0) {
    SetSize(position);
    return 0;
  }
  if (position + count > size_) SetSize(position + count);
  std::memcpy(block_.data() + position, buffer, static_cast<size_t>(count));
  return count;
}

void TMemoryFile::SetSize(int64_t newSize) {
  if (newSize > Capacity()) ResizeBuffer(newSize, kBlockSize, block_);
  // The block keeps its capacity when the file is cut, so bytes once written past a
  // later end are still there: clear them before they become part of the file again.
  if (newSize > size_) std::fill(block_.begin() + size_, block_.begin() + newSize, 0);
  size_ = newSize;
}

}  // namespace korvel
