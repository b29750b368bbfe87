#pragma once
// AccessRowStore: the rows of an opened result, held flat. Every row is a run of
// fixed-size slots (a kind and a number, or a kind and the place of its bytes), kept
// whole in one of a list of fixed-size slot blocks, and the bytes of texts and blobs are
// copied once into large shared blocks: reading a result makes no object per row or per
// value, never moves what it has read (a new block is added when the last is full), and
// closing it frees a handful of blocks. The rows' order is a list of small heads (the
// row's number, its row id and where its slots are), so inserting or deleting a row
// moves heads only. A value changed by a post is written to fresh bytes; the bytes it
// replaced stay in their block until the result is read again.

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/access/AccessColumns.h"

namespace platform::access {

class AccessRowStore {
 public:
  // Empties the store for rows of `columns` values.
  void Reset(size_t columns);
  size_t Columns() const { return columns_; }
  size_t Count() const { return heads_.size(); }
  bool Empty() const { return heads_.empty(); }

  int32_t Id(size_t row) const { return heads_[row].id; }
  int64_t RowId(size_t row) const { return heads_[row].rowid; }
  void SetRowId(size_t row, int64_t rowid) { heads_[row].rowid = rowid; }
  AccessCellView Cell(size_t row, size_t column) const {
    const Slot& slot = heads_[row].values[column];
    return {slot.kind, slot.kind == AccessCell::Real ? 0 : slot.integer, slot.kind == AccessCell::Real ? slot.real : 0,
            slot.kind == AccessCell::Text || slot.kind == AccessCell::Blob ? std::string_view(slot.bytes, slot.length)
                                                                             : std::string_view()};
  }
  AccessCell::Kind Kind(size_t row, size_t column) const { return heads_[row].values[column].kind; }

  // Appends the statement's current row: its first Columns() values, and its row id
  // from the column after them when `withRowId`. A text or blob of a column marked in
  // `unreadBlobs` is noted as not read (kept out of the store).
  void AppendFromStatement(sqlite3_stmt* statement, const std::vector<bool>& unreadBlobs, bool withRowId, int32_t id);
  // Sets the value of one column of a row from a column of the statement's current row
  // (a text or blob noted as not read when `unreadBlob`).
  void SetFromStatement(size_t row, size_t column, sqlite3_stmt* statement, int statementColumn, bool unreadBlob);
  void Set(size_t row, size_t column, const AccessCellView& cell);
  // Inserts a row of nulls before place `at`; gives `at`.
  size_t Insert(size_t at, int32_t id, int64_t rowid);
  void Erase(size_t row);

  // The place of the row numbered `id`: by halving when the rows stand in the order of
  // their numbers, else by a search. -1 when no row has that number.
  int IndexOfId(int32_t id, bool idsAscending) const;

 private:
  struct Slot {
    union {
      int64_t integer;
      double real;
      const char* bytes;
    };
    uint32_t length;
    AccessCell::Kind kind;
  };
  struct Head {
    int32_t id;
    Slot* values;  // the row's Columns() slots, in a slot block
    int64_t rowid;
  };

  // Items kept in a list of blocks: a run of them is taken from the end of the last
  // block, or from a new one when it does not fit there, so nothing taken ever moves.
  // A block holds `usual` items, or the run alone when that is longer.
  template <typename T, size_t usual>
  class Blocks {
   public:
    T* Take(size_t count) {
      if (count > freeCount_) {
        const size_t size = std::max(count, usual);
        blocks_.push_back({std::make_unique_for_overwrite<T[]>(size), size});
        free_ = blocks_.back().items.get();
        freeCount_ = size;
      }
      T* taken = free_;
      free_ += count;
      freeCount_ -= count;
      return taken;
    }
    // The run of `count` items at `at` is given back when it was the last one taken.
    void GiveBack(const T* at, size_t count) {
      if (count == 0 || at + count != free_) return;
      free_ -= count;
      freeCount_ += count;
    }
    // Forgets every item, keeping the first block for the next ones when it is of the
    // usual size: a query opened again and again for a row or two makes no new blocks.
    void Clear() {
      if (!blocks_.empty() && blocks_.front().size == usual) {
        blocks_.resize(1);
        free_ = blocks_.front().items.get();
        freeCount_ = usual;
      } else {
        blocks_.clear();
        free_ = nullptr;
        freeCount_ = 0;
      }
    }

   private:
    struct Block {
      std::unique_ptr<T[]> items;
      size_t size;
    };
    std::vector<Block> blocks_;
    T* free_ = nullptr;
    size_t freeCount_ = 0;
  };

  void SetSlotFromValue(Slot& slot, sqlite3_value* value, bool unreadBlob);
  const char* KeepBytes(const void* bytes, size_t count);

  size_t columns_ = 0;
  std::vector<Head> heads_;
  // A row's slots are kept together in one block of 4096 (64 KB), or of its own when
  // wider. The blocks are small enough to come from the heap, where freed ones serve the
  // next result, and not from maps of their own made and unmapped every time.
  Blocks<Slot, 4096> slots_;
  // The bytes of texts and blobs, in blocks of 64 KB; a longer value gets one of its own.
  Blocks<char, 64 * 1024> bytes_;
};

}  // namespace platform::access
