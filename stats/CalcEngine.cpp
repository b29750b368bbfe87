/*
 * Computes formula texts into a sub-table's grids and evaluates expressions and references for the
 * check rules. A formula line is first read into a plan, with its listed rows and columns put in,
 * its expressions parsed and its table cells located; running the plan then evaluates each pass
 * and writes its target. Rules enter through bb_calc2, mycalc or ExactSum and share the same
 * evaluation, but add exact sums and a listing of cells. The flags formulaRun_ and exactOnly_
 * choose between these modes, while malformed_ and lineMessage carry the outcome of the latest
 * evaluation back to the caller.
 */
#include "stats/CalcEngine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/text/Gbk.h"
#include "platform/text/WholeNumber.h"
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

// Splits a formula text at CR LF, a lone LF or a lone CR.
std::vector<std::string_view> FormulaLines(std::string_view text) {
  // The views point into the given text, which must outlive them. "a", CR LF, "b", LF gives three
  // lines, the last one empty, and an empty text gives one empty line.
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

// The cast matters where char is signed: such bytes would be negative and never exceed 128. GBK
// lead bytes start at 129, so a line with a Chinese character is caught.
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

// The flag lasts until the next evaluation resets it, so callers test it directly after
// evaluating.
void CalcEngine::Malformed() {
  malformed_ = true;
  lineMessage = FormulaErrorMessage();
}

namespace {

// Inside a formula run: values only, and each table cell read once.
class FormulaRunScope {
 public:
  // Scopes nest: RunFormulaLine opens one inside RunFormulaText's, and only the outermost forgets
  // the cell values, so the lines of one text share them. The numbers need no clearing, since an
  // entry counts only when its known flag is set.
  FormulaRunScope(bool& inRun, std::vector<char>& known, std::vector<double>& numbers, size_t cells)
      : inRun_(inRun), outer_(inRun) {
    if (outer_) return;
    inRun_ = true;
    known.assign(cells, 0);
    if (numbers.size() < cells) numbers.resize(cells);
  }
  ~FormulaRunScope() { inRun_ = outer_; }
  FormulaRunScope(const FormulaRunScope&) = delete;
  FormulaRunScope& operator=(const FormulaRunScope&) = delete;

 private:
  bool& inRun_;
  bool outer_;
};

size_t GridCellCount(const TextGrid& grid) {
  return static_cast<size_t>(grid.RowCount()) * static_cast<size_t>(grid.ColCount());
}

}  // namespace

bool CalcEngine::RunFormulaText(std::string_view text) {
  FormulaRunScope scope(formulaRun_, cellKnown_, cellNumbers_, GridCellCount(grids_->StringGrid1));
  const std::vector<std::string_view> lines = FormulaLines(text);
  // Because the last line runs first, a line sees what the lines below it have written. Testing
  // before the decrement ends the loop at 0 without wrapping the unsigned index.
  for (size_t i = lines.size(); i-- > 0;) {
    lineMessage.clear();
    // The line still runs after this message; it is reported even if its passes compute and write
    // values.
    if (HasByteAbove128(lines[i])) lineMessage = FormulaErrorMessage();
    const bool finished = RunFormulaLine(lines[i]);
    // Recorded before the cancel test, so a message from a line stopped midway is kept. Nothing
    // here empties tableErrors, so it grows over successive texts until its owner clears it.
    if (!lineMessage.empty()) tableErrors += "\r\n" + std::string(lines[i]) + "  " + lineMessage;
    if (!finished) return false;
  }
  return true;
}

bool CalcEngine::RunFormulaLine(std::string_view line) {
  FormulaRunScope scope(formulaRun_, cellKnown_, cellNumbers_, GridCellCount(grids_->StringGrid1));
  const TextGrid& table = grids_->StringGrid1;
  // The third number allows for an appendix wider than the table: with 6 table columns and 8
  // appendix columns it is 8, and a line may list columns up to 8.
  const GridSize size{table.RowCount(), table.ColCount(), std::max(table.ColCount(), grids_->StringGrid2.ColCount())};
  const std::shared_ptr<const LinePlan> plan = PlanOf(line, size);
  for (const FormulaPass& pass : *plan) {
    // Asked before each pass; what earlier passes wrote stays in the grids.
    if (Cancelled()) return false;
    if (!pass.substituted) {
      Malformed();
      continue;
    }
    const double value = Evaluate(pass.expression, pass.tableTerms.empty() ? nullptr : &pass.tableTerms);
    // A malformed pass leaves its target as it was, and the remaining passes still run.
    if (!malformed_) WriteTarget(pass, value);
  }
  return true;
}

std::shared_ptr<const CalcEngine::LinePlan> CalcEngine::PlanOf(std::string_view line, const GridSize& size) {
  auto found = plans_.find(PlanKey{size, line});
  if (found != plans_.end()) return found->second->plan;
  // Formula texts are few; a program that keeps reading new ones starts afresh.
  constexpr size_t kKeptPlans = 4096;
  // Dropping the plans cannot harm a run in progress, which shares ownership of its own plan.
  if (plans_.size() >= kKeptPlans) plans_.clear();
  auto kept = std::make_unique<KeptPlan>(
      KeptPlan{std::string(line), std::make_shared<const LinePlan>(ReadLine(line, size))});
  // The key views the line inside the heap-allocated KeptPlan. That object stays in place when its
  // pointer moves into the map, so the view remains valid; viewing the caller's line instead would
  // leave the key dangling.
  const PlanKey key{size, kept->line};
  return plans_.emplace(key, std::move(kept)).first->second->plan;
}

// Makes one pass for each pair of listed row and column, columns running fastest: 2 rows and 3
// columns give 6 passes. The result depends on the line and size alone, never on cell contents,
// which is what lets PlanOf keep it.
CalcEngine::LinePlan CalcEngine::ReadLine(std::string_view rawLine, const GridSize& size) {
  const int tableRows = size.rows, tableColumns = size.columns;
  // Listed rows and columns beyond the sub-table hold no cell: each list runs at
  // most as many passes as the table has rows or columns, and ranges beyond the
  // line's budget reach no further than the table.
  const std::string line = ExpandRanges(std::string(rawLine), MissingRangeStart::Zero, std::max(tableRows, tableColumns));
  LinePlan plan;
  const auto parts = SplitFormulaLine(line);
  // A line that does not split gives an empty plan, so running it computes and writes nothing.
  if (!parts) return plan;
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
      std::optional<std::string> target = parts->target, expression = parts->expression;
      if (row) {
        target = strt1(*target, 'H', *row);
        expression = strt2(*expression, 'H', *row);
      }
      // Either text may be gone after the row step, and an empty optional must not be
      // dereferenced.
      if (col && target && expression) {
        target = strt1(*target, 'L', *col);
        expression = strt2(*expression, 'L', *col);
      }
      // Added before the check, so that a failed substitution keeps its place in the plan and is
      // reported when the line runs.
      FormulaPass& pass = plan.emplace_back();
      if (!target || !expression) {
        pass.substituted = false;
        continue;
      }
      pass.expression = ParseExpression(*expression);
      pass.percent = !expression->empty() && (*expression)[0] == '%';
      FindTableTerms(pass, size);
      const size_t comma = target->find(',');
      if (comma == std::string::npos || target->size() < 2) continue;
      // The first and last characters are dropped around the comma: "[12,3]" gives row "12" and
      // column "3".
      const std::string_view rowText = std::string_view(*target).substr(1, comma - 1);
      const std::string_view colText =
          comma + 1 < target->size() ? std::string_view(*target).substr(comma + 1, target->size() - comma - 2)
                                     : std::string_view();
      pass.row = platform::WholeNumber(rowText).value_or(0);
      pass.col = platform::WholeNumber(colText).value_or(0);
      // Positions count from 1, so 0 stands for a missing or unreadable number. A pass that
      // matches neither case is still evaluated, for its messages, but writes nothing.
      if (pass.row > 0 && pass.col > 0) pass.target = FormulaPass::Target::Cell;
      else if ((*target)[1] == 'B' && pass.col > 0) pass.target = FormulaPass::Target::Appendix;
    }
  }
  return plan;
}

// Evaluate looks terms up by index, so each term gets an entry, found or not. With none found the
// list is emptied, and the line then runs from its references alone.
void CalcEngine::FindTableTerms(FormulaPass& pass, const GridSize& size) {
  for (const ParsedTerm& term : pass.expression.terms) pass.tableTerms.push_back(FindTableCells(term.reference, size));
  const auto found = [](const TableTerm& term) { return term.found; };
  if (std::none_of(pass.tableTerms.begin(), pass.tableTerms.end(), found)) pass.tableTerms.clear();
}

// Does the position work of ReadCells ahead of time. Both must agree on which cells count, which
// lie outside and what sign they take, or a found term would differ from the same reference read
// directly.
CalcEngine::TableTerm CalcEngine::FindTableCells(const ParsedReference& reference, const GridSize& size) {
  TableTerm term;
  const GridCells& cells = reference.cells;
  if (reference.malformed || reference.otherTable || reference.appendix || !cells.readable) return term;
  // A list of lists repeating their entries is left to the reference: its cells would
  // take more room than its text.
  constexpr size_t kMostFoundCells = 4096;
  if (cells.rows.size() * cells.cols.size() > kMostFoundCells) return term;
  for (const SignedEntry& row : cells.rows) {
    for (const SignedEntry& col : cells.cols) {
      const int64_t r = row.number.value_or(0), c = col.number.value_or(0);
      if (r == 0 || c == 0) continue;  // an empty or zero entry counts as 0
      const int64_t gridRow = r + reference.rowOffset;
      // Compared in 64 bits before the casts to int, so a huge number is found outside instead of
      // wrapping to a real cell.
      if (gridRow >= size.rows || c > size.tableColumns || gridRow < 0 || c < 0) {
        term.outside = true;
        continue;
      }
      const int gridCol = static_cast<int>(c - 1), gridLine = static_cast<int>(gridRow);
      // With r 3, c 2, rowOffset 0 and 6 columns, the cell is at 3 * 6 + 1 = 19.
      const size_t at =
          static_cast<size_t>(gridLine) * static_cast<size_t>(size.tableColumns) + static_cast<size_t>(gridCol);
      // Two minus signs cancel: only one negative sign, on the row or on the column, makes the
      // cell negative.
      term.cells.push_back({at, gridCol, gridLine, row.sign * col.sign < 0});
    }
  }
  term.listed = !cells.single;
  term.found = true;
  return term;
}

void CalcEngine::WriteTarget(const FormulaPass& pass, double value) {
  if (pass.target == FormulaPass::Target::Cell) {
    TextGrid& table = grids_->StringGrid1;
    // Only the upper bounds need testing, as ReadLine sets a Cell target for positive numbers
    // alone. A target beyond the table is skipped without a message.
    if (pass.row <= table.RowCount() && pass.col <= table.ColCount()) {
      const int col = static_cast<int>(pass.col - 1), row = static_cast<int>(pass.row - 1);
      table.Cells(col, row) = FormulaValueText(value, pass.percent);
      if (formulaRun_) {
        // A whole value is written as its digits, which read back as the value itself;
        // one written with decimals is read again from its text.
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(table.ColCount()) + static_cast<size_t>(col);
        const bool whole = !pass.percent && WrittenAsWholeNumber(value);
        // Clearing the flag matters as much as setting it: otherwise a later line would use the
        // number read before this write.
        cellKnown_[at] = whole;
        if (whole) cellNumbers_[at] = value + 0.0;  // a negative zero is written "0"
      }
    }
  } else if (pass.target == FormulaPass::Target::Appendix) {
    TextGrid& appendix = grids_->StringGrid2;
    // Appendix values go to the row at index 1, so the grid needs at least two rows.
    if (appendix.RowCount() > 1 && pass.col <= appendix.ColCount())
      appendix.Cells(static_cast<int>(pass.col - 1), 1) = FormulaValueText(value, false);
  }
}

namespace {

// Texts read for the rules are few; a program that keeps reading new ones starts afresh.
constexpr size_t kKeptReadings = 4096;

// The reference stays valid while entries are added, since map nodes do not move, but not past a
// clear; use it before asking for another reading.
template <typename Reading, typename Read>
const Reading& KeptReading(std::map<std::string, Reading, std::less<>>& kept, std::string_view text, Read read) {
  auto found = kept.find(text);
  if (found != kept.end()) return found->second;
  if (kept.size() >= kKeptReadings) kept.clear();
  return kept.emplace(std::string(text), read()).first->second;
}

}  // namespace

const ParsedExpression& CalcEngine::ExpressionOf(std::string_view text) {
  return KeptReading(expressions_, text, [text] { return ParseExpression(text); });
}

const ParsedReference& CalcEngine::ReferenceOf(std::string_view text, bool otherTable) {
  // The same text may read differently in the two forms, so each form has its own map.
  return KeptReading(references_[otherTable ? 1 : 0], text, [text, otherTable] { return ParseReference(text, otherTable); });
}

double CalcEngine::bb_calc2(std::string_view expression) { return Evaluate(ExpressionOf(expression)); }

// Terms combine strictly from left to right, without precedence: terms worth 2, 3 and 4 joined by
// + and then * give (2 + 3) * 4 = 20.
double CalcEngine::Evaluate(const ParsedExpression& expression, const std::vector<TableTerm>* tableTerms) {
  malformed_ = false;
  switch (expression.form) {
    case ParsedExpression::Form::Number:
      return expression.number;
    case ParsedExpression::Form::NoNumber:
      // The message alone does not stop the write: the pass still puts 0 in its target unless the
      // number was too long.
      lineMessage = FormulaErrorMessage();
      // A number too long for 32 bits is not read as 0 and written.
      if (expression.numberTooLong) malformed_ = true;
      return 0;
    case ParsedExpression::Form::Terms:
      break;
  }
  if (expression.scaleMalformed) {
    Malformed();
    return 0;
  }
  double result = 0;
  for (size_t i = 0; i < expression.terms.size(); ++i) {
    const ParsedTerm& term = expression.terms[i];
    const double value = tableTerms && (*tableTerms)[i].found ? SumTableCells((*tableTerms)[i])
                                                              : Evaluate(term.reference).value;
    // Stops at once because the next term's evaluation would reset malformed_ and hide the
    // failure.
    if (malformed_) return 0;
    switch (term.op) {
      case 0: result = value; break;
      case '+': result += value; break;
      case '-': result -= value; break;
      case '*': result *= value; break;
      // Division by zero gives 0 for the chain so far, without a message; later terms still apply.
      case '/': result = value == 0 ? 0 : result / value; break;
    }
  }
  if (expression.malformedAfterTerms) {
    Malformed();
    return 0;
  }
  result = expression.divisor != 0 ? result / static_cast<double>(expression.divisor) : result * expression.factor;
  // An overflow to infinity or a NaN is treated as malformed, so it never reaches a cell.
  if (!std::isfinite(result)) {
    Malformed();
    return 0;
  }
  return result;
}

ReferenceValue CalcEngine::mycalc(std::string_view reference, bool wholeSet) {
  return Evaluate(ReferenceOf(reference, wholeSet));
}

// Goes straight to the parsed reference; the flag makes ReadCells skip the values and the listing.
CellDecimal CalcEngine::ExactSum(const ParsedReference& reference) {
  exactOnly_ = true;
  CellDecimal exact = Evaluate(reference).exact;
  exactOnly_ = false;
  return exact;
}

ReferenceValue CalcEngine::Evaluate(const ParsedReference& reference) {
  malformed_ = false;  // each term starts afresh; a malformed one ends its expression
  if (reference.malformed) {
    Malformed();
    return {};
  }
  if (reference.otherTable) return ReadOtherCells(reference);
  return ReadCells(*grids_, reference.cells, reference.appendix, reference.rowOffset);
}

ReferenceValue CalcEngine::ReadOtherCells(const ParsedReference& reference) {
  const bool list = reference.units.size() > 1;
  ReferenceValue sum;
  for (const SignedEntry& unit : reference.units) {
    // A unit entry without a number means the current unit, which the source knows as -1.
    const int32_t unitNumber = unit.number ? static_cast<int32_t>(*unit.number) : -1;
    const SubTableGrids* grids = others_ ? others_->Load(reference.set, reference.table, unitNumber, lineMessage)
                                         : nullptr;
    // Units already added still count: the partial sum is returned and malformed_ stays clear, so
    // the expression goes on with it. For a single unit, the source's own message stands.
    if (!grids) {
      if (list) lineMessage = MissingSetMessage(reference.setText);
      return sum;
    }
    // Read before the next Load, which may reuse the slot these grids are in.
    const ReferenceValue one = ReadCells(*grids, reference.cells, reference.appendix, reference.rowOffset);
    if (malformed_) return {};
    sum.value += unit.sign * one.value;
    if (!formulaRun_) sum.exact += unit.sign < 0 ? -one.exact : one.exact;
  }
  return sum;
}

double CalcEngine::SumTableCells(const TableTerm& term) {
  // What reading the reference does: each term starts afresh, a list is marked, a
  // cell outside the grid gives its message and counts as 0.
  malformed_ = false;
  if (term.listed && !exactOnly_) listedByReference = true;
  if (term.outside) lineMessage = OutOfGridMessage();
  double sum = 0;
  for (const SignedCell& cell : term.cells) {
    // The positions fit because the plan was read for this very table size; the cell's text is
    // converted only if no earlier term or line has done so.
    if (!cellKnown_[cell.at]) ReadTableCell(cell.at, cell.col, cell.row);
    const double value = cellNumbers_[cell.at];
    sum += cell.negative ? -value : value;
  }
  return sum;
}

void CalcEngine::ReadTableCell(size_t at, int col, int row) {
  cellNumbers_[at] = mystrtofloat(grids_->StringGrid1.Cells(col, row));
  cellKnown_[at] = 1;
}

// Works in three modes: a formula run adds up numbers only, ExactSum adds exact decimals only, and
// other rule evaluations do both and list the cells of a list reference.
ReferenceValue CalcEngine::ReadCells(const SubTableGrids& grids, const GridCells& cells, bool appendix,
                                     int rowOffset) {
  if (!cells.readable) {
    Malformed();
    return {};
  }
  const TextGrid& grid = appendix ? grids.StringGrid2 : grids.StringGrid1;
  // The table grid of a formula run is read through the values kept for the run.
  const bool keptValues = formulaRun_ && &grid == &grids_->StringGrid1 && cellKnown_.size() == GridCellCount(grid);
  if (!cells.single && !exactOnly_) listedByReference = true;
  ReferenceValue sum;
  for (const SignedEntry& row : cells.rows) {
    for (const SignedEntry& col : cells.cols) {
      const int64_t r = row.number.value_or(0), c = col.number.value_or(0);
      if (r == 0 || c == 0) continue;  // an empty or zero entry counts as 0
      const int64_t gridRow = r + rowOffset;
      const bool outside = gridRow >= grid.RowCount() || c > grid.ColCount() || gridRow < 0;
      if (outside) lineMessage = OutOfGridMessage();
      const int sign = row.sign * col.sign;
      if (formulaRun_) {
        // A formula run skips the cell, while a rule goes on with an empty text, so in a list the
        // cell still shows in the listing.
        if (outside) continue;
        const int column = static_cast<int>(c - 1), gridLine = static_cast<int>(gridRow);
        sum.value += sign * (keptValues ? TableCellNumber(column, gridLine) : mystrtofloat(grid.Cells(column, gridLine)));
        continue;
      }
      const std::string_view text =
          outside ? std::string_view() : std::string_view(grid.Cells(static_cast<int>(c - 1), static_cast<int>(gridRow)));
      const CellDecimal exact = CellDecimal::FromCell(text);
      if (sign < 0) sum.exact -= exact;
      else sum.exact += exact;
      if (exactOnly_) continue;
      sum.value += sign * mystrtofloat(text);
      if (cells.single) continue;
      const CellDecimal signedValue = sign < 0 ? -exact : exact;
      // The plus goes between entries, so 5 and 2 list as 5+2. An earlier reference's entries
      // count as well, since the listing is not emptied here.
      if (!ruleListing.empty() && !signedValue.IsNegative()) ruleListing += "+";
      ruleListing += signedValue.ToText();
    }
  }
  return sum;
}

}  // namespace stats
