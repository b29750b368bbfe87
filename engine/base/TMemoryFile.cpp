#include "engine/base/TMemoryFile.h"

#include <algorithm>
#include <cstring>

namespace korvel {

TMemoryFile::TMemoryFile(std::string_view path) : TAbstractFile(path) {}

int32_t TMemoryFile::CreateNew() {
  TSectionLock guard(Section());
  ResizeBuffer(0, kBlockSize, block_);
  return TAbstractFile::CreateNew();
}

int32_t TMemoryFile::Read(uint32_t handleId, void* buffer, int32_t count) {
  TSectionLock guard(Section());
  TFileHandleEntry* entry = HandleEntry(handleId);
  if (!entry || entry->Position < 0 || entry->Position > size_ || count < 0) return 0;
  int64_t n = std::min<int64_t>(count, size_ - entry->Position);
  int64_t from = entry->Position;
  entry->Position += n;
  CountRead();
  if (n > 0) std::memcpy(buffer, block_.data() + from, static_cast<size_t>(n));
  return static_cast<int32_t>(n);
}

int32_t TMemoryFile::Write(uint32_t handleId, const void* buffer, int32_t count) {
  TSectionLock guard(Section());
  TFileHandleEntry* entry = HandleEntry(handleId);
  // A position before the start would write in front of the block.
  if (!entry || entry->Position < 0 || count < 0) return -1;
  CountWrite();
  if (count == 0) {
    SetSize(entry->Position);
    return 0;
  }
  if (entry->Position + count > size_) SetSize(entry->Position + count);
  std::memcpy(block_.data() + entry->Position, buffer, static_cast<size_t>(count));
  entry->Position += count;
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
