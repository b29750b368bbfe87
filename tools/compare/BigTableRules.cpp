#include "tools/compare/BigTableRules.h"

#include <algorithm>
#include <cstddef>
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
// such a text splits at its delimiters alone (SplitDelimitedText gives the same items),
// and each cell is read as LeadingWholeNumber reads it while the pass goes over it.
// The statistics program writes its table texts so. False for any other text, with
// `values` and `rows` then of no use. The text ends with its last row's ";", which
// stops every scan of the pass.
bool ReadPlainly(std::string_view text, std::vector<int32_t>& values, std::vector<PlainRow>& rows) {
  values.clear();
  rows.clear();
  const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
  const auto isPlain = [](char c) { return static_cast<unsigned char>(c) > ' ' && c != '"'; };
  // Past 18 digits after its leading zeros a number is past 2^31 (and would not fit
  // here): LeadingWholeNumber reads it as 0.
  constexpr std::ptrdiff_t kMostDigits = 18;
  constexpr uint64_t kLargestMagnitude = uint64_t{1} << 31;  // of INT32_MIN
  const char* at = text.data();
  const char* const end = at + text.size();
  for (size_t r = 0; at < end; ++r) {
    if (*at == ';') {  // an empty row has no cells
      ++at;
      continue;
    }
    const size_t first = values.size();
    for (;;) {  // a cell; a "," is followed by one more, empty before the ";"
      const bool negative = *at == '-';
      if (negative || *at == '+') ++at;
      while (*at == '0') ++at;
      const char* const digits = at;
      uint64_t value = 0;
      for (; isDigit(*at); ++at) value = value * 10 + static_cast<uint64_t>(*at - '0');
      if (at - digits > kMostDigits) value = kLargestMagnitude + 1;
      for (; *at != ',' && *at != ';'; ++at)
        if (!isPlain(*at)) return false;
      int32_t cell = 0;
      if (negative && value <= kLargestMagnitude)
        cell = static_cast<int32_t>(-static_cast<int64_t>(value));
      else if (!negative && value < kLargestMagnitude)
        cell = static_cast<int32_t>(value);
      values.push_back(cell);
      if (*at++ == ';') break;
    }
    rows.push_back({r, first, values.size() - first});
  }
  return true;
}

// Calls `row(r, values, n)` for each row r of a table text that has cells, with its n
// cells' values as LeadingWholeNumber reads them; a remark after the last ";" is
// dropped and an empty row has no cells.
template <typename Row>
void EachRow(std::string_view text, std::vector<int32_t>& values, std::vector<PlainRow>& rows, Row&& row) {
  if (const size_t last = text.rfind(';'); last != std::string_view::npos) text = text.substr(0, last + 1);
  // One row without its ";" is read as the same row with it.
  const std::string ended = text.empty() || text.back() == ';' ? std::string() : std::string(text) + ";";
  if (ReadPlainly(ended.empty() ? text : ended, values, rows)) {
    for (const PlainRow& plain : rows) row(plain.r, values.data() + plain.first, plain.count);
    return;
  }
  const std::vector<std::string> split = SplitDelimitedText(text, ';');
  for (size_t r = 0; r < split.size(); ++r) {
    if (split[r].empty()) continue;
    const std::vector<std::string> items = SplitDelimitedText(split[r], ',');
    values.clear();
    for (const std::string& item : items) values.push_back(LeadingWholeNumber(item));
    row(r, values.data(), values.size());
  }
}

}  // namespace

BigTableCounters::BigTableCounters(platform::TDataSet& record)
    : record_(record), sums_(static_cast<size_t>(record.FieldCount())) {}

void BigTableCounters::AddRow(int first, const int32_t* values, size_t count) {
  const int64_t last = static_cast<int64_t>(first) + static_cast<int64_t>(count) - 1;
  if (count && (first < 0 || last >= static_cast<int64_t>(sums_.size())))
    platform::DatabaseError(platform::dbtext::kFieldIndexError, &record_);
  Sum* sum = sums_.data() + first;
  for (size_t c = 0; c < count; ++c, ++sum) {
    sum->value += static_cast<uint32_t>(values[c]);
    sum->touched = true;
  }
}

void BigTableCounters::AddTableText(std::string_view text, int base) {
  EachRow(text, values_, rows_, [&](size_t r, const int32_t* values, size_t n) {
    AddRow(base + static_cast<int>(n * r), values, n);
  });
}

void BigTableCounters::AddTable6Text(std::string_view text, int base) {
  // Cells 0, 1, 11 and 14 of each row: the first two side by side, the others alone.
  EachRow(text, values_, rows_, [&](size_t r, const int32_t* values, size_t n) {
    const int at = base + static_cast<int>(4 * r);
    AddRow(at, values, std::min<size_t>(n, 2));
    if (n > 11) AddRow(at + 2, values + 11, 1);
    if (n > 14) AddRow(at + 3, values + 14, 1);
  });
}

void BigTableCounters::Write() {
  for (size_t position = 0; position < sums_.size(); ++position) {
    Sum& sum = sums_[position];
    if (!sum.touched) continue;
    platform::TField* field = record_.Fields(static_cast<int>(position));
    const uint32_t total = field->IsNull() ? sum.value : static_cast<uint32_t>(field->AsInteger()) + sum.value;
    field->SetAsInteger(static_cast<int32_t>(total));
    sum = Sum{};
  }
}

void BigTableCounters::Take(CounterRow& row) {
  row.values.resize(sums_.size());
  row.held.resize(sums_.size());
  for (size_t position = 0; position < sums_.size(); ++position) {
    Sum& sum = sums_[position];
    row.values[position] = static_cast<int32_t>(sum.touched ? sum.value : 0);
    row.held[position] = sum.touched;
    sum = Sum{};
  }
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
