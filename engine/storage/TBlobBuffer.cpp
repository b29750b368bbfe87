#include "engine/storage/TBlobBuffer.h"

#include <algorithm>
#include <unordered_set>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TBlobCursor.h"
#include "engine/storage/TBlobFile.h"

namespace korvel {
namespace {

int32_t BlocksFor(int64_t bytes, int32_t perBlock) {
  return static_cast<int32_t>(std::max<int64_t>(1, (bytes + perBlock - 1) / perBlock));
}

}  // namespace

void TBlobBuffer::SetSize(int32_t size) {
  if (size < 0) size = 0;
  if (size == Size()) return;
  data_.resize(static_cast<size_t>(size), 0);
  modified_ = true;
}

void TBlobBuffer::Load() {
  if (cursor_.IsRemote() || firstBlock_ == 0) return;
  TBlobFile& file = cursor_.BlobFile();
  while (!TryLoad(file)) {
  }
  modified_ = false;
}

bool TBlobBuffer::TryLoad(TBlobFile& file) {
  // The chain's length is known only from its first block; the blocks after it come
  // with it, so that a blob of a few blocks takes one read, not two.
  TBlockPin block(file.GetChainStart(&cursor_, firstBlock_));
  if (!block) return false;
  if (block->Identifier() != blobIdentifier_) file.RaiseError(KORVEL_KEYORRECDELETED);
  if (block->TotalSize() < 0) file.RaiseError(KORVEL_MEMOCORRUPT);
  int32_t perBlock = static_cast<int32_t>(file.DataBytesPerBlock());
  // A size that all the file's blocks together could not hold is damage: the chain
  // would end early anyway, so the memory for it is not taken.
  if (block->TotalSize() > int64_t{file.LastBlockNumber()} * perBlock) file.RaiseError(KORVEL_ENDOFBLOB);
  data_.assign(static_cast<size_t>(block->TotalSize()), 0);

  int32_t size = Size();
  int32_t copied = 0;
  // A chain that comes back to a block it has passed runs into itself.
  std::unordered_set<int32_t> seen{firstBlock_};
  for (;;) {
    int32_t wanted = std::min(perBlock, size - copied);
    int32_t got = block->ReadData(0, wanted, data_.data() + copied);
    copied += got;
    if (got < wanted || got == 0 || copied >= size || block->Next() == 0) break;
    int32_t next = block->Next();
    if (next < 0 || next > file.LastBlockNumber() || !seen.insert(next).second) file.RaiseError(KORVEL_MEMOCORRUPT);
    // The previous block is given back before the next fetch: a resynchronisation
    // there may drop every cached block.
    block.reset();
    block.reset(file.GetBlock(&cursor_, next, BlocksFor(size - copied, perBlock), true));
    if (!block) return false;
    if (block->Identifier() != blobIdentifier_) file.RaiseError(KORVEL_KEYORRECDELETED);
  }
  if (copied < size) file.RaiseError(KORVEL_ENDOFBLOB);
  return true;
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

  std::unordered_set<int32_t> seen{current->Number()};
  int32_t written = 0;
  for (;;) {
    int32_t count = std::min(perBlock, Size() - written);
    current->WriteData(0, count, data_.data() + written);
    written += count;
    if (written >= Size()) break;
    int32_t oldNext = current->Next();
    TBlock* next;
    if (oldNext != 0) {
      if (oldNext < 0 || oldNext > file.LastBlockNumber() || !seen.insert(oldNext).second) {
        file.RaiseError(KORVEL_MEMOCORRUPT);
      }
      next = file.FetchBlock(&cursor_, oldNext, BlocksFor(oldSize - written, perBlock), true);
    } else {
      next = file.AllocateBlock(&cursor_);
      // A free-block list that leads back into this chain would tie the value into a loop.
      if (!seen.insert(next->Number()).second) {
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
    if (seen.count(rest) != 0) file.RaiseError(KORVEL_MEMOCORRUPT);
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
