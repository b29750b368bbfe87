#pragma once
// The formula engine: runs a sub-table's formula text on the grids it is given and
// evaluates the expressions and cell references that the check rules share with it.
// One engine per program; other units' and other report sets' sub-tables come from
// the source it is given (the table cache).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "stats/CellDecimal.h"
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
  void SetSource(SubTableSource* others) { others_ = others; }
  // Asked between the evaluations of a line; true stops the line and the text.
  void SetCancel(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  bool Cancelled() const { return cancelled_ && cancelled_(); }

  // Runs the lines last to first, each once; false when cancelled on the way.
  bool RunFormulaText(std::string_view text);
  // Runs one line for every listed row and column; false when cancelled on the way.
  bool RunFormulaLine(std::string_view line);
  // The value of an expression: a non-zero whole number or a chain of terms.
  double bb_calc2(std::string_view expression);
  // The value of one reference without its brackets; wholeSet reads the third form.
  ReferenceValue mycalc(std::string_view reference, bool wholeSet);

  std::string lineMessage;  // the last message set while the current line ran
  std::string tableErrors;  // the failed lines of the current sub-table
  // The cells a list reference read, for the check report: each with its own sign.
  std::string ruleListing;
  bool listedByReference = false;

 private:
  // A malformed expression or reference: message, and the target is left alone.
  void Malformed();
  bool EvaluateTarget(const std::string& target, const std::string& expression);
  ReferenceValue ReadGridReference(const SubTableGrids& grids, std::string_view rows,
                                   std::string_view cols, bool appendix, int rowOffset);
  ReferenceValue ReadOtherReference(std::string_view reference);

  SubTableGrids* grids_;
  SubTableSource* others_;
  std::function<bool()> cancelled_;
  bool malformed_ = false;  // set by an evaluation that must not be written
};

// The message of a line that cannot be read.
const std::string& FormulaErrorMessage();

}  // namespace stats
