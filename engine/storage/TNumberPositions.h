#pragma once
// TNumberPositions: where each number of a numbered cache has its entry. Numbers go
// in runs of eight consecutive ones (the run of n is n / 8, rounded down), and each
// run that holds a number has a row of eight positions; a hash table finds a run's row.
//
// Numbers cached together are mostly consecutive (the records of a read-ahead, the
// pages of a file): their positions share one row, rows are kept in one array in the
// order they were made, and a walk over consecutive numbers touches the hash table
// once per eight numbers: the row of the last run looked up is remembered. A row whose
// numbers have all gone is reused.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/TNumberHash.h"

namespace korvel {

class TNumberPositions {
 public:
  static constexpr uint32_t kNone = TNumberHash::kNone;

  size_t Count() const { return count_; }

  // The position stored for the number, or kNone.
  uint32_t Find(int32_t number) const {
    const uint32_t row = RowOf(RunOf(number));
    return row == kNone ? kNone : rows_[row].positions[PlaceOf(number)];
  }

  // Stores the number's position; false (nothing stored) when the number has one.
  bool Add(int32_t number, uint32_t position) {
    uint32_t row = RowOf(RunOf(number));
    if (row == kNone) {
      row = NewRow();
      rowOfRun_.Add(RunOf(number), row);
      Remember(RunOf(number), row);
    }
    uint32_t& at = rows_[row].positions[PlaceOf(number)];
    if (at != kNone) return false;
    at = position;
    ++rows_[row].count;
    ++count_;
    return true;
  }

  // Forgets the number; a row left empty goes.
  void Erase(int32_t number) {
    const uint32_t row = RowOf(RunOf(number));
    if (row == kNone) return;
    uint32_t& at = rows_[row].positions[PlaceOf(number)];
    if (at == kNone) return;
    at = kNone;
    --count_;
    if (--rows_[row].count > 0) return;
    rowOfRun_.Erase(RunOf(number));
    if (lastRun_ == RunOf(number)) lastRun_ = kNoRun;
    rows_[row].count = freeRow_;  // an empty row heads the free rows through its count
    freeRow_ = row;
  }

  void Clear() {
    rowOfRun_.Clear();
    rows_.clear();
    freeRow_ = kNone;
    count_ = 0;
    lastRun_ = kNoRun;
  }

 private:
  static constexpr unsigned kRunBits = 3;
  static constexpr uint32_t kRunLength = 1u << kRunBits;

  struct Row {
    std::array<uint32_t, kRunLength> positions;
    uint32_t count;  // the numbers it holds; the next free row while it holds none
  };

  // Runs are never negative: the number is shifted as unsigned.
  static constexpr int32_t kNoRun = -1;

  static int32_t RunOf(int32_t number) { return static_cast<int32_t>(static_cast<uint32_t>(number) >> kRunBits); }
  static uint32_t PlaceOf(int32_t number) { return static_cast<uint32_t>(number) & (kRunLength - 1); }

  uint32_t RowOf(int32_t run) const {
    if (run == lastRun_) return lastRow_;
    const uint32_t row = rowOfRun_.Find(run);
    if (row != kNone) Remember(run, row);
    return row;
  }

  void Remember(int32_t run, uint32_t row) const {
    lastRun_ = run;
    lastRow_ = row;
  }

  uint32_t NewRow() {
    uint32_t row = freeRow_;
    if (row != kNone) {
      freeRow_ = rows_[row].count;
    } else {
      row = static_cast<uint32_t>(rows_.size());
      rows_.emplace_back();
    }
    rows_[row].positions.fill(kNone);
    rows_[row].count = 0;
    return row;
  }

  TNumberHash rowOfRun_;
  std::vector<Row> rows_;
  uint32_t freeRow_ = kNone;
  size_t count_ = 0;
  // The last run looked up and its row; kNoRun when none is remembered.
  mutable int32_t lastRun_ = kNoRun;
  mutable uint32_t lastRow_ = kNone;
};

}  // namespace korvel
