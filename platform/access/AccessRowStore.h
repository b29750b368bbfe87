#pragma once
// AccessRowStore: the rows of an opened result, held flat. Every row is a run of
// fixed-size slots (a kind and a number, or a kind and the place of its bytes), kept
// whole in one of a list of slot runs whose sizes double (a run, once made, is never
// moved or copied as more rows come; an emptied store's larger runs wait, up to a
// bound, for the next result read by any store), and the bytes of texts and blobs are copied once into large shared
// blocks: reading a result makes no object per row or per value, and closing it
// frees a handful of blocks. The rows' order is a list of small heads (the row's
// number, its row id and where its slots start), so inserting or deleting a row moves
// heads only. A value changed by a post is written to fresh slots' bytes; the bytes it
// replaced stay in their block until the result is read again.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/access/AccessColumns.h"

struct sqlite3_value;

namespace platform::access {

class SqliteStatement;

class AccessRowStore {
  struct Slot;

 public:
  // The cells of one row, its slots found once for reading several of them.
  class RowCells {
   public:
    AccessCellView operator[](size_t column) const { return View(slots_[column]); }
    AccessCell::Kind KindOf(size_t column) const { return slots_[column].kind; }
    // The bytes of a text or blob; the number of a whole number.
    std::string_view BytesOf(size_t column) const { return {slots_[column].bytes, slots_[column].length}; }
    int64_t IntegerOf(size_t column) const { return slots_[column].integer; }

   private:
    friend class AccessRowStore;
    explicit RowCells(const Slot* first) : slots_(first) {}
    const Slot* slots_;
  };

  AccessRowStore() = default;
  AccessRowStore(const AccessRowStore&) = delete;
  AccessRowStore& operator=(const AccessRowStore&) = delete;
  ~AccessRowStore();

  // Empties the store for rows of `columns` values.
  void Reset(size_t columns);
  size_t Columns() const { return columns_; }
  size_t Count() const { return heads_.size(); }
  bool Empty() const { return heads_.empty(); }

  int32_t Id(size_t row) const { return heads_[row].id; }
  int64_t RowId(size_t row) const { return heads_[row].rowid; }
  void SetRowId(size_t row, int64_t rowid) { heads_[row].rowid = rowid; }
  RowCells CellsOf(size_t row) const { return RowCells(&SlotAt(heads_[row].first)); }
  AccessCellView Cell(size_t row, size_t column) const { return CellsOf(row)[column]; }
  AccessCell::Kind Kind(size_t row, size_t column) const { return SlotAt(heads_[row].first + column).kind; }

  // Appends the statement's current row: its first Columns() values, and its row id
  // from the column after them when `withRowId`. A text or blob of a column marked in
  // `unreadBlobs` is noted as not read (kept out of the store).
  void AppendFromStatement(const SqliteStatement& statement, const std::vector<bool>& unreadBlobs, bool withRowId,
                           int32_t id) {
    AppendFromStatement(statement, unreadBlobs, withRowId, id,
                        std::find(unreadBlobs.begin(), unreadBlobs.end(), true) != unreadBlobs.end());
  }
  // The same, told whether `unreadBlobs` marks any column: a result's reader finds that
  // once, and its rows' texts then go in without a look at the marks.
  void AppendFromStatement(const SqliteStatement& statement, const std::vector<bool>& unreadBlobs, bool withRowId,
                           int32_t id, bool someUnread);
  // Sets the value of one column of a row from a column of the statement's current row
  // (a text or blob noted as not read when `unreadBlob`).
  void SetFromStatement(size_t row, size_t column, const SqliteStatement& statement, int statementColumn,
                        bool unreadBlob);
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
  static AccessCellView View(const Slot& slot) {
    return {slot.kind, slot.kind == AccessCell::Real ? 0 : slot.integer, slot.kind == AccessCell::Real ? slot.real : 0,
            slot.kind == AccessCell::Text || slot.kind == AccessCell::Blob ? std::string_view(slot.bytes, slot.length)
                                                                             : std::string_view()};
  }
  struct Head {
    int32_t id;
    uint32_t first;  // the number of its first slot
    int64_t rowid;
  };
  // Slots are numbered through the runs: run k holds kFirstRun << k slots and its
  // first one is numbered kFirstRun * (2^k - 1).
  static constexpr unsigned kFirstRunShift = 8;
  static constexpr size_t kFirstRun = size_t{1} << kFirstRunShift;
  static size_t RunOf(size_t index) { return static_cast<size_t>(std::bit_width((index >> kFirstRunShift) + 1)) - 1; }
  static size_t RunStart(size_t run) { return ((size_t{1} << run) - 1) << kFirstRunShift; }
  Slot& SlotAt(size_t index) {
    const size_t run = RunOf(index);
    return runs_[run][index - RunStart(run)];
  }
  const Slot& SlotAt(size_t index) const { return const_cast<AccessRowStore*>(this)->SlotAt(index); }

  using Run = std::unique_ptr<Slot[]>;
  struct WaitingRuns;
  // A run the size of run `run`, one given back if one waits; and the runs from `from`
  // on given back (those past the bound of the waiting ones freed).
  static Run TakeRun(size_t run);
  static void GiveBackRuns(std::vector<Run>& runs, size_t from);
  // Inline: reading a result asks it once a row. The slots follow the last row's in
  // its run while room is left after them; NewRun finds the run that holds them else
  // (and makes the first run, which a row of no values needs too).
  Slot* NewSlots() {
    if (used_ + columns_ < runEnd_) {
      Slot* row = next_;
      next_ += columns_;
      used_ += columns_;
      return row;
    }
    return NewRun();
  }
  Slot* NewRun();
  // `unreadBlob()` tells whether a text or blob is noted as not read; asked only of those.
  template <typename Unread>
  void SetSlotFromValue(Slot& slot, sqlite3_value* value, const Unread& unreadBlob);
  const char* KeepBytes(const void* bytes, size_t count);
  void NewBlock(size_t count);

  size_t columns_ = 0;
  std::vector<Head> heads_;
  std::vector<Run> runs_;  // a run no row's slots fit in stays unmade
  size_t used_ = 0;  // the number of the first slot after the last row's
  // The slot numbered used_ and the number after the last slot of its run, while the
  // slots after it in that run are free; runEnd_ 0 sends the next row to NewRun.
  Slot* next_ = nullptr;
  size_t runEnd_ = 0;
  // The blocks the bytes are kept in; bytes are added at the end of the last one.
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t size;
  };
  std::vector<Block> blocks_;
  char* free_ = nullptr;
  size_t freeBytes_ = 0;
};

}  // namespace platform::access
