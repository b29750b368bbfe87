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

// A text without blanks, control characters or quotes splits at its delimiters alone
// (SplitDelimitedText gives the same items), so its cells are read in place. The
// statistics program writes its table texts so; any other goes the general way.
bool SplitsPlainly(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"') return false;
  return true;
}

// Calls `cell(r, c, n, text)` for cell c of row r (a row of n cells) of a table text;
// a remark after the last ";" is dropped and an empty row has no cells.
template <typename Cell>
void EachCell(std::string_view text, Cell&& cell) {
  if (const size_t last = text.rfind(';'); last != std::string_view::npos) text = text.substr(0, last + 1);
  if (SplitsPlainly(text)) {
    const char* at = text.data();
    const char* const end = at + text.size();
    for (size_t r = 0; at < end; ++r) {
      // A row's cells are placed by its length, so its commas are counted first.
      const char* rowEnd = at;
      size_t n = 1;
      for (; rowEnd < end && *rowEnd != ';'; ++rowEnd) n += *rowEnd == ',';
      if (rowEnd > at) {
        size_t c = 0;
        for (const char* cellStart = at;; ++at) {
          if (at < rowEnd && *at != ',') continue;
          cell(r, c++, n, std::string_view(cellStart, static_cast<size_t>(at - cellStart)));
          if (at == rowEnd) break;
          cellStart = at + 1;
        }
      }
      at = rowEnd == end ? end : rowEnd + 1;
    }
    return;
  }
  const std::vector<std::string> rows = SplitDelimitedText(text, ';');
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].empty()) continue;
    const std::vector<std::string> cells = SplitDelimitedText(rows[r], ',');
    for (size_t c = 0; c < cells.size(); ++c) cell(r, c, cells.size(), cells[c]);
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
  EachCell(text, [&](size_t r, size_t c, size_t n, std::string_view cell) { Add(base + static_cast<int>(c + n * r), cell); });
}

void BigTableCounters::AddTable6Text(std::string_view text, int base) {
  static constexpr size_t kTakenCells[] = {0, 1, 11, 14};
  EachCell(text, [&](size_t r, size_t c, size_t, std::string_view cell) {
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
