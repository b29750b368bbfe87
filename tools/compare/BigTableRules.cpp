#include "tools/compare/BigTableRules.h"

#include <algorithm>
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
  // A number past 2^31 stays here: LeadingWholeNumber reads it as 0.
  constexpr uint64_t kTooLarge = (uint64_t{1} << 31) + 1;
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
      if (*at == '-' || *at == '+') ++at;
      uint64_t value = 0;
      for (; isDigit(*at); ++at) value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(*at - '0'), kTooLarge);
      for (; *at != ',' && *at != ';'; ++at)
        if (!isPlain(*at)) return false;
      const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
      values.push_back(value == kTooLarge || signedValue > INT32_MAX || signedValue < INT32_MIN
                           ? 0
                           : static_cast<int32_t>(signedValue));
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
    if (!sum->touched) touched_.push_back(static_cast<int>(sum - sums_.data()));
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
