/*
 * Builds a blob file as one growing string of equal blocks, the first of them the file header. A
 * long value gets a run of blocks to itself, while short ones are packed into a shared block that
 * stays open until one no longer fits. Both ways draw from the same modification counter and
 * report where the value went. A refused value leaves the file and the counter as they were.
 */
#include "platform/paradox/ParadoxBlobFile.h"

#include <cstring>

#include "platform/paradox/ParadoxFileLayout.h"

namespace platform {

namespace layout = paradox_layout;

namespace {

// Pointers hold a block's offset in 32 bits with the index in the low byte.
constexpr size_t kLargestBlockOffset = 0xFFFFF000u;

}  // namespace

ParadoxBlobFile::ParadoxBlobFile(size_t expectedBytes) {
  file_.reserve(expectedBytes);
  // The header takes block 0, so no shared block can start at offset 0 and sharedBlock_ can use 0
  // for "none".
  AppendBlocks(1);
  std::memcpy(file_.data(), layout::kMbHeaderBytes, sizeof layout::kMbHeaderBytes);
}

// Growing may move the string's storage, so callers keep the returned offset, not a pointer.
size_t ParadoxBlobFile::AppendBlocks(size_t count) {
  const size_t at = file_.size();
  file_.resize(at + count * layout::kMbBlockSize, '\0');
  return at;
}

bool ParadoxBlobFile::Store(std::string_view bytes, Placed& placed) {
  return bytes.size() > layout::kMbSharedMaxBytes ? StoreSingle(bytes, placed) : StoreShared(bytes, placed);
}

bool ParadoxBlobFile::StoreSingle(std::string_view bytes, Placed& placed) {
  // Rounds up with the block's own header counted in, since the value starts right behind it.
  const size_t blocks = (bytes.size() + layout::kMbSingleHeader + layout::kMbBlockSize - 1) / layout::kMbBlockSize;
  // The block count is stored in 16 bits and the length in 32, so larger ones are refused before
  // anything is appended.
  if (file_.size() > kLargestBlockOffset || blocks > 0xFFFF || bytes.size() > 0xFFFFFFFFu) return false;
  const size_t at = AppendBlocks(blocks);
  placed.Modification = static_cast<uint16_t>(++modifications_);
  file_[at] = static_cast<char>(layout::kMbSingleBlock);
  layout::StoreU16(file_, at + 1, static_cast<uint32_t>(blocks));
  layout::StoreU32(file_, at + 3, static_cast<uint32_t>(bytes.size()));
  layout::StoreU16(file_, at + 7, placed.Modification);
  std::memcpy(file_.data() + at + layout::kMbSingleHeader, bytes.data(), bytes.size());
  placed.Pointer = static_cast<uint32_t>(at) | layout::kMbSingleIndex;
  return true;
}

bool ParadoxBlobFile::StoreShared(std::string_view bytes, Placed& placed) {
  const size_t units = (bytes.size() + layout::kMbUnit - 1) / layout::kMbUnit;
  // A full entry table closes the block just as lack of space does. Whatever room is left in it is
  // not used again.
  if (sharedBlock_ == 0 || sharedFreeUnits_ < units || sharedEntries_ == layout::kMbSharedEntries) {
    if (file_.size() > kLargestBlockOffset) return false;
    sharedBlock_ = AppendBlocks(1);
    file_[sharedBlock_] = static_cast<char>(layout::kMbSharedBlock);
    layout::StoreU16(file_, sharedBlock_ + 1, 1);
    sharedEntries_ = 0;
    sharedFreeUnits_ = layout::kMbBlockSize / layout::kMbUnit - layout::kMbSharedFirstUnit;
  }
  // Values fill the block upwards from kMbSharedFirstUnit, while their entries are taken from the
  // last index downwards.
  const size_t firstUnit = layout::kMbBlockSize / layout::kMbUnit - sharedFreeUnits_;
  const size_t index = layout::kMbSharedEntries - 1 - sharedEntries_;
  const size_t entry = sharedBlock_ + layout::kMbSharedTableStart + index * layout::kMbSharedEntryBytes;
  placed.Modification = static_cast<uint16_t>(++modifications_);
  file_[entry] = static_cast<char>(firstUnit);
  file_[entry + 1] = static_cast<char>(units);
  layout::StoreU16(file_, entry + 2, placed.Modification);
  const size_t rest = bytes.size() % layout::kMbUnit;
  // Bytes used in the last unit: a value one byte longer than a unit takes 2 units and notes 1
  // here, and an exact fit notes a whole unit, not 0.
  file_[entry + 4] = static_cast<char>(rest == 0 ? layout::kMbUnit : rest);
  std::memcpy(file_.data() + sharedBlock_ + firstUnit * layout::kMbUnit, bytes.data(), bytes.size());
  sharedFreeUnits_ -= units;
  ++sharedEntries_;
  placed.Pointer = static_cast<uint32_t>(sharedBlock_ | index);
  return true;
}

}  // namespace platform
