#pragma once
// The check rules of a sub-table: the rule language of the four kinds (行校核 on row
// numbers, 列校核 on column numbers, 行列校 on cells of the table, 表间校 on cells of
// other sub-tables, report sets and units), evaluated on the grids of one unit's
// sub-table, with the failure texts of the check report. Cell references and prefixed
// terms are the formula engine's.
//
// A rule line: [#] [condition "->"] side op side [";" H=... L=...] ["&&" comment];
// "#" makes it soft, the lists (行列校 and 表间校 only) repeat it for every listed
// row H and column L, "a...b" lists a, the numbers between and b.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "stats/GridCellUnits.h"
#include "stats/ParsedExpression.h"
#include "stats/RuleValue.h"

namespace stats {

class CalcEngine;
struct SubTableGrids;

// The rule kinds in the order of evaluation, numbered as the report counts them.
enum RuleKind : int { kRowRules = 0, kColumnRules = 1, kCellRules = 2, kInterTableRules = 3 };

// The label of a kind in the report: "行校核:\r\n" ... "表间校:\r\n" (GBK).
const std::string& RuleKindLabel(int kind);

struct RuleFailures {
  std::string hard;  // each failing line, CR LF, its failure text
  std::string soft;  // the same for the lines that start with "#" (without it)
};

// A rule line read for a sub-table size: its ranges written out, its operator, and
// for every listed row and column the two sides with the numbers put in.
struct RulePlan {
  // A term of a side that is a chain of whole numbers and bracketed references.
  struct Term {
    bool minus = false;
    bool number = false;  // a whole number, `value`; else `reference`
    CellDecimal value;
    ParsedReference reference;
  };
  // A number of a side of row or column numbers: each from 1 on with its sign.
  struct LineTerm {
    int line = 0;
    bool minus = false;
  };
  struct Pass {
    std::string mark;  // what a failure shows of the pass ("  H=2  ")
    std::string left, right;
    // Cell and inter-table rules whose two sides are chains of terms: the pass is
    // evaluated from the terms read here, without a listing, and only when it fails
    // again from its text, for the listing the failure shows.
    bool chains = false;
    std::vector<Term> leftTerms, rightTerms;
    // Row and column rules: the two sides' numbers, read once for all evaluations.
    std::vector<LineTerm> leftLines, rightLines;
  };
  std::string illegal;  // the failure text of a line without operator
  RuleOperator op = RuleOperator::Equal;
  std::vector<Pass> passes;
};

RulePlan ReadRule(std::string_view rule, int kind, int tableRows, int tableColumns);

// The rule lines read so far, kept by kind, sub-table size and text: the rules of every
// unit's sub-table are the same texts.
class RulePlans {
 public:
  // Shared, so that a check holds its plan even if the kept plans are let go meanwhile.
  std::shared_ptr<const RulePlan> PlanOf(std::string_view rule, int kind, int rows, int columns);

 private:
  // A plan's kind, sub-table size and rule text; a lookup compares the text in place.
  struct Key {
    int kind = 0, rows = 0, columns = 0;
    std::string_view rule;  // the kept plan's own copy in plans_
  };
  struct KeyOrder {
    bool operator()(const Key& a, const Key& b) const {
      return std::tie(a.kind, a.rows, a.columns, a.rule) < std::tie(b.kind, b.rows, b.columns, b.rule);
    }
  };
  struct KeptPlan {
    std::string rule;
    std::shared_ptr<const RulePlan> plan;
  };
  std::map<Key, std::unique_ptr<KeptPlan>, KeyOrder> plans_;
};

class CheckRules {
 public:
  // `grids` holds the unit's sub-table; the engine reads references through it;
  // `plans`, when given, keeps the rule lines read.
  CheckRules(CalcEngine& engine, const SubTableGrids& grids, RulePlans* plans = nullptr)
      : engine_(engine), grids_(grids), plans_(plans) {}

  // Every line of a rule text (upper-cased first; empty lines skipped). The engine's
  // ruleListing is left as evaluating every side in turn leaves it.
  RuleFailures CheckRuleText(std::string_view rules, int kind);
  // The same for the lines RuleLines read from a rule text.
  RuleFailures CheckRuleLines(const std::vector<std::string>& lines, int kind);
  // A rule text's lines as the check reads them: upper-cased and split.
  static std::vector<std::string> RuleLines(std::string_view rules);

  // The rule texts of one check read the same grids: the listing the last side that
  // held would leave is then made only when an evaluation adds to it or by
  // MakeHeldListing, not at the end of every text (most texts start it afresh).
  void HoldListing() { holdListing_ = true; }
  // Makes the listing held so far and stops holding it.
  void MakeHeldListing();

 private:
  // The failure text of one line: empty when it holds.
  std::string CheckRuleLine(std::string_view line, int kind);
  // The failure text of one rule without condition: every listed row and column.
  std::string CheckRuleExpr(std::string_view rule, int kind);
  // The failure lines of one comparison: once per column (kind 0), per row (kind 1),
  // or once.
  std::string CompareRuleSides(const RulePlan::Pass& pass, RuleOperator op, int kind);
  // A side's value at column or row `index` (kinds 0 and 1) or of its cells and
  // terms (kinds 2 and 3); it leaves its listing in the engine's ruleListing.
  RuleValue EvalRuleSide(const std::string& side, int kind, int index);
  // A side of row numbers (kind 0, in column `index`) or column numbers (kind 1, in
  // row `index`).
  RuleValue SumLineList(const std::string& side, int kind, int index);

  // A side that held is not listed at once: the engine's listing it would leave is
  // made only before an evaluation that adds to the listing (a prefixed side) and at
  // the end of the rule text; an evaluation that starts the listing afresh drops it.
  void DeferListing(const std::string& side, int kind, int index);
  void MakeDeferredListing();
  struct DeferredListing {
    bool deferred = false;
    std::string side;
    int kind = 0, index = 0;
  };
  DeferredListing deferred_;
  bool holdListing_ = false;

  using LineTerm = RulePlan::LineTerm;
  // The value SumLineList gives, without the listing.
  RuleValue SumLines(const std::vector<LineTerm>& terms, int kind, int index);
  // The same in units of the held grid; false when its cells are not held.
  bool SumLineUnits(const std::vector<LineTerm>& terms, int kind, int index, __int128& sum);
  // The same for every evaluation at once (every column of a row rule, every row of a
  // column rule), by whole rows of the held grid; false when its cells are not held.
  bool SumLineUnitsOfAll(const std::vector<LineTerm>& terms, int kind, std::vector<__int128>& sums);
  // A chain of references to the table grid in units of the held grid; false for a
  // chain with any other term or when the cells are not held.
  bool SumChainUnits(const std::vector<RulePlan::Term>& terms, __int128& sum);
  // A cell of the table grid as an exact value, read once (the grids do not change
  // while the rules are checked); outside the grid an empty cell.
  const CellDecimal& TableCell(int col, int row);
  // A chain of bracketed references and whole numbers.
  RuleValue SumTerms(std::string_view side, int kind);
  // Whether a pass read as chains of terms holds: the same values as its text gives.
  bool ChainsHold(const RulePlan::Pass& pass, RuleOperator op);
  CellDecimal SumChain(const std::vector<RulePlan::Term>& terms);
  // Adds the cells of a reference to the sub-table at hand to `units` (of the held
  // grid's scale), when its cells are held and all lie inside the table grid; false,
  // adding nothing, for any other reference: the engine reads it.
  bool AddTableCells(const ParsedReference& reference, bool minus, __int128& units);
  // The table grid's cells as units, read when first asked; nullptr when not held.
  const GridCellUnits* HeldUnits();
  CellDecimal ReferenceTerm(std::string_view term, int kind);

  CalcEngine& engine_;
  const SubTableGrids& grids_;
  RulePlans* plans_;
  std::vector<CellDecimal> cells_;  // by cell, row by row, valid where cellsRead_
  std::vector<char> cellsRead_;
  GridCellUnits units_;
  bool unitsRead_ = false;
  std::vector<__int128> leftSums_, rightSums_;  // SumLineUnitsOfAll's, kept for their room
};

}  // namespace stats
