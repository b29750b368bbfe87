#include "engine/base/TAbstractFile.h"

#include <algorithm>

namespace korvel {

TAbstractFile::TAbstractFile(std::string_view path) : path_(path) {}

TAbstractFile::~TAbstractFile() = default;

int32_t TAbstractFile::FindHandle(uint32_t handleId) {
  TSectionLock guard(section_);
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i].HandleId == handleId) return static_cast<int32_t>(i);
  }
  return -1;
}

int64_t TAbstractFile::GetSize() {
  TSectionLock guard(section_);
  return size_;
}

int32_t TAbstractFile::CreateNew() {
  TSectionLock guard(section_);
  size_ = 0;
  return static_cast<int32_t>(AddHandle());
}

int32_t TAbstractFile::Open() {
  TSectionLock guard(section_);
  return static_cast<int32_t>(AddHandle());
}

void TAbstractFile::Close(uint32_t handleId) {
  TSectionLock guard(section_);
  RemoveHandle(handleId);
  // As a system file's locks go with its last handle, so do the in-process ones:
  // ranges left behind would keep a later opener from ever locking them.
  if (handles_.empty()) locks_.clear();
}

int32_t TAbstractFile::Rename(std::string_view newPath) {
  TSectionLock guard(section_);
  SetPath(newPath);
  return 0;
}

int32_t TAbstractFile::Delete() { return 0; }

int32_t TAbstractFile::Read(uint32_t, void*, int32_t) { return -1; }

int32_t TAbstractFile::Write(uint32_t, const void*, int32_t) { return -1; }

bool TAbstractFile::Flush(uint32_t) { return true; }

int64_t TAbstractFile::Seek(uint32_t handleId, int origin, int64_t offset) {
  TSectionLock guard(section_);
  TFileHandleEntry* entry = HandleEntry(handleId);
  if (!entry) return -1;
  CountSeek();
  switch (origin) {
    case 0:
      entry->Position = offset;
      break;
    case 1:
      entry->Position += offset;
      break;
    case 2:
      entry->Position = size_ + offset;
      break;
    default:
      return -1;
  }
  return entry->Position;
}

// A range is refused when its start lies inside a held range or a held range's start
// lies inside it. The list has no owners: a second lock of held bytes fails even
// through the handle that holds them.
bool TAbstractFile::LockRange(int64_t length, int64_t start) {
  TSectionLock guard(section_);
  int64_t end = start + length - 1;
  for (const TFileLockEntry& held : locks_) {
    bool startInside = start >= held.Start && start <= held.End;
    bool heldStartInside = held.Start >= start && held.Start <= end;
    if (startInside || heldStartInside) return false;
  }
  locks_.push_back({start, end, length});
  return true;
}

bool TAbstractFile::UnlockRange(int64_t length, int64_t start) {
  TSectionLock guard(section_);
  auto it = std::find_if(locks_.begin(), locks_.end(),
                         [&](const TFileLockEntry& e) { return e.Start == start && e.Length == length; });
  if (it == locks_.end()) return false;
  locks_.erase(it);
  return true;
}

TFileTransferCounts TAbstractFile::TransferCounts() const {
  return {reads_.load(std::memory_order_relaxed), writes_.load(std::memory_order_relaxed),
          seeks_.load(std::memory_order_relaxed)};
}

void TAbstractFile::ResetTransferCounts() {
  reads_ = 0;
  writes_ = 0;
  seeks_ = 0;
}

uint32_t TAbstractFile::AddHandle() {
  ++lastHandleId_;
  handles_.push_back({static_cast<uint32_t>(lastHandleId_), 0});
  return static_cast<uint32_t>(lastHandleId_);
}

void TAbstractFile::RemoveHandle(uint32_t handleId) {
  auto it = std::find_if(handles_.begin(), handles_.end(),
                         [&](const TFileHandleEntry& e) { return e.HandleId == handleId; });
  if (it != handles_.end()) handles_.erase(it);
}

TFileHandleEntry* TAbstractFile::HandleEntry(uint32_t handleId) {
  for (TFileHandleEntry& e : handles_) {
    if (e.HandleId == handleId) return &e;
  }
  return nullptr;
}

}  // namespace korvel
