#pragma once
// TGroupFold: the groups of a GROUP BY folded while the result rows are made, so that
// the result table receives one row per group instead of one per source row, and its
// grouping sort has only the groups to order.
//
// A row's group is named by the key bytes of its group fields, encoded as the table
// sort encodes them (without the record identifier). The caller uses the fold only
// where the sort compares those keys as plain bytes, so two rows share a group here
// exactly when the sort would fold them together.
//
// The group rows and their keys take at most the memory the caller gives. Once it is
// used up, a row of a group not held is refused and the caller appends it to the
// result as it is, for the sort to fold as before. So every group is either held
// whole, its rows folded in the order they came, or not held at all.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/TFieldDescriptor.h"
#include "engine/storage/TRecordKeyBuilder.h"

namespace korvel {

class TGroupFold {
 public:
  // `keyFields` are the result table's descriptors of the group fields; rows are
  // `recordSize` bytes; the rows and keys held take at most `memoryLimit` bytes.
  TGroupFold(const std::vector<TFieldDescriptor>& keyFields, size_t recordSize, size_t memoryLimit);

  // Folds `row` into its group: the first row of a group becomes the group row, each
  // later one is handed to `add(row, groupRow)`. False, nothing done, when the group
  // is not held and no room is left for it.
  template <typename Add>
  bool Fold(const uint8_t* row, Add&& add) {
    BuildKey(row);
    size_t slot = 0;
    if (const uint8_t* held = Find(slot)) {
      add(row, const_cast<uint8_t*>(held));
      return true;
    }
    if (!HasRoom()) return false;
    Start(row, slot);
    return true;
  }

  size_t Count() const { return count_; }
  // The n-th group row, groups in the order of their first rows.
  const uint8_t* Row(size_t n) const { return &rows_[n * recordSize_]; }

 private:
  void BuildKey(const uint8_t* row) { keyBuilder_.Build(row, key_.data()); }
  uint64_t KeyHash(const uint8_t* key) const;
  const uint8_t* Key(size_t n) const { return &keys_[n * keyLength_]; }
  // The row of the group with the built key, else nullptr and the free slot for it.
  const uint8_t* Find(size_t& slot) const;
  bool HasRoom() const;
  void Start(const uint8_t* row, size_t slot);
  void Grow();

  TRecordKeyBuilder keyBuilder_;
  size_t keyLength_;
  size_t recordSize_;
  size_t memoryLimit_;
  std::vector<uint8_t> key_;
  std::vector<uint8_t> keys_;
  std::vector<uint8_t> rows_;
  size_t count_ = 0;
  // Open addressing: a power of two of slots, at most half used, each 0 or the group
  // number + 1.
  std::vector<uint32_t> slots_;
};

}  // namespace korvel
