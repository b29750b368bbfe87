#pragma once
// The index changes of one append, modify or delete, to be taken back after a
// failure: in the index, the `added` keys (when there are any) went in for `slot`; the
// `removed` key (when there is one) was there before. The full-text keys of the edit
// are recorded here too; `added` may hold `addedCount` keys of its index one after the
// other (a record's text keys, in the order they went in).
//
// The keys' bytes lie one after the other in one buffer, each of its index's key
// length: an edit records a change for every index it touches, and a copy and an
// allocation per key (two for a deleted-slot key replaced) cost a delete inside a
// transaction about a tenth of its work. A record's text keys, made in a buffer of
// their own, stay there: the change holds that buffer instead of a copy.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/storage/TDataCursor.h"

namespace korvel {

class TIndexHandle;

struct TDataCursor::TKeyUndo {
  struct Change {
    TIndexHandle* index;
    int32_t slot;
    uint32_t addedCount;
    // Where the change's keys lie in `bytes`.
    uint32_t addedAt;
    uint32_t addedSize;
    uint32_t removedAt;
    uint32_t removedSize;
    // The added keys where the change holds them apart from `bytes` (NoteKept).
    const uint8_t* keptKeys = nullptr;
  };

  // Room for `count` more changes and `keyBytes` more bytes of their keys, taken once.
  void Reserve(size_t count, size_t keyBytes) {
    changes.reserve(changes.size() + count);
    bytes.reserve(bytes.size() + keyBytes);
  }
  // Records a change; the keys are copied (either may be empty).
  void Note(TIndexHandle* index, std::span<const uint8_t> added, std::span<const uint8_t> removed, int32_t slot,
            uint32_t addedCount = 1) {
    const uint32_t addedAt = Keep(added);
    const uint32_t removedAt = Keep(removed);
    changes.push_back({index, slot, addedCount, addedAt, static_cast<uint32_t>(added.size()), removedAt,
                       static_cast<uint32_t>(removed.size())});
  }
  // Records a change that added the first `size` bytes of `keys`, taking the buffer
  // over instead of copying it: a record's text keys take some twenty kilobytes.
  void NoteKept(TIndexHandle* index, std::unique_ptr<uint8_t[]> keys, size_t size, int32_t slot,
                uint32_t addedCount) {
    kept.push_back(std::move(keys));
    changes.push_back({index, slot, addedCount, 0, static_cast<uint32_t>(size), 0, 0, kept.back().get()});
  }
  std::span<const uint8_t> Added(const Change& change) const {
    return {change.keptKeys != nullptr ? change.keptKeys : bytes.data() + change.addedAt, change.addedSize};
  }
  std::span<const uint8_t> Removed(const Change& change) const {
    return {bytes.data() + change.removedAt, change.removedSize};
  }
  // The edit is complete: nothing is to be taken back.
  void Clear() {
    changes.clear();
    bytes.clear();
    kept.clear();
  }
  // Cleared for the cursor's next edit, the memory of its lists kept unless the keys
  // took more than a usual edit's (a record's text keys copied).
  void ClearForNextEdit() {
    constexpr size_t kKeptKeyBytes = 4096;
    Clear();
    if (bytes.capacity() > kKeptKeyBytes) std::vector<uint8_t>().swap(bytes);
  }
  bool Empty() const { return changes.empty(); }

  std::vector<Change> changes;

 private:
  uint32_t Keep(std::span<const uint8_t> key) {
    const auto at = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), key.begin(), key.end());
    return at;
  }

  std::vector<uint8_t> bytes;
  std::vector<std::unique_ptr<uint8_t[]>> kept;
};

// The undo of one edit, in the memory the cursor's last edit left: made anew for
// every edit, its two lists cost two allocations and two frees an edit, a few per cent
// of a delete inside a transaction. An edit inside another edit of the same cursor
// finds no spare and makes its own; whichever ends last leaves its memory.
class TDataCursor::TEditUndo {
 public:
  explicit TEditUndo(std::unique_ptr<TKeyUndo>& spare)
      : spare_(spare), undo_(spare != nullptr ? std::move(spare) : std::make_unique<TKeyUndo>()) {}
  TEditUndo(const TEditUndo&) = delete;
  TEditUndo& operator=(const TEditUndo&) = delete;
  ~TEditUndo() {
    undo_->ClearForNextEdit();
    spare_ = std::move(undo_);
  }
  TKeyUndo& Undo() { return *undo_; }

 private:
  std::unique_ptr<TKeyUndo>& spare_;
  std::unique_ptr<TKeyUndo> undo_;
};

}  // namespace korvel
