#include "stats/CalcEngine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/Gbk.h"
#include "stats/CellText.h"
#include "stats/FormulaText.h"

namespace stats {

namespace {

const std::string& OutOfGridMessage() {
  static const std::string text = platform::Gbk("行列越界");
  return text;
}

std::string MissingSetMessage(std::string_view set) {
  static const std::string head = platform::Gbk("没有对应的套表目录文件(");
  return head + std::string(set) + ")";
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// One entry of a "+"/"-" list; an empty entry has no number.
struct SignedEntry {
  int sign = 1;
  std::optional<int64_t> number;
};

// The entries of a list such as "1+2-5" or "-3" (empty entries kept); nullopt when
// an entry is not a decimal number within 32 bits.
std::optional<std::vector<SignedEntry>> SignedEntries(std::string_view text) {
  std::vector<SignedEntry> entries;
  int sign = 1;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '+' && text[i] != '-') continue;
    const std::string_view part = text.substr(start, i - start);
    SignedEntry entry{sign, std::nullopt};
    if (!part.empty()) {
      if (!AllDigits(part)) return std::nullopt;
      entry.number = WholeNumber(part);
      if (!entry.number) return std::nullopt;
    }
    entries.push_back(entry);
    if (i < text.size()) sign = text[i] == '-' ? -1 : 1;
    start = i + 1;
  }
  return entries;
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', start)) {
    parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Splits a formula text at CR LF, a lone LF or a lone CR.
std::vector<std::string_view> FormulaLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

bool HasByteAbove128(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 128) return true;
  return false;
}

}  // namespace

const std::string& FormulaErrorMessage() {
  static const std::string text = platform::Gbk("算法表达式错误!");
  return text;
}

void CalcEngine::Malformed() {
  malformed_ = true;
  lineMessage = FormulaErrorMessage();
}

bool CalcEngine::RunFormulaText(std::string_view text) {
  const std::vector<std::string_view> lines = FormulaLines(text);
  for (size_t i = lines.size(); i-- > 0;) {
    lineMessage.clear();
    if (HasByteAbove128(lines[i])) lineMessage = FormulaErrorMessage();
    const bool finished = RunFormulaLine(lines[i]);
    if (!lineMessage.empty()) tableErrors += "\r\n" + std::string(lines[i]) + "  " + lineMessage;
    if (!finished) return false;
  }
  return true;
}

bool CalcEngine::RunFormulaLine(std::string_view rawLine) {
  // Listed rows and columns beyond the sub-table hold no cell: each list runs at
  // most as many passes as the table has rows or columns, and ranges beyond the
  // line's budget reach no further than the table.
  const int tableRows = grids_->StringGrid1.RowCount();
  const int tableColumns = std::max(grids_->StringGrid1.ColCount(), grids_->StringGrid2.ColCount());
  const std::string line = ExpandRanges(std::string(rawLine), MissingRangeStart::Zero, std::max(tableRows, tableColumns));
  const auto parts = SplitFormulaLine(line);
  if (!parts) return true;
  // A missing list runs once without substitution.
  const auto rows = ListAfter(line, "H=");
  const auto cols = ListAfter(line, "L=");
  const std::vector<std::optional<int64_t>> once{std::nullopt};
  std::vector<std::optional<int64_t>> rowNumbers, colNumbers;
  if (rows) {
    const std::vector<int64_t> bounded = BoundedList(*rows, tableRows);
    rowNumbers.assign(bounded.begin(), bounded.end());
  } else {
    rowNumbers = once;
  }
  if (cols) {
    const std::vector<int64_t> bounded = BoundedList(*cols, tableColumns);
    colNumbers.assign(bounded.begin(), bounded.end());
  } else {
    colNumbers = once;
  }
  for (const auto& row : rowNumbers) {
    for (const auto& col : colNumbers) {
      if (Cancelled()) return false;
      std::optional<std::string> target = parts->target, expression = parts->expression;
      if (row) {
        target = strt1(*target, 'H', *row);
        expression = strt2(*expression, 'H', *row);
      }
      if (col && target && expression) {
        target = strt1(*target, 'L', *col);
        expression = strt2(*expression, 'L', *col);
      }
      if (!target || !expression) {
        Malformed();
        continue;
      }
      EvaluateTarget(*target, *expression);
    }
  }
  return true;
}

bool CalcEngine::EvaluateTarget(const std::string& target, const std::string& expression) {
  const double value = bb_calc2(expression);
  if (malformed_) return false;
  const size_t comma = target.find(',');
  if (comma == std::string::npos || target.size() < 2) return false;
  const std::string_view rowText = std::string_view(target).substr(1, comma - 1);
  const std::string_view colText =
      comma + 1 < target.size() ? std::string_view(target).substr(comma + 1, target.size() - comma - 2)
                                : std::string_view();
  const int64_t r = WholeNumber(rowText).value_or(0);
  const int64_t c = WholeNumber(colText).value_or(0);
  const bool percent = !expression.empty() && expression[0] == '%';
  if (r > 0 && c > 0) {
    TextGrid& table = grids_->StringGrid1;
    if (r <= table.RowCount() && c <= table.ColCount())
      table.Cells(static_cast<int>(c - 1), static_cast<int>(r - 1)) = FormulaValueText(value, percent);
    return true;
  }
  if (target[1] == 'B' && c > 0) {
    TextGrid& appendix = grids_->StringGrid2;
    if (appendix.RowCount() > 1 && c <= appendix.ColCount())
      appendix.Cells(static_cast<int>(c - 1), 1) = FormulaValueText(value, false);
    return true;
  }
  return false;
}

double CalcEngine::bb_calc2(std::string_view rawExpression) {
  malformed_ = false;
  const std::string expression(platform::TrimText(rawExpression));
  const size_t firstColon = expression.find(':', 1);
  if (expression.empty() || firstColon == std::string::npos) {
    const auto number = WholeNumber(expression);
    if (number && *number != 0) return static_cast<double>(*number);
    lineMessage = FormulaErrorMessage();
    // A number too long for 32 bits is not read as 0 and written.
    if (AllDigits(expression) && !number) malformed_ = true;
    return 0;
  }
  // The scale from the first byte.
  double factor = 1;
  int64_t divisor = 0;
  if (expression[0] == 'M' || expression[0] == 'D') {
    size_t end = 1;
    while (end < expression.size() && expression[end] >= '0' && expression[end] <= '9') ++end;
    const std::string_view digits = std::string_view(expression).substr(1, end - 1);
    const auto n = digits.empty() ? std::optional<int64_t>(1) : WholeNumber(digits);
    if (!n) {
      Malformed();
      return 0;
    }
    if (expression[0] == 'M') factor = static_cast<double>(*n); else divisor = *n;
  } else if (expression[0] == '%') {
    factor = 100;
  }
  double result = 0;
  size_t colon = firstColon;
  char op = 0;  // none for the first term
  while (true) {
    const char tag = expression[colon - 1];
    const size_t close = expression.find(']', colon);
    if (colon + 1 >= expression.size() || expression[colon + 1] != '[' || close == std::string::npos ||
        tag == ']' || tag == ':' || tag == '[') {
      Malformed();
      return 0;
    }
    const double term =
        mycalc(std::string_view(expression).substr(colon + 2, close - colon - 2), tag == 'W').value;
    if (malformed_) return 0;
    switch (op) {
      case 0: result = term; break;
      case '+': result += term; break;
      case '-': result -= term; break;
      case '*': result *= term; break;
      case '/': result = term == 0 ? 0 : result / term; break;
    }
    // What follows the last "]" is not a term.
    if (expression.find(']', close + 1) == std::string::npos) break;
    // The next term: operator, tag, ":" and "[".
    op = expression[close + 1];
    colon = close + 3;
    if ((op != '+' && op != '-' && op != '*' && op != '/') || colon >= expression.size() ||
        expression[colon] != ':') {
      Malformed();
      return 0;
    }
  }
  result = divisor != 0 ? result / static_cast<double>(divisor) : result * factor;
  if (!std::isfinite(result)) {
    Malformed();
    return 0;
  }
  return result;
}

ReferenceValue CalcEngine::mycalc(std::string_view reference, bool wholeSet) {
  malformed_ = false;  // each term starts afresh; a malformed one ends its expression
  if (wholeSet) return ReadOtherReference(reference);
  const std::vector<std::string_view> parts = SplitAtCommas(reference);
  if (parts.size() != 2) {
    Malformed();
    return {};
  }
  if (parts[0] == "B") return ReadGridReference(*grids_, "1", parts[1], true, 0);
  return ReadGridReference(*grids_, parts[0], parts[1], false, -1);
}

ReferenceValue CalcEngine::ReadOtherReference(std::string_view reference) {
  const std::vector<std::string_view> parts = SplitAtCommas(reference);
  if (parts.size() < 5) {
    Malformed();
    return {};
  }
  std::string_view table = parts[1];
  const bool appendix = !table.empty() && table.back() == 'B';
  if (appendix) table.remove_suffix(1);
  const auto set = AllDigits(parts[0]) ? WholeNumber(parts[0]) : std::nullopt;
  const auto tableNumber = AllDigits(table) ? WholeNumber(table) : std::nullopt;
  std::optional<std::vector<SignedEntry>> units;
  if (parts[4] == "#") units = std::vector<SignedEntry>{SignedEntry{}};
  else units = SignedEntries(parts[4]);
  if (!set || !tableNumber || !units) {
    Malformed();
    return {};
  }
  // The appendix of another sub-table is read at its grid row r.
  const int rowOffset = appendix ? 0 : -1;
  const bool list = units->size() > 1;
  ReferenceValue sum;
  for (const SignedEntry& unit : *units) {
    const int32_t unitNumber = unit.number ? static_cast<int32_t>(*unit.number) : -1;
    const SubTableGrids* grids =
        others_ ? others_->Load(static_cast<int32_t>(*set), static_cast<int32_t>(*tableNumber),
                                unitNumber, lineMessage)
                : nullptr;
    if (!grids) {
      if (list) lineMessage = MissingSetMessage(parts[0]);
      return sum;
    }
    const ReferenceValue one = ReadGridReference(*grids, parts[2], parts[3], appendix, rowOffset);
    if (malformed_) return {};
    sum.value += unit.sign * one.value;
    sum.exact += unit.sign < 0 ? -one.exact : one.exact;
  }
  return sum;
}

ReferenceValue CalcEngine::ReadGridReference(const SubTableGrids& grids, std::string_view rows,
                                             std::string_view cols, bool appendix, int rowOffset) {
  const TextGrid& grid = appendix ? grids.StringGrid2 : grids.StringGrid1;
  const auto rowEntries = SignedEntries(rows);
  const auto colEntries = SignedEntries(cols);
  if (!rowEntries || !colEntries) {
    Malformed();
    return {};
  }
  const bool single = rowEntries->size() == 1 && colEntries->size() == 1 &&
                      rowEntries->front().sign > 0 && colEntries->front().sign > 0 &&
                      rowEntries->front().number.value_or(0) > 0 && colEntries->front().number.value_or(0) > 0;
  if (!single) listedByReference = true;
  ReferenceValue sum;
  for (const SignedEntry& row : *rowEntries) {
    for (const SignedEntry& col : *colEntries) {
      const int64_t r = row.number.value_or(0), c = col.number.value_or(0);
      if (r == 0 || c == 0) continue;  // an empty or zero entry counts as 0
      const int64_t gridRow = r + rowOffset;
      std::string_view text;
      if (gridRow >= grid.RowCount() || c > grid.ColCount() || gridRow < 0) {
        lineMessage = OutOfGridMessage();
      } else {
        text = grid.Cells(static_cast<int>(c - 1), static_cast<int>(gridRow));
      }
      const int sign = row.sign * col.sign;
      const CellDecimal exact = CellDecimal::FromCell(text);
      sum.value += sign * mystrtofloat(text);
      sum.exact += sign < 0 ? -exact : exact;
      if (single) continue;
      const CellDecimal signedValue = sign < 0 ? -exact : exact;
      if (!ruleListing.empty() && !signedValue.IsNegative()) ruleListing += "+";
      ruleListing += signedValue.ToText();
    }
  }
  return sum;
}

}  // namespace stats
