#include "stats/CheckRules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "platform/text/TextLines.h"
#include "platform/text/WholeNumber.h"
#include "stats/CalcEngine.h"
#include "stats/FormulaText.h"
#include "stats/GbkLineColumns.h"
#include "stats/SubTableGrids.h"

namespace stats {

namespace {

// The order of two sums of one grid's units, as RuleHolds takes it.
int UnitsOrder(__int128 left, __int128 right) { return left < right ? -1 : left > right ? 1 : 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsJoiner(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

// An optional "-" and decimal digits only: such a listing says nothing the value
// does not.
bool IsPlainInteger(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// A digit run as a 1-based row or column number; a run too long for an int is
// beyond every grid.
int LineNumber(std::string_view digits) {
  int64_t n = 0;
  for (char c : digits) {
    n = n * 10 + (c - '0');
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  }
  return static_cast<int>(n);
}

const std::string& IllegalRuleText() {
  static const std::string text = platform::Gbk("非法校核式:");
  return text;
}

// Puts a listed number in for a placeholder; a run that cannot be summed leaves no
// side (its value is 0).
void Substitute(std::optional<std::string>& side, char placeholder, const std::optional<int64_t>& number) {
  if (number && side) side = strt1(*side, placeholder, *number);
}

// Every listed number up to `highest` (the sub-table's rows or columns), each once,
// or one pass without substitution when there is no list.
std::vector<std::optional<int64_t>> Passes(const std::optional<std::vector<int64_t>>& list, int highest) {
  if (!list) return {std::nullopt};
  const std::vector<int64_t> bounded = BoundedList(*list, highest);
  return {bounded.begin(), bounded.end()};
}

// Where the last `c` that starts a character stands; npos when none does. The trail
// byte of a two-byte character is no rule syntax.
size_t GbkFindLast(std::string_view text, char c) {
  size_t found = std::string_view::npos;
  for (size_t at = 0; at < text.size(); at += GbkCharWidthAt(text, at))
    if (text[at] == c) found = at;
  return found;
}

// Where the term of a chain that starts at `at` ends: at the first joiner outside
// brackets after its first byte, or at the side's end. A two-byte character is passed
// whole: its trail byte is no bracket or joiner.
size_t TermEnd(std::string_view side, size_t at) {
  size_t end = at;
  for (int depth = 0; end < side.size(); end += GbkCharWidthAt(side, end)) {
    if (GbkCharWidthAt(side, end) == 2) continue;
    const char c = side[end];
    if (c == '[') ++depth;
    else if (c == ']' && depth > 0) --depth;
    else if (depth == 0 && end > at && IsJoiner(c)) break;
  }
  return std::min(end, side.size());
}

// Calls visit(term, minus) for every term of a chain, trimmed, with whether it is
// subtracted ("-", "*" and "/" subtract).
template <typename Visit>
void ForEachChainTerm(std::string_view side, Visit visit) {
  bool minus = false;
  size_t at = 0;
  while (true) {
    while (at < side.size() && side[at] == ' ') ++at;
    const size_t end = TermEnd(side, at);
    visit(platform::TrimText(side.substr(at, end - at)), minus);
    if (end >= side.size()) break;
    minus = side[end] != '+';
    at = end + 1;
  }
}

// The reference of a term: what stands between its first "[" and its last "]" (or
// the side's end), or the whole term without a "[".
std::string_view TermReference(std::string_view term) {
  const size_t open = platform::GbkFind(term, "[");
  if (open == std::string_view::npos) return term;
  const size_t close = GbkFindLast(term, ']');
  return term.substr(open + 1, (close != std::string_view::npos && close > open ? close : term.size()) - open - 1);
}

// An inter-table rule may still read its own table by the short forms.
bool ReadsOtherTable(std::string_view reference, int kind) {
  return kind == kInterTableRules && std::count(reference.begin(), reference.end(), ',') >= 4;
}

// A side that the check reads as a chain of terms (no prefixed expression, at least
// one reference), read once; nullopt for any other side.
std::optional<std::vector<RulePlan::Term>> ReadChain(std::string_view side, int kind) {
  const std::string_view trimmed = platform::TrimText(side);
  if (trimmed.empty() || std::strchr("%DMNW", trimmed.front()) != nullptr ||
      platform::GbkFind(trimmed, "[") == std::string_view::npos)
    return std::nullopt;
  std::vector<RulePlan::Term> terms;
  ForEachChainTerm(trimmed, [&terms, kind](std::string_view text, bool minus) {
    RulePlan::Term& term = terms.emplace_back();
    term.minus = minus;
    if (const auto whole = platform::WholeNumber(text)) {
      term.number = true;
      term.value = CellDecimal::FromCell(std::to_string(*whole));
      return;
    }
    const std::string_view reference = TermReference(text);
    term.reference = ParseReference(reference, ReadsOtherTable(reference, kind));
  });
  return terms;
}

// Reads the two sides of a cell or inter-table rule's pass as chains when both are
// (a constant left side is read from its text).
void ReadChains(RulePlan::Pass& pass, int kind) {
  const std::string_view left = platform::TrimText(pass.left);
  if (!left.empty() && left.front() == 'C') return;
  auto leftTerms = ReadChain(left, kind);
  auto rightTerms = leftTerms ? ReadChain(pass.right, kind) : std::nullopt;
  if (!rightTerms) return;
  pass.chains = true;
  pass.leftTerms = std::move(*leftTerms);
  pass.rightTerms = std::move(*rightTerms);
}

// A side of row or column numbers as read once for all its evaluations.
std::vector<RulePlan::LineTerm> ReadLineList(const std::string& side) {
  std::vector<RulePlan::LineTerm> terms;
  bool minus = false;
  size_t at = 0;
  while (at < side.size()) {
    const size_t start = at;
    while (at < side.size() && IsDigit(side[at])) ++at;
    const int n = LineNumber(std::string_view(side).substr(start, at - start));
    bool nextMinus = false;
    for (; at < side.size() && !IsDigit(side[at]); ++at) nextMinus = nextMinus || side[at] == '-';
    if (n >= 1) terms.push_back({n, minus});
    minus = nextMinus;
  }
  return terms;
}

// The first operator of the search order that the rule holds, and where it stands.
std::optional<std::pair<RuleOperator, size_t>> FindOperator(const std::string& rule) {
  for (RuleOperator op : kRuleOperators)
    if (const size_t at = rule.find(RuleOperatorText(op)); at != std::string::npos) return std::pair(op, at);
  return std::nullopt;
}

// What a cell or inter-table rule's failure shows of its pass: "  H=2,L=3  ",
// "  H=2  ", "  L=3  ", or one blank without lists.
std::string PassMark(const std::optional<int64_t>& h, const std::optional<int64_t>& l) {
  if (h && l) return "  H=" + std::to_string(*h) + ",L=" + std::to_string(*l) + "  ";
  if (h) return "  H=" + std::to_string(*h) + "  ";
  if (l) return "  L=" + std::to_string(*l) + "  ";
  return " ";
}

}  // namespace

const std::string& RuleKindLabel(int kind) {
  static const std::array<std::string, 4> labels = {platform::Gbk("行校核:\r\n"), platform::Gbk("列校核:\r\n"),
                                                    platform::Gbk("行列校:\r\n"), platform::Gbk("表间校:\r\n")};
  return labels[static_cast<size_t>(std::clamp(kind, 0, 3))];
}

std::vector<std::string> CheckRules::RuleLines(std::string_view rules) {
  return platform::SplitTextLines(platform::GbkUpperAscii(rules));
}

RuleFailures CheckRules::CheckRuleText(std::string_view rules, int kind) {
  return CheckRuleLines(RuleLines(rules), kind);
}

RuleFailures CheckRules::CheckRuleLines(const std::vector<std::string>& lines, int kind) {
  RuleFailures failures;
  for (const std::string& line : lines) {
    if (platform::TrimText(line).empty()) continue;
    const std::string failure = CheckRuleLine(line, kind);
    if (failure.empty()) continue;
    if (line.front() == '#') failures.soft += line.substr(1) + "\r\n" + failure;
    else failures.hard += line + "\r\n" + failure;
  }
  if (!holdListing_) MakeDeferredListing();
  return failures;
}

void CheckRules::MakeHeldListing() {
  holdListing_ = false;
  MakeDeferredListing();
}

void CheckRules::DeferListing(const std::string& side, int kind, int index) {
  deferred_.deferred = true;
  deferred_.side = side;
  deferred_.kind = kind;
  deferred_.index = index;
}

void CheckRules::MakeDeferredListing() {
  if (!deferred_.deferred) return;
  deferred_.deferred = false;
  EvalRuleSide(deferred_.side, deferred_.kind, deferred_.index);
}

std::string CheckRules::CheckRuleLine(std::string_view rawLine, int kind) {
  std::string line(rawLine.substr(0, rawLine.find("&&")));
  if (!line.empty() && line.front() == '#') line.erase(0, 1);
  const size_t arrow = line.find("->");
  if (arrow == std::string::npos) return CheckRuleExpr(line, kind);
  // The lists after the line's first ";" apply to the condition too.
  const size_t semicolon = line.find(';');
  const std::string condition =
      line.substr(0, arrow) + ";" + (semicolon == std::string::npos ? std::string() : line.substr(semicolon + 1));
  if (!CheckRuleExpr(condition, kind).empty()) return {};
  const std::string failure = CheckRuleExpr(std::string_view(line).substr(arrow + 2), kind);
  return failure.empty() ? failure : condition + ";" + failure;
}

RulePlan ReadRule(std::string_view rule, int kind, int tableRows, int tableColumns) {
  RulePlan plan;
  const std::string expanded =
      ExpandRanges(std::string(rule), MissingRangeStart::NoRange, std::max(tableRows, tableColumns));
  const auto found = FindOperator(expanded);
  if (!found) {
    plan.illegal = IllegalRuleText() + expanded + "\r\n";
    return plan;
  }
  const auto [op, at] = *found;
  plan.op = op;
  const std::string left = expanded.substr(0, at);
  std::string right = expanded.substr(at + std::strlen(RuleOperatorText(op)));
  std::optional<std::vector<int64_t>> rows, columns;
  if (kind >= kCellRules) {
    right = right.substr(0, right.find(';'));
    rows = ListAfter(expanded, "H=");
    columns = ListAfter(expanded, "L=");
  }
  const auto hPasses = Passes(rows, tableRows);
  const auto lPasses = Passes(columns, tableColumns);
  for (const auto& h : hPasses) {
    for (const auto& l : lPasses) {
      std::optional<std::string> leftSide = left, rightSide = right;
      Substitute(leftSide, 'H', h);
      Substitute(rightSide, 'H', h);
      Substitute(leftSide, 'L', l);
      Substitute(rightSide, 'L', l);
      RulePlan::Pass& pass = plan.passes.emplace_back();
      pass.mark = kind < kCellRules ? std::string() : PassMark(h, l);
      pass.left = leftSide.value_or("");
      pass.right = rightSide.value_or("");
      if (kind >= kCellRules) {
        ReadChains(pass, kind);
      } else {
        pass.leftLines = ReadLineList(pass.left);
        pass.rightLines = ReadLineList(pass.right);
      }
    }
  }
  return plan;
}

std::shared_ptr<const RulePlan> RulePlans::PlanOf(std::string_view rule, int kind, int rows, int columns) {
  auto found = plans_.find(Key{kind, rows, columns, rule});
  if (found != plans_.end()) return found->second->plan;
  // Rule texts are few; a program that keeps reading new ones starts afresh.
  constexpr size_t kKeptPlans = 4096;
  if (plans_.size() >= kKeptPlans) plans_.clear();
  auto kept = std::make_unique<KeptPlan>(
      KeptPlan{std::string(rule), std::make_shared<const RulePlan>(ReadRule(rule, kind, rows, columns))});
  const Key key{kind, rows, columns, kept->rule};
  return plans_.emplace(key, std::move(kept)).first->second->plan;
}

std::string CheckRules::CheckRuleExpr(std::string_view rule, int kind) {
  // Listed rows and columns beyond the sub-table read as empty cells: each pass
  // stays within the table, so a list near the largest number runs no longer than
  // the table has cells, and ranges beyond the line's budget reach no further.
  const int tableRows = grids_.StringGrid1.RowCount();
  const int tableColumns = std::max(grids_.StringGrid1.ColCount(), grids_.StringGrid2.ColCount());
  const std::shared_ptr<const RulePlan> kept =
      plans_ ? plans_->PlanOf(rule, kind, tableRows, tableColumns)
             : std::make_shared<const RulePlan>(ReadRule(rule, kind, tableRows, tableColumns));
  const RulePlan& plan = *kept;
  if (!plan.illegal.empty()) return plan.illegal;
  std::string failures;
  for (const RulePlan::Pass& pass : plan.passes) {
    // Long lists of a run's check give way to its cancel.
    if (engine_.Cancelled()) return failures;
    // A pass that held from its chains leaves the listing of its right side.
    if (pass.chains && ChainsHold(pass, plan.op)) {
      DeferListing(pass.right, kind, 0);
      continue;
    }
    const std::string result = CompareRuleSides(pass, plan.op, kind);
    if (result.empty()) continue;
    failures += pass.mark + result;
  }
  return failures;
}

bool CheckRules::ChainsHold(const RulePlan::Pass& pass, RuleOperator op) {
  // Sums of the same grid's units compare as their exact values do.
  if (__int128 left = 0, right = 0; SumChainUnits(pass.leftTerms, left) && SumChainUnits(pass.rightTerms, right))
    return OrderHolds(UnitsOrder(left, right), op);
  return RuleHolds(RuleValue::Exact(SumChain(pass.leftTerms)), op, RuleValue::Exact(SumChain(pass.rightTerms)));
}

CellDecimal CheckRules::SumChain(const std::vector<RulePlan::Term>& terms) {
  CellDecimal sum;
  __int128 units = 0;
  for (const RulePlan::Term& term : terms) {
    if (!term.number && AddTableCells(term.reference, term.minus, units)) continue;
    const CellDecimal value = term.number ? term.value : engine_.ExactSum(term.reference);
    sum += term.minus ? -value : value;
  }
  return units == 0 ? sum : sum + units_.Value(units);
}

bool CheckRules::SumChainUnits(const std::vector<RulePlan::Term>& terms, __int128& sum) {
  for (const RulePlan::Term& term : terms)
    if (term.number || !AddTableCells(term.reference, term.minus, sum)) return false;
  return true;
}

bool CheckRules::AddTableCells(const ParsedReference& reference, bool minus, __int128& units) {
  const GridCells& cells = reference.cells;
  if (reference.malformed || reference.otherTable || reference.appendix || !cells.readable) return false;
  const GridCellUnits* held = HeldUnits();
  if (!held || !engine_.ReadsGrids(grids_)) return false;
  __int128 sum = 0;
  for (const SignedEntry& row : cells.rows) {
    for (const SignedEntry& col : cells.cols) {
      const int64_t r = row.number.value_or(0), c = col.number.value_or(0);
      if (r == 0 || c == 0) continue;  // an empty or zero entry counts as 0
      const int64_t gridRow = r + reference.rowOffset;
      // A cell outside the grid is the engine's to report.
      if (gridRow < 0 || gridRow >= held->Rows() || c < 0 || c > held->Columns()) return false;
      const __int128 cell = held->At(static_cast<int>(c - 1), static_cast<int>(gridRow));
      sum += row.sign * col.sign < 0 ? -cell : cell;
    }
  }
  units += minus ? -sum : sum;
  return true;
}

const GridCellUnits* CheckRules::HeldUnits() {
  const TextGrid& table = grids_.StringGrid1;
  if (!unitsRead_ || units_.Columns() != table.ColCount() || units_.Rows() != table.RowCount()) {
    units_.Read(table);
    unitsRead_ = true;
  }
  return units_.Held() ? &units_ : nullptr;
}

std::string CheckRules::CompareRuleSides(const RulePlan::Pass& pass, RuleOperator op, int kind) {
  const std::string &left = pass.left, &right = pass.right;
  const int evaluations = kind == kRowRules      ? grids_.StringGrid1.ColCount()
                          : kind == kColumnRules ? grids_.StringGrid1.RowCount()
                                                 : 1;
  const std::string_view trimmedLeft = platform::TrimText(left);
  const bool constant = !trimmedLeft.empty() && trimmedLeft.front() == 'C';
  // Sides of row or column numbers read only the grid: their listing, which only a
  // failure shows, is made again for a failing evaluation alone.
  const bool lineLists = kind < kCellRules;
  const std::vector<LineTerm>& leftLines = pass.leftLines;
  const std::vector<LineTerm>& rightLines = pass.rightLines;
  // Sums of the same grid's units compare as their exact values do.
  const bool unitSums = lineLists && !constant && SumLineUnitsOfAll(leftLines, kind, leftSums_) &&
                        SumLineUnitsOfAll(rightLines, kind, rightSums_);
  int lastListed = -1;
  std::string failures;
  for (int k = 0; k < evaluations; ++k) {
    RuleValue leftValue, rightValue;
    if (constant) {
      leftValue = RuleValue::Whole(platform::WholeNumber(platform::TrimText(trimmedLeft.substr(1))).value_or(0));
      rightValue = lineLists ? SumLines(rightLines, kind, k).RoundedToCents()
                             : EvalRuleSide(right, kind, k).RoundedToCents();
    } else if (unitSums) {
      if (OrderHolds(UnitsOrder(leftSums_[k], rightSums_[k]), op)) continue;
      leftValue = RuleValue::Exact(units_.Value(leftSums_[k]));
      rightValue = RuleValue::Exact(units_.Value(rightSums_[k]));
    } else if (lineLists) {
      leftValue = SumLines(leftLines, kind, k);
      rightValue = SumLines(rightLines, kind, k);
    } else {
      leftValue = EvalRuleSide(left, kind, k);
      rightValue = EvalRuleSide(right, kind, k);
    }
    if (RuleHolds(leftValue, op, rightValue)) continue;
    if (lineLists) SumLineList(right, kind, k);  // the listing of the side read last
    lastListed = k;
    if (evaluations > 1) failures += "  (" + std::to_string(k + 1) + ")";
    failures += leftValue.Text() + FailureSign(op) + rightValue.Text();
    const std::string& listing = engine_.ruleListing;
    if (!listing.empty() && !IsPlainInteger(listing)) failures += "(" + listing + ")";
    failures += "\r\n";
  }
  // The listing stays as the last evaluation left it, for what is read after.
  if (lineLists && evaluations > 0 && lastListed != evaluations - 1) DeferListing(right, kind, evaluations - 1);
  return failures;
}

RuleValue CheckRules::EvalRuleSide(const std::string& side, int kind, int index) {
  if (kind < kCellRules) return SumLineList(side, kind, index);
  const std::string_view trimmed = platform::TrimText(side);
  if (!trimmed.empty() && std::strchr("%DMNW", trimmed.front()) != nullptr) {
    MakeDeferredListing();  // a prefixed side adds to the listing before it
    return RuleValue::Binary(engine_.bb_calc2(trimmed));
  }
  deferred_.deferred = false;
  engine_.ruleListing.clear();
  if (platform::GbkFind(trimmed, "[") == std::string_view::npos) return RuleValue::Whole(platform::WholeNumber(trimmed).value_or(0));
  return SumTerms(trimmed, kind);
}

RuleValue CheckRules::SumLineList(const std::string& side, int kind, int index) {
  deferred_.deferred = false;
  std::string& listing = engine_.ruleListing;
  listing.clear();
  const GridCellUnits* held = HeldUnits();
  CellDecimal sum;
  __int128 units = 0;
  bool minus = false;
  const TextGrid& table = grids_.StringGrid1;
  size_t at = 0;
  while (at < side.size()) {
    const size_t start = at;
    while (at < side.size() && IsDigit(side[at])) ++at;
    const std::string_view digits = std::string_view(side).substr(start, at - start);
    if (!listing.empty()) listing += minus ? "-" : "+";
    bool nextMinus = false;
    for (; at < side.size() && !IsDigit(side[at]); ++at) nextMinus = nextMinus || side[at] == '-';
    const int n = LineNumber(digits);
    if (n >= 1) {
      const int col = kind == kRowRules ? index : n - 1, row = kind == kRowRules ? n - 1 : index;
      bool zero = true;
      if (held) {
        const __int128 cell = col < held->Columns() && row < held->Rows() ? held->At(col, row) : 0;
        zero = cell == 0;
        units += minus ? -cell : cell;
      } else {
        const CellDecimal& value = TableCell(col, row);
        zero = value.IsZero();
        if (minus) sum -= value;
        else sum += value;
      }
      listing += zero ? std::string_view("0") : std::string_view(table.Cells(col, row));
    }
    minus = nextMinus;
  }
  return RuleValue::Exact(held ? held->Value(units) : sum);
}

bool CheckRules::SumLineUnits(const std::vector<LineTerm>& terms, int kind, int index, __int128& sum) {
  const GridCellUnits* held = HeldUnits();
  if (!held) return false;
  for (const LineTerm& term : terms) {
    const int col = kind == kRowRules ? index : term.line - 1, row = kind == kRowRules ? term.line - 1 : index;
    if (col >= held->Columns() || row >= held->Rows()) continue;  // outside the grid: an empty cell
    const __int128 cell = held->At(col, row);
    sum += term.minus ? -cell : cell;
  }
  return true;
}

bool CheckRules::SumLineUnitsOfAll(const std::vector<LineTerm>& terms, int kind, std::vector<__int128>& sums) {
  const GridCellUnits* held = HeldUnits();
  if (!held) return false;
  const int columns = held->Columns(), rows = held->Rows();
  if (kind == kRowRules) {
    // Column k's sum: each listed row adds its cells across.
    sums.assign(static_cast<size_t>(columns), 0);
    for (const LineTerm& term : terms) {
      if (term.line > rows) continue;  // outside the grid: empty cells
      const int64_t* cells = held->Row(term.line - 1);
      if (term.minus) {
        for (int col = 0; col < columns; ++col) sums[col] -= cells[col];
      } else {
        for (int col = 0; col < columns; ++col) sums[col] += cells[col];
      }
    }
    return true;
  }
  sums.assign(static_cast<size_t>(rows), 0);
  for (int row = 0; row < rows; ++row) {
    const int64_t* cells = held->Row(row);
    __int128 sum = 0;
    for (const LineTerm& term : terms) {
      if (term.line > columns) continue;
      const __int128 cell = cells[term.line - 1];
      sum += term.minus ? -cell : cell;
    }
    sums[row] = sum;
  }
  return true;
}

RuleValue CheckRules::SumLines(const std::vector<LineTerm>& terms, int kind, int index) {
  if (__int128 units = 0; SumLineUnits(terms, kind, index, units)) return RuleValue::Exact(units_.Value(units));
  CellDecimal sum;
  for (const LineTerm& term : terms) {
    const CellDecimal& value =
        kind == kRowRules ? TableCell(index, term.line - 1) : TableCell(term.line - 1, index);
    if (term.minus) sum -= value;
    else sum += value;
  }
  return RuleValue::Exact(sum);
}

const CellDecimal& CheckRules::TableCell(int col, int row) {
  static const CellDecimal kEmpty;
  const TextGrid& table = grids_.StringGrid1;
  if (col < 0 || row < 0 || col >= table.ColCount() || row >= table.RowCount()) return kEmpty;
  const size_t at = static_cast<size_t>(row) * table.ColCount() + col;
  if (cells_.size() != static_cast<size_t>(table.ColCount()) * table.RowCount()) {
    cells_.assign(static_cast<size_t>(table.ColCount()) * table.RowCount(), CellDecimal());
    cellsRead_.assign(cells_.size(), 0);
  }
  if (!cellsRead_[at]) {
    cells_[at] = CellDecimal::FromCell(table.Cells(col, row));
    cellsRead_[at] = 1;
  }
  return cells_[at];
}

RuleValue CheckRules::SumTerms(std::string_view side, int kind) {
  std::string& listing = engine_.ruleListing;
  CellDecimal sum;
  ForEachChainTerm(side, [&](std::string_view term, bool minus) {
    engine_.listedByReference = false;
    const auto whole = platform::WholeNumber(term);
    const CellDecimal value = whole ? CellDecimal::FromCell(std::to_string(*whole)) : ReferenceTerm(term, kind);
    if (!engine_.listedByReference) {
      if (!listing.empty()) listing += minus ? "-" : "+";
      listing += value.ToText();
    }
    sum += minus ? -value : value;
  });
  return RuleValue::Exact(sum);
}

CellDecimal CheckRules::ReferenceTerm(std::string_view term, int kind) {
  const std::string_view reference = TermReference(term);
  return engine_.mycalc(reference, ReadsOtherTable(reference, kind)).exact;
}

}  // namespace stats
