#include "tools/compare/BigTableRules.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TField.h"
#include "tools/common/DelimitedText.h"
#include "tools/compare/CDataOperate.h"

namespace tools::compare {

namespace {

// Reads a text without blanks, control characters or quotes in place, in one pass:
// such a text splits at its delimiters alone (SplitDelimitedText gives the same items).
// The statistics program writes its table texts so. False for any other text, with
// `cells` and `rows` then of no use.
bool ReadPlainly(std::string_view text, std::vector<std::string_view>& cells, std::vector<PlainRow>& rows) {
  cells.clear();
  rows.clear();
  const char* const end = text.data() + text.size();
  const char* rowStart = text.data();
  const char* cellStart = rowStart;
  size_t r = 0;
  const auto endRow = [&](const char* at) {
    if (at > rowStart) {  // an empty row has no cells
      cells.emplace_back(cellStart, static_cast<size_t>(at - cellStart));
      const size_t first = rows.empty() ? 0 : rows.back().first + rows.back().count;
      rows.push_back({r, first, cells.size() - first});
    }
    ++r;
    rowStart = cellStart = at < end ? at + 1 : end;
  };
  for (const char* at = rowStart; at < end; ++at) {
    const char c = *at;
    if (static_cast<unsigned char>(c) <= ' ' || c == '"') return false;
    if (c == ',') {
      cells.emplace_back(cellStart, static_cast<size_t>(at - cellStart));
      cellStart = at + 1;
    } else if (c == ';') {
      endRow(at);
    }
  }
  if (end > rowStart) endRow(end);
  return true;
}

// Calls `cell(r, c, n, text)` for cell c of row r (a row of n cells) of a table text;
// a remark after the last ";" is dropped and an empty row has no cells.
template <typename Cell>
void EachCell(std::string_view text, std::vector<std::string_view>& cells, std::vector<PlainRow>& rows, Cell&& cell) {
  if (const size_t last = text.rfind(';'); last != std::string_view::npos) text = text.substr(0, last + 1);
  if (ReadPlainly(text, cells, rows)) {
    for (const PlainRow& row : rows)
      for (size_t c = 0; c < row.count; ++c) cell(row.r, c, row.count, cells[row.first + c]);
    return;
  }
  const std::vector<std::string> split = SplitDelimitedText(text, ';');
  for (size_t r = 0; r < split.size(); ++r) {
    if (split[r].empty()) continue;
    const std::vector<std::string> items = SplitDelimitedText(split[r], ',');
    for (size_t c = 0; c < items.size(); ++c) cell(r, c, items.size(), items[c]);
  }
}

}  // namespace

BigTableCounters::BigTableCounters(platform::TDataSet& record)
    : record_(record), sums_(static_cast<size_t>(record.FieldCount())) {}

void BigTableCounters::Add(int position, std::string_view cell) {
  if (position < 0 || position >= static_cast<int>(sums_.size()))
    platform::DatabaseError(platform::dbtext::kFieldIndexError, &record_);
  Sum& sum = sums_[static_cast<size_t>(position)];
  sum.value += static_cast<uint32_t>(LeadingWholeNumber(cell));
  if (!sum.touched) touched_.push_back(position);
  sum.touched = true;
}

void BigTableCounters::AddTableText(std::string_view text, int base) {
  EachCell(text, cells_, rows_,
           [&](size_t r, size_t c, size_t n, std::string_view cell) { Add(base + static_cast<int>(c + n * r), cell); });
}

void BigTableCounters::AddTable6Text(std::string_view text, int base) {
  static constexpr size_t kTakenCells[] = {0, 1, 11, 14};
  EachCell(text, cells_, rows_, [&](size_t r, size_t c, size_t, std::string_view cell) {
    for (size_t k = 0; k < 4; ++k)
      if (kTakenCells[k] == c) Add(base + static_cast<int>(4 * r + k), cell);
  });
}

void BigTableCounters::Write() {
  for (const int position : touched_) {
    Sum& sum = sums_[static_cast<size_t>(position)];
    platform::TField* field = record_.Fields(position);
    const uint32_t total = field->IsNull() ? sum.value : static_cast<uint32_t>(field->AsInteger()) + sum.value;
    field->SetAsInteger(static_cast<int32_t>(total));
    sum = Sum{};
  }
  touched_.clear();
}

void BigTableCounters::Take(CounterRow& row) {
  row.values.assign(sums_.size(), 0);
  row.held.assign(sums_.size(), 0);
  for (const int position : touched_) {
    Sum& sum = sums_[static_cast<size_t>(position)];
    row.values[static_cast<size_t>(position)] = static_cast<int32_t>(sum.value);
    row.held[static_cast<size_t>(position)] = 1;
    sum = Sum{};
  }
  touched_.clear();
}

void AddTableTextToFields(platform::TDataSet& data, std::string_view text, int base) {
  BigTableCounters counters(data);
  counters.AddTableText(text, base);
  counters.Write();
}

void AddTable6TextToFields(platform::TDataSet& data, std::string_view text, int base) {
  BigTableCounters counters(data);
  counters.AddTable6Text(text, base);
  counters.Write();
}

void SetFirstCellText(platform::TField& field, std::string_view text) {
  field.SetAsString(std::string(text.substr(0, text.find(','))));
}

}  // namespace tools::compare
