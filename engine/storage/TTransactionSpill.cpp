#include "engine/storage/TTransactionSpill.h"

#include <algorithm>
#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/LockAttempts.h"

namespace korvel {
namespace {

// A few MiB per file: a transaction's caches stay near what the session gives them
// outside a transaction, each spill still writes long runs, and an index's pages that
// inserts hit all over its tree mostly stay in memory for a few hundred thousand keys.
constexpr size_t kDefaultTransactionCacheBytes = size_t{8} << 20;
constexpr size_t kLongestTransfer = size_t{1} << 20;
constexpr uint32_t kSlotsPerExtent = 256;

std::atomic<size_t> transactionCacheBytes{kDefaultTransactionCacheBytes};

// A transaction that spilled held its caches at the bound and its commit gathered
// megabytes of images and old contents, all freed by now; the allocator keeps such
// freed memory inside its heap, where it would stay the process's resident memory
// beside whatever the next transaction takes. Its whole free pages go back to the
// system (a few calls, once per transaction that spilled).
void GiveBackFreeHeap() noexcept {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

size_t TransactionCacheBytes() { return transactionCacheBytes.load(std::memory_order_relaxed); }

void SetTransactionCacheBytes(size_t bytes) {
  transactionCacheBytes.store(bytes == 0 ? kDefaultTransactionCacheBytes : bytes, std::memory_order_relaxed);
}

size_t TTransactionSpill::BatchCount(size_t imageSize) {
  const size_t bytes = std::min(TransactionCacheBytes() / 4, kLongestTransfer);
  return std::max<size_t>(bytes / std::max<size_t>(imageSize, 1), 1);
}

int64_t TTransactionSpill::SlotOffset(const FileSlots& slots, uint32_t slot) const {
  return slots.extents[slot / kSlotsPerExtent] + int64_t{slot % kSlotsPerExtent} * slots.imageSize;
}

uint32_t TTransactionSpill::NewSlot(FileSlots& slots) {
  if (slots.slotCount % kSlotsPerExtent == 0) {
    slots.extents.push_back(end_);
    end_ += int64_t{kSlotsPerExtent} * slots.imageSize;
  }
  return slots.slotCount++;
}

void TTransactionSpill::OpenFile() {
  if (file_) return;
  auto file = std::make_unique<TFileHandler>();
  file->Path = path_;
  file->Exclusive = true;
  // An open of the table elsewhere that found a side file left behind holds it alone for
  // a moment to remove it, which refuses the create: the create waits for that moment
  // as for a lock of the table, and is refused only once the budget is spent.
  const auto created = [&file] {
    try {
      file->CreateNew();
      return true;
    } catch (const EKORVELEngineError& error) {
      if (error.ErrorCode != KORVEL_OSEACCES) throw;
    }
    return false;
  };
  if (!AttemptWithinBudget(created)) file->CreateNew();
  file_ = std::move(file);
}

void TTransactionSpill::Put(TJournalFile file, std::span<const int32_t> numbers, std::span<const uint8_t> images,
                            uint32_t imageSize) {
  if (numbers.empty()) return;
  OpenFile();
  FileSlots& slots = slots_[file];
  // Every image of a file has the size of the first: a record size changes only by a
  // restructure, which no transaction spans.
  if (slots.slotCount == 0) slots.imageSize = imageSize;
  if (slots.imageSize != imageSize) RaiseTableError(KORVEL_WRITEERR, path_);
  // The slots are given out only once their images are written, so that a failure
  // leaves the spill as it was. New slots follow each other: runs of them go in one
  // write, as do runs of old slots that happen to follow each other.
  const uint32_t firstNew = slots.slotCount;
  const int64_t endBefore = end_;
  const size_t extentsBefore = slots.extents.size();
  std::vector<uint32_t> slotOf(numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i) {
    const int32_t number = numbers[i];
    const uint32_t known = number >= 0 && static_cast<size_t>(number) < slots.byNumber.size() ? slots.byNumber[number] : 0;
    slotOf[i] = known != 0 ? (known & ~kCurrent) - 1 : NewSlot(slots);
  }
  try {
    for (size_t i = 0; i < numbers.size();) {
      size_t end = i + 1;
      while (end < numbers.size() && SlotOffset(slots, slotOf[end]) ==
                                         SlotOffset(slots, slotOf[end - 1]) + static_cast<int64_t>(imageSize) &&
             (end - i) * imageSize < kLongestTransfer) {
        ++end;
      }
      file_->Write(SlotOffset(slots, slotOf[i]), images.data() + i * imageSize,
                   static_cast<int32_t>((end - i) * imageSize));
      i = end;
    }
  } catch (...) {
    slots.slotCount = firstNew;
    slots.extents.resize(extentsBefore);
    end_ = endBefore;
    throw;
  }
  for (size_t i = 0; i < numbers.size(); ++i) {
    const auto number = static_cast<size_t>(numbers[i]);
    if (number >= slots.byNumber.size()) slots.byNumber.resize(std::max(number + 1, slots.byNumber.size() * 2));
    if ((slots.byNumber[number] & kCurrent) == 0) ++held_[file];
    slots.byNumber[number] = (slotOf[i] + 1) | kCurrent;
  }
}

bool TTransactionSpill::Holds(TJournalFile file, int32_t number) const {
  const std::vector<uint32_t>& byNumber = slots_[file].byNumber;
  return held_[file] > 0 && number >= 0 && static_cast<size_t>(number) < byNumber.size() &&
         (byNumber[number] & kCurrent) != 0;
}

bool TTransactionSpill::TakeBack(TJournalFile file, int32_t number, std::span<uint8_t> image) {
  if (!Holds(file, number)) return false;
  FileSlots& slots = slots_[file];
  uint32_t& entry = slots.byNumber[number];
  file_->Read(SlotOffset(slots, (entry & ~kCurrent) - 1), image.data(), static_cast<int32_t>(image.size()), false);
  entry &= ~kCurrent;
  --held_[file];
  return true;
}

void TTransactionSpill::WriteOut(TJournalFile file,
                                 const std::function<void(int32_t first, std::span<const uint8_t> run)>& write) {
  if (!HoldsAny(file)) return;
  FileSlots& slots = slots_[file];
  const size_t imageSize = slots.imageSize;
  const size_t longest = std::max<size_t>(kLongestTransfer / imageSize, 1);
  const auto number = [&](size_t n) { return static_cast<int32_t>(n); };
  const auto slotOf = [&](size_t n) { return (slots.byNumber[n] & ~kCurrent) - 1; };
  // Runs of consecutive numbers; one read for each stretch of them whose slots follow
  // each other too.
  for (size_t n = 0; n < slots.byNumber.size();) {
    if ((slots.byNumber[n] & kCurrent) == 0) {
      ++n;
      continue;
    }
    size_t end = n + 1;
    while (end < slots.byNumber.size() && end - n < longest && (slots.byNumber[end] & kCurrent) != 0) ++end;
    buffer_.resize((end - n) * imageSize);
    for (size_t at = n; at < end;) {
      size_t stretch = at + 1;
      while (stretch < end && SlotOffset(slots, slotOf(stretch)) ==
                                  SlotOffset(slots, slotOf(stretch - 1)) + static_cast<int64_t>(imageSize)) {
        ++stretch;
      }
      file_->Read(SlotOffset(slots, slotOf(at)), buffer_.data() + (at - n) * imageSize,
                  static_cast<int32_t>((stretch - at) * imageSize), false);
      at = stretch;
    }
    write(number(n), buffer_);
    n = end;
  }
  Forget(file);
  buffer_ = {};
}

void TTransactionSpill::Forget(TJournalFile file) {
  slots_[file] = FileSlots{};
  held_[file] = 0;
  // With nothing spilled at all, the side file's space is given out again from its start.
  if (std::all_of(slots_.begin(), slots_.end(), [](const FileSlots& s) { return s.slotCount == 0; })) end_ = 0;
}

void TTransactionSpill::End() noexcept {
  for (int file = 0; file < kJournalFileCount; ++file) Forget(static_cast<TJournalFile>(file));
  buffer_ = {};
  if (!file_) return;
  file_->Close();
  try {
    file_->Delete();
  } catch (...) {
    // It holds nothing committed; the table's next open removes it.
  }
  file_.reset();
  GiveBackFreeHeap();
}

void TTransactionSpill::RemoveLeftBehind(const std::string& path) noexcept {
  try {
    if (!ProcessFileList().FileExists(path, false)) return;
    // Held by a transaction that is running (here or in another process): it stays.
    TFileHandler file;
    file.Path = path;
    file.Exclusive = true;
    file.Open();
    file.Close();
    file.Delete();
  } catch (...) {
    // In use, or not removable now: a later open tries again.
  }
}

}  // namespace korvel
