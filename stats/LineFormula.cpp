#include "stats/LineFormula.h"

#include <algorithm>
#include <cctype>

#include "platform/text/Gbk.h"
#include "stats/CellDecimal.h"

namespace stats {
namespace {

// Unit numbers are 16 bits: a longer digit run names no line.
constexpr int kLargestLineNumber = 65535;
constexpr size_t kLongestDigitRun = 5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of a digit run; a run out of range gives a number past every line.
int LineNumberOf(std::string_view run) {
  if (run.size() > kLongestDigitRun) return kLargestLineNumber + 1;
  int number = 0;
  for (char c : run) number = number * 10 + (c - '0');
  return std::min(number, kLargestLineNumber + 1);
}

// A cell of the grid seen along the formula's direction: `line` is the row (column)
// the formula works on, `position` the cell within it.
std::string& CellAlong(TextGrid& grid, FormulaDirection direction, int line, int position) {
  return direction == FormulaDirection::Rows ? grid.Cells(position, line) : grid.Cells(line, position);
}

}  // namespace

bool IsLineFormula(std::string_view text) { return text.starts_with('='); }

std::vector<FormulaTerm> FormulaTerms(std::string_view formula, int lineCount) {
  const std::string text = " " + std::string(formula) + " ";
  std::vector<FormulaTerm> terms;
  bool minus = false;
  size_t i = 0;
  auto add = [&](int number, bool negative) {
    if (number >= 1 && number <= std::min(lineCount, kLargestLineNumber)) terms.push_back({number, negative});
  };
  while (i < text.size()) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    const int number = LineNumberOf(std::string_view(text).substr(start, i - start));
    add(number, minus);
    const bool range = text.compare(i, 3, "...") == 0 && i + 3 < text.size() && IsDigit(text[i + 3]);
    if (range) {
      size_t end = i + 3;
      while (end < text.size() && IsDigit(text[end])) ++end;
      const int other = LineNumberOf(std::string_view(text).substr(i + 3, end - i - 3));
      // The range is bounded by the grid: no number past the last line is written out.
      const int high = std::min(std::max(number, other), lineCount + 1);
      for (int between = std::min(number, other) + 1; between < high; ++between) add(between, false);
      minus = false;
      i += 3;
      continue;
    }
    minus = i < text.size() && text[i] == '-';
  }
  return terms;
}

FormulaOutcome ApplyLineFormula(TextGrid& grid, FormulaDirection direction, int column, int row) {
  const bool rows = direction == FormulaDirection::Rows;
  const int line = rows ? row : column;
  const int lineCount = rows ? grid.RowCount() : grid.ColCount();
  const int cellCount = rows ? grid.ColCount() : grid.RowCount();
  const std::string formula = grid.Cells(column, row).substr(1);
  const std::vector<FormulaTerm> terms = FormulaTerms(formula, lineCount);
  if (std::any_of(terms.begin(), terms.end(), [&](const FormulaTerm& t) { return t.line == line + 1; }))
    return FormulaOutcome::SelfReference;

  for (int position = 0; position < cellCount; ++position) CellAlong(grid, direction, line, position).clear();
  if (platform::TrimText(formula) == "0") return FormulaOutcome::Emptied;
  for (int position = 0; position < cellCount; ++position) {
    CellDecimal sum;
    for (const FormulaTerm& term : terms) {
      const CellDecimal value = CellDecimal::FromCell(CellAlong(grid, direction, term.line - 1, position));
      sum = term.minus ? sum - value : sum + value;
    }
    CellAlong(grid, direction, line, position) = sum.ToCellText();
  }
  return FormulaOutcome::Applied;
}

const std::string& SelfReferenceMessage(FormulaDirection direction) {
  static const std::string rows = platform::Gbk("\r\n 行公式不能引用本行! \r\n");
  static const std::string columns = platform::Gbk("\r\n 列公式不能引用本列! \r\n");
  return direction == FormulaDirection::Rows ? rows : columns;
}

}  // namespace stats
