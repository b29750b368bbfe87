#pragma once
// The records, keys and texts that both sides of the storage benchmark write and
// read: made once from a fixed seed, so that the engine and SQLite see the same data
// in the same order. Memo and cell texts are cut from shared pools when asked for,
// so that the data set itself stays small beside what the sides keep in memory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchSizes.h"

namespace bench {

constexpr int32_t kNameBytes = 40;

class TBenchData {
 public:
  explicit TBenchData(const TBenchSizes& sizes);

  const TBenchSizes& Sizes() const { return sizes_; }

  // Workload 1: the primary keys 1..Records in the order they are appended, and the
  // fields of the record of each key.
  const std::vector<int32_t>& AppendKeys() const { return appendKeys_; }
  std::string_view Name(int32_t key) const { return Slice(names_, key - 1); }
  double Amount(int32_t key) const { return amounts_[key - 1]; }
  int32_t Day(int32_t key) const { return days_[key - 1]; }

  // Workload 2: keys looked up, in order (repeats possible).
  const std::vector<int32_t>& LookupKeys() const { return lookupKeys_; }
  // Workload 4: the first key of each range; a range covers RangeLength keys.
  const std::vector<int32_t>& RangeStarts() const { return rangeStarts_; }
  // Workload 5: distinct keys whose name changes, and the new names in that order.
  const std::vector<int32_t>& ModifyKeys() const { return modifyKeys_; }
  std::string_view NewName(size_t i) const { return Slice(newNames_, static_cast<int32_t>(i)); }
  // Workload 6: distinct keys deleted, in order.
  const std::vector<int32_t>& DeleteKeys() const { return deleteKeys_; }

  // Workload 7: memo i (1..Memos), MemoMinBytes to MemoMaxBytes long.
  void MemoText(int32_t i, std::string& text) const;
  // Workloads 10-12: the dataset table holds keys 1..DataSetRecords, each with the
  // name, amount and memo text of the same number. Workload 11 filters on these keys,
  // workload 12 searches these, in order (repeats possible).
  const std::vector<int32_t>& FilterKeys() const { return filterKeys_; }
  const std::vector<int32_t>& FindKeys() const { return findKeys_; }

  // The words of workload 13's searches: each a word of one of the memos, of 6 to 20
  // letters (longer than any stop word, shorter than the indexed part of a word).
  const std::vector<std::string>& SearchWords() const { return searchWords_; }
  // Workload 8: the cell text of one unit's sub-table: rows of numbers, cells
  // separated by "," and every row ended by ";".
  const std::string& CellText(int32_t unit, int32_t subTable) const;

 private:
  static std::string_view Slice(const std::string& flat, int32_t i) {
    return std::string_view(flat).substr(static_cast<size_t>(i) * kNameBytes, kNameBytes);
  }

  TBenchSizes sizes_;
  std::vector<int32_t> appendKeys_;
  std::string names_;  // kNameBytes per key, key 1 first
  std::vector<double> amounts_;
  std::vector<int32_t> days_;
  std::vector<int32_t> lookupKeys_;
  std::vector<int32_t> rangeStarts_;
  std::vector<int32_t> modifyKeys_;
  std::string newNames_;
  std::vector<int32_t> deleteKeys_;
  std::string memoSource_;
  std::vector<std::string> cellTexts_;
  std::vector<int32_t> filterKeys_;
  std::vector<int32_t> findKeys_;
  std::vector<std::string> searchWords_;
};

}  // namespace bench
