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
#include <vector>

#include "tools/compare/BigTableRules.h"

namespace tools::compare {

struct BuiltBigTableRow {
  std::string guid;                 // myGuid
  std::optional<std::string> side;  // 中央地方; nothing for null
  std::optional<int64_t> number;    // 单位序号; nothing for null
  std::string numberText;           // 单位序号 as its field reads it
  std::string name;                 // 单位名称
  CounterRow counters;              // one place per field of the table
};

class BuiltBigTableRows {
 public:
  void Add(BuiltBigTableRow row) { rows_.push_back(std::move(row)); }
  // Drops the row of that myGuid; false when there is none.
  bool Drop(const std::string& guid);
  void Clear() { rows_.clear(); }
  // The rows in the sheet's order; nothing when the database's order is its own.
  std::optional<std::vector<const BuiltBigTableRow*>> InSheetOrder() const;

 private:
  std::vector<BuiltBigTableRow> rows_;
};

}  // namespace tools::compare
