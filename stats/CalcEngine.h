#pragma once
// The formula engine: runs a sub-table's formula text on the grids it is given and
// evaluates the expressions and cell references that the check rules share with it.
// One engine per program; other units' and other report sets' sub-tables come from
// the source it is given (the table cache).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "stats/CellDecimal.h"
#include "stats/ParsedExpression.h"
#include "stats/SubTableGrids.h"

namespace stats {

// Where a reference to another sub-table, unit or report set is read from.
class SubTableSource {
 public:
  virtual ~SubTableSource() = default;
  // The grids of sub-table `table` of report set `set` for `unit` (-1: the current
  // unit), or nullptr when it cannot be had; may set `lineMessage`.
  virtual const SubTableGrids* Load(int32_t set, int32_t table, int32_t unit,
                                    std::string& lineMessage) = 0;
};

// A reference's value: as the formulas compute it, and the exact signed sum of the
// cells read, which the check rules compare.
struct ReferenceValue {
  double value = 0;
  CellDecimal exact;
};

class CalcEngine {
 public:
  explicit CalcEngine(SubTableGrids& grids, SubTableSource* others = nullptr)
      : grids_(&grids), others_(others) {}

  void SetGrids(SubTableGrids& grids) { grids_ = &grids; }
  // Whether references to the sub-table at hand read `grids`.
  bool ReadsGrids(const SubTableGrids& grids) const { return grids_ == &grids; }
  void SetSource(SubTableSource* others) { others_ = others; }
  // Asked between the evaluations of a line; true stops the line and the text.
  void SetCancel(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  bool Cancelled() const { return cancelled_ && cancelled_(); }

  // Runs the lines last to first, each once; false when cancelled on the way. A line
  // is read once for a sub-table size and kept (by its text), so the same formula run
  // on the next unit's sub-table only computes.
  bool RunFormulaText(std::string_view text);
  // Runs one line for every listed row and column; false when cancelled on the way.
  bool RunFormulaLine(std::string_view line);
  // The value of an expression: a non-zero whole number or a chain of terms.
  double bb_calc2(std::string_view expression);
  // The value of one reference without its brackets; wholeSet reads the third form.
  ReferenceValue mycalc(std::string_view reference, bool wholeSet);
  // The exact signed sum of a reference read once by a check rule, as mycalc gives
  // it, without its listing: a rule that holds shows none.
  CellDecimal ExactSum(const ParsedReference& reference);

  std::string lineMessage;  // the last message set while the current line ran
  std::string tableErrors;  // the failed lines of the current sub-table
  // The cells a list reference read, for the check report: each with its own sign.
  // Only the check rules' evaluations (bb_calc2, mycalc) list and sum exactly; a
  // formula run computes the values alone.
  std::string ruleListing;
  bool listedByReference = false;

 private:
  // A cell of the table grid as a position in its row-by-row cells, with its sign.
  struct SignedCell {
    size_t at = 0;
    int col = 0, row = 0;
    bool negative = false;
  };
  // A term that reads the table grid at hand, its cells found for the grid's size when
  // the line is read: a run adds the cells' kept values in the order the reference
  // lists them, without walking the reference's lists again.
  struct TableTerm {
    bool found = false;    // false: the term is evaluated from its reference
    bool listed = false;   // a list reference (more than one positive cell)
    bool outside = false;  // some listed cell lies outside the grid
    std::vector<SignedCell> cells;
  };
  // One run of a line: where it writes and what it computes.
  struct FormulaPass {
    enum class Target { None, Cell, Appendix };
    bool substituted = true;  // false: a listed number could not be put in
    Target target = Target::None;
    int64_t row = 0, col = 0;
    bool percent = false;  // written with two decimals
    ParsedExpression expression;
    std::vector<TableTerm> tableTerms;  // one per term of the expression
  };
  using LinePlan = std::vector<FormulaPass>;
  // The size a line is read for: the table grid's rows and columns, and the most
  // columns of the table and the appendix.
  struct GridSize {
    int rows = 0, tableColumns = 0, columns = 0;
  };
  // The plan of a line for a sub-table of that size, read when first asked; shared, so
  // that a run holds it even if the kept plans are let go meanwhile.
  std::shared_ptr<const LinePlan> PlanOf(std::string_view line, const GridSize& size);
  static LinePlan ReadLine(std::string_view line, const GridSize& size);
  static void FindTableTerms(FormulaPass& pass, const GridSize& size);
  static TableTerm FindTableCells(const ParsedReference& reference, const GridSize& size);

  // A malformed expression or reference: message, and the target is left alone.
  void Malformed();
  void WriteTarget(const FormulaPass& pass, double value);
  // `tableTerms`, when given, holds the expression's terms as FindTableCells found them.
  double Evaluate(const ParsedExpression& expression, const std::vector<TableTerm>* tableTerms = nullptr);
  // A found term's value in a formula run: the signed sum of its cells' kept values.
  double SumTableCells(const TableTerm& term);
  ReferenceValue Evaluate(const ParsedReference& reference);
  ReferenceValue ReadCells(const SubTableGrids& grids, const GridCells& cells, bool appendix, int rowOffset);
  ReferenceValue ReadOtherCells(const ParsedReference& reference);
  // A cell's value for a formula run: each cell of the table grid read once per run.
  double TableCellNumber(int col, int row) {
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(grids_->StringGrid1.ColCount()) +
                      static_cast<size_t>(col);
    if (!cellKnown_[at]) ReadTableCell(at, col, row);
    return cellNumbers_[at];
  }
  void ReadTableCell(size_t at, int col, int row);
  // The reading of a rule's expression or reference, read when first asked: the rules
  // of every unit's sub-table are the same texts.
  const ParsedExpression& ExpressionOf(std::string_view text);
  const ParsedReference& ReferenceOf(std::string_view text, bool otherTable);

  SubTableGrids* grids_;
  SubTableSource* others_;
  std::function<bool()> cancelled_;
  bool malformed_ = false;  // set by an evaluation that must not be written
  bool formulaRun_ = false;  // inside a formula run: values only, no exact sums or listing
  bool exactOnly_ = false;   // inside ExactSum: exact sums only, no values or listing
  struct PlanKey {
    GridSize size;
    std::string_view line;  // the plan's own copy when kept in plans_
  };
  struct PlanOrder {
    using is_transparent = void;
    bool operator()(const PlanKey& a, const PlanKey& b) const {
      return std::tie(a.size.rows, a.size.tableColumns, a.size.columns, a.line) <
             std::tie(b.size.rows, b.size.tableColumns, b.size.columns, b.line);
    }
  };
  // The plans read so far, each keyed by a copy of its line that the map's node keeps.
  struct KeptPlan {
    std::string line;
    std::shared_ptr<const LinePlan> plan;
  };
  std::map<PlanKey, std::unique_ptr<KeptPlan>, PlanOrder> plans_;
  std::map<std::string, ParsedExpression, std::less<>> expressions_;
  std::map<std::string, ParsedReference, std::less<>> references_[2];  // by otherTable
  // The table grid's cell values read so far in the current formula run, by cell;
  // a cell written with decimals is read again from its text.
  std::vector<double> cellNumbers_;
  std::vector<char> cellKnown_;
};

// The message of a line that cannot be read.
const std::string& FormulaErrorMessage();

}  // namespace stats
