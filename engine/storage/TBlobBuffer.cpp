#include "engine/storage/TBlobBuffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TBlobCursor.h"
#include "engine/storage/TBlobFile.h"

namespace korvel {
namespace {

int32_t BlocksFor(int64_t bytes, int32_t perBlock) {
  return static_cast<int32_t>(std::max<int64_t>(1, (bytes + perBlock - 1) / perBlock));
}

// The blocks a chain has passed, so that one leading back into itself is found: a
// short chain's numbers are searched where they lie, a long one's through a hash set
// (a blob of a block or two, the usual memo, is read or written without a heap set).
class TPassedBlocks {
 public:
  explicit TPassedBlocks(int32_t first) { Enter(first); }
  // False when the chain passed the block before.
  bool Enter(int32_t block) {
    if (!many_.empty()) return many_.insert(block).second;
    if (Passed(block)) return false;
    if (count_ < few_.size()) {
      few_[count_++] = block;
      return true;
    }
    many_.insert(few_.begin(), few_.end());
    many_.insert(block);
    return true;
  }
  bool Passed(int32_t block) const {
    if (!many_.empty()) return many_.count(block) != 0;
    return std::find(few_.begin(), few_.begin() + count_, block) != few_.begin() + count_;
  }

 private:
  std::array<int32_t, 32> few_{};
  size_t count_ = 0;
  std::unordered_set<int32_t> many_;
};

// Reads the chain into the bytes `room` gives for the size its first block tells;
// false when the cursor resynchronised and the read must start again. The blocks are
// viewed, not pinned: each is copied out before the next one is asked for.
template <typename Room>
bool TryLoadChain(TBlobCursor& cursor, TBlobFile& file, int32_t firstBlock, int32_t identifier, Room&& room) {
  // The chain's length is known only from its first block; the blocks after it come
  // with it, so that a blob of a few blocks takes one read, not two.
  TBlockView block;
  if (!file.ViewChainStart(&cursor, firstBlock, block)) return false;
  if (block.identifier != identifier) file.RaiseError(KORVEL_KEYORRECDELETED);
  if (block.totalSize < 0) file.RaiseError(KORVEL_MEMOCORRUPT);
  int32_t perBlock = static_cast<int32_t>(file.DataBytesPerBlock());
  // A size that all the file's blocks together could not hold is damage: the chain
  // would end early anyway, so the memory for it is not taken.
  if (block.totalSize > int64_t{file.LastBlockNumber()} * perBlock) file.RaiseError(KORVEL_ENDOFBLOB);
  const int32_t size = block.totalSize;
  uint8_t* data = room(size);

  int32_t copied = 0;
  // A chain that comes back to a block it has passed runs into itself; a value of one
  // block, the usual memo, passes none.
  std::optional<TPassedBlocks> seen;
  for (;;) {
    int32_t wanted = std::min(perBlock, size - copied);
    int32_t got = block.ReadData(wanted, data + copied);
    copied += got;
    if (got < wanted || got == 0 || copied >= size || block.next == 0) break;
    int32_t next = block.next;
    if (!seen) seen.emplace(firstBlock);
    if (next < 0 || next > file.LastBlockNumber() || !seen->Enter(next)) file.RaiseError(KORVEL_MEMOCORRUPT);
    if (!file.ViewBlock(&cursor, next, BlocksFor(size - copied, perBlock), block)) return false;
    if (block.identifier != identifier) file.RaiseError(KORVEL_KEYORRECDELETED);
  }
  if (copied < size) file.RaiseError(KORVEL_ENDOFBLOB);
  return true;
}

}  // namespace

void TBlobBuffer::SetSize(int32_t size) {
  if (size < 0) size = 0;
  if (size == Size()) return;
  data_.resize(static_cast<size_t>(size), 0);
  modified_ = true;
}

void TBlobBuffer::Write(int32_t offset, const uint8_t* source, int32_t count) {
  const size_t at = static_cast<size_t>(std::max(offset, 0));
  const size_t bytes = static_cast<size_t>(std::max(count, 0));
  if (at + bytes > data_.size()) {
    modified_ = true;
    if (at >= data_.size()) {
      data_.resize(at, 0);
      data_.insert(data_.end(), source, source + bytes);
      return;
    }
    data_.resize(at + bytes);
  }
  if (bytes > 0) {
    std::memcpy(data_.data() + at, source, bytes);
    modified_ = true;
  }
}

void TBlobBuffer::Reset() {
  modified_ = false;
  blobIdentifier_ = 0;
  recordSlot_ = 0;
  fieldNumber_ = 0;
  firstBlock_ = 0;
  openMode_ = 0;
  freeAfterPost_ = false;
  openCount_ = 0;
  remoteHandle_ = 0;
  data_.clear();
  if (data_.capacity() > kKeptCapacity) std::vector<uint8_t>().swap(data_);
  std::vector<uint8_t>().swap(loadedCopy_);
}

void TBlobBuffer::Load() {
  if (cursor_.IsRemote() || firstBlock_ == 0) return;
  TBlobFile& file = cursor_.BlobFile();
  const auto room = [this](int32_t size) {
    data_.assign(static_cast<size_t>(size), 0);
    return data_.data();
  };
  while (!TryLoadChain(cursor_, file, firstBlock_, blobIdentifier_, room)) {
  }
  modified_ = false;
}

int32_t TBlobBuffer::LoadStored(TBlobCursor& cursor, int32_t firstBlock, int32_t identifier,
                                std::vector<uint8_t>& value) {
  return LoadStored(cursor, firstBlock, identifier, [&value](int32_t size) {
    if (value.size() < static_cast<size_t>(size)) value.resize(static_cast<size_t>(size));
    return value.data();
  });
}

int32_t TBlobBuffer::LoadStored(TBlobCursor& cursor, int32_t firstBlock, int32_t identifier, const TValueRoom& room) {
  if (firstBlock == 0) return 0;
  TBlobFile& file = cursor.BlobFile();
  int32_t size = 0;
  const auto sizedRoom = [&](int32_t chainSize) {
    size = chainSize;
    return room(chainSize);
  };
  while (!TryLoadChain(cursor, file, firstBlock, identifier, sizedRoom)) {
  }
  return size;
}

void TBlobBuffer::Save() {
  if (Size() < 1) return;
  if (cursor_.IsRemote()) {
    cursor_.SendBlobValue(remoteHandle_, data_.data(), Size());
    modified_ = false;
    return;
  }
  TBlobFile& file = cursor_.BlobFile();
  int32_t perBlock = static_cast<int32_t>(file.DataBytesPerBlock());
  int32_t oldSize = 0;
  TBlockPin current;
  if (firstBlock_ != 0) {
    if (firstBlock_ < 0 || firstBlock_ > file.LastBlockNumber()) file.RaiseError(KORVEL_MEMOCORRUPT);
    current.reset(file.FetchBlock(&cursor_, firstBlock_, 1, false));
    oldSize = current->TotalSize();
  } else {
    current.reset(file.AllocateBlock(&cursor_));
    firstBlock_ = current->Number();
  }
  current->SetIdentifier(blobIdentifier_);
  current->SetTotalSize(Size());

  TPassedBlocks seen(current->Number());
  int32_t written = 0;
  for (;;) {
    int32_t count = std::min(perBlock, Size() - written);
    current->WriteData(0, count, data_.data() + written);
    written += count;
    if (written >= Size()) break;
    int32_t oldNext = current->Next();
    TBlock* next;
    if (oldNext != 0) {
      if (oldNext < 0 || oldNext > file.LastBlockNumber() || !seen.Enter(oldNext)) {
        file.RaiseError(KORVEL_MEMOCORRUPT);
      }
      next = file.FetchBlock(&cursor_, oldNext, BlocksFor(oldSize - written, perBlock), true);
    } else {
      next = file.AllocateBlock(&cursor_);
      // A free-block list that leads back into this chain would tie the value into a loop.
      if (!seen.Enter(next->Number())) {
        file.ReleaseBlock(next);
        file.RaiseError(KORVEL_MEMOCORRUPT);
      }
    }
    current->SetNext(next->Number());
    next->SetPrior(current->Number());
    next->SetIdentifier(blobIdentifier_);
    next->SetTotalSize(0);
    current.reset(next);
  }
  // The old chain was longer: its surplus blocks go back to the free-block list.
  if (int32_t rest = current->Next(); rest != 0) {
    if (seen.Passed(rest)) file.RaiseError(KORVEL_MEMOCORRUPT);
    file.FreeChain(&cursor_, rest, true, blobIdentifier_);
    current->SetNext(0);
  }
  modified_ = false;
}

void TBlobBuffer::FreeBlocks() {
  if (cursor_.IsRemote()) {
    cursor_.SendBlobFree(remoteHandle_, Size());
    return;
  }
  if (firstBlock_ != 0) cursor_.BlobFile().FreeChain(&cursor_, firstBlock_, true, blobIdentifier_);
}

}  // namespace korvel
