#include "tools/compare/BuiltBigTableRows.h"

#include <algorithm>
#include <cstddef>

#include "tools/cover_register/BigTableSchema.h"

namespace tools::compare {

using cover_register::kBigTableFirstCounter;

namespace {

bool HasAsciiLetter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// SQLite's ascending order: a null before any value.
template <typename T>
int CompareNullFirst(const std::optional<T>& a, const std::optional<T>& b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

int Compare(const BuiltBigTableRow& a, const BuiltBigTableRow& b) {
  // std::string compares its bytes unsigned, as the database's collation compares texts
  // without an ASCII letter.
  if (const int side = CompareNullFirst(a.side, b.side); side != 0) return side;
  return CompareNullFirst(a.number, b.number);
}

}  // namespace

void BuiltBigTableRows::Reserve(size_t rows) {
  rows_.reserve(rows_.size() + rows);
  numbers_.reserve(numbers_.size() + rows);
}

WholeNumbersRow BuiltBigTableRows::SheetNumbers(const CounterRow& counters) {
  const size_t first = 3;  // the field shown in column 1: SheetPlace(3) is 0
  if (counters.values.size() <= first) return WholeNumbersRow();
  WholeNumbersRow numbers(counters.values.data() + first, counters.held.data() + first, counters.values.size() - first);
  // The fields before the counters show their texts.
  for (int position = 3; position < kBigTableFirstCounter; ++position)
    if (numbers.Held(SheetPlace(position))) numbers.Clear(SheetPlace(position));
  return numbers;
}

void BuiltBigTableRows::Add(BuiltBigTableRow row, WholeNumbersRow numbers) {
  row.counters = numbers_.size();
  fieldCount_ = std::max(fieldCount_, static_cast<int>(numbers.Size()) + 3);
  numbers_.push_back(std::move(numbers));
  rows_.push_back(std::move(row));
}

void BuiltBigTableRows::Clear() {
  rows_.clear();
  numbers_.clear();
  fieldCount_ = 0;
}

WholeNumbersRow BuiltBigTableRows::TakeSheetNumbers(const BuiltBigTableRow& row) {
  return std::move(numbers_[row.counters]);
}

bool BuiltBigTableRows::Drop(const std::string& guid) {
  const auto at = std::find_if(rows_.begin(), rows_.end(), [&](const BuiltBigTableRow& row) { return row.guid == guid; });
  if (at == rows_.end()) return false;
  rows_.erase(at);
  return true;
}

std::optional<const BuiltBigTableRow*> BuiltBigTableRows::OnlyRowOf(const std::string& year, const std::string& side,
                                                                   const std::string& name) const {
  if (HasAsciiLetter(year) || HasAsciiLetter(side) || HasAsciiLetter(name)) return std::nullopt;
  const BuiltBigTableRow* found = nullptr;
  for (const BuiltBigTableRow& row : rows_) {
    if (row.year != year || row.side != side || row.name != name) continue;
    if (found) return std::nullopt;
    found = &row;
  }
  return found;
}

size_t BuiltBigTableRows::GuidCount(const std::string& guid) const {
  return static_cast<size_t>(
      std::count_if(rows_.begin(), rows_.end(), [&](const BuiltBigTableRow& row) { return row.guid == guid; }));
}

int64_t BuiltBigTableRows::Counter(const BuiltBigTableRow& row, int position) const {
  const WholeNumbersRow& numbers = numbers_[row.counters];
  if (position < kBigTableFirstCounter || !numbers.Held(SheetPlace(position))) return 0;
  return numbers.Value(SheetPlace(position));
}

std::optional<std::vector<const BuiltBigTableRow*>> BuiltBigTableRows::InSheetOrder() const {
  std::vector<const BuiltBigTableRow*> order;
  order.reserve(rows_.size());
  for (const BuiltBigTableRow& row : rows_) {
    if (row.side && HasAsciiLetter(*row.side)) return std::nullopt;
    order.push_back(&row);
  }
  const auto before = [](const BuiltBigTableRow* a, const BuiltBigTableRow* b) { return Compare(*a, *b) < 0; };
  // A build keeps its rows in a few runs already in order (each set's units by number,
  // then the totals row): merging each run into those before it costs a pass a run,
  // where a sort compares every row some dozen times. Rows in many runs are sorted.
  constexpr size_t kMostRuns = 8;
  std::vector<size_t> runs;  // where each run after the first begins
  for (size_t i = 1; i < order.size() && runs.size() <= kMostRuns; ++i)
    if (before(order[i], order[i - 1])) runs.push_back(i);
  if (runs.size() > kMostRuns) {
    std::sort(order.begin(), order.end(), before);
  } else {
    runs.push_back(order.size());
    for (size_t run = 0; run + 1 < runs.size(); ++run)
      std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(runs[run]),
                         order.begin() + static_cast<std::ptrdiff_t>(runs[run + 1]), before);
  }
  for (size_t i = 1; i < order.size(); ++i)
    if (Compare(*order[i - 1], *order[i]) == 0) return std::nullopt;
  return order;
}

}  // namespace tools::compare
