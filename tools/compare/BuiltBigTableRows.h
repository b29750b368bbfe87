#pragma once
// BuiltBigTableRows: the rows a big-table build wrote into one of its two tables, kept
// as they were bound, so that the sheet is filled from them instead of reading some
// two hundred values a row back through the layer.
//
// They come out in the order of the sheet's statement ("Order By 中央地方, 单位序号"):
// by side as the database compares the side texts (a null first; texts without an
// ASCII letter compare by their bytes), then a unit without number first and the
// others by number. Where two rows share a side and a number, or a side text holds an
// ASCII letter, the database's order is its own, and the rows give none.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/compare/BigTableRules.h"
#include "tools/compare/PendingNumbers.h"

namespace tools::compare {

struct BuiltBigTableRow {
  std::string guid;                 // myGuid
  std::optional<std::string> year;  // 统计年度; nothing for null
  std::optional<std::string> side;  // 中央地方; nothing for null
  std::optional<int64_t> number;    // 单位序号; nothing for null
  std::string numberText;           // 单位序号 as its field reads it
  std::string name;                 // 单位名称
  size_t counters = 0;              // where its counters are kept (set by Add)
};

class BuiltBigTableRows {
 public:
  // A row's counters (one place per field of the table) as its sheet numbers: one
  // place per column from column 1, a field at position p showing in column p - 2
  // (SheetPlace(p)), not held for null and for the columns before the counters.
  static WholeNumbersRow SheetNumbers(const CounterRow& counters);
  static size_t SheetPlace(int position) { return static_cast<size_t>(position - 3); }

  // Room for `rows` more rows.
  void Reserve(size_t rows);
  // Keeps the row and its counters (one place per field of the table).
  void Add(BuiltBigTableRow row, const CounterRow& counters) { Add(std::move(row), SheetNumbers(counters)); }
  // The same with the counters as sheet numbers, one place per field of the table
  // past the first three.
  void Add(BuiltBigTableRow row, WholeNumbersRow numbers);
  // Drops the row of that myGuid; false when there is none.
  bool Drop(const std::string& guid);
  void Clear();
  // The counters of a kept row as its sheet numbers; once, they are given away.
  WholeNumbersRow TakeSheetNumbers(const BuiltBigTableRow& row);
  // The one kept row whose year, side and name are those texts, as the database's
  // comparison of those columns with the texts finds it: nullptr for none. Nothing
  // where more than one row has them (which the database gives first is its own
  // choice) or a text holds an ASCII letter (which the comparison matches in either
  // case; a text without one it finds only as it stands).
  std::optional<const BuiltBigTableRow*> OnlyRowOf(const std::string& year, const std::string& side,
                                                   const std::string& name) const;
  // How many kept rows have that myGuid.
  size_t GuidCount(const std::string& guid) const;
  // A counter of a kept row whose numbers were not taken, by field position; 0 for null.
  int64_t Counter(const BuiltBigTableRow& row, int position) const;
  // The rows in the sheet's order; nothing when the database's order is its own.
  std::optional<std::vector<const BuiltBigTableRow*>> InSheetOrder() const;
  // The fields of the table, as the counters of the rows kept have them.
  int FieldCount() const { return fieldCount_; }

 private:
  std::vector<BuiltBigTableRow> rows_;
  std::vector<WholeNumbersRow> numbers_;  // each row's sheet numbers, by `counters`
  int fieldCount_ = 0;
};

}  // namespace tools::compare
