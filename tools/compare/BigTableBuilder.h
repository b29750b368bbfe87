#pragma once
// BigTableBuilder: the big-table window's work without the window. For one statistics
// year it rebuilds the two big tables of the working file from the year's rows of
// Data6 (the central bodies) and Data31 (the local ones), one row per unit in each
// table, the two rows of a unit sharing one myGuid; it replaces the two per-set
// summary units (统计汇总) by one totals row per table; and it shows both tables on the
// two sheets of the big-table workbook.
//
// Run shows the rows as the build wrote them, kept beside the tables
// (BuiltBigTableRows), and reads the tables back only where those rows cannot stand
// for them: a delete that failed left older rows, or the tables' order among the rows
// is the database's own. ShowBigTables on its own reads them back.
//
// Every status text and every field shown is followed by the step hook, through which
// the window lets pending events run. A failing delete shows its error box and the
// build goes on; any other error ends the work with its message box and keeps the
// rows posted so far; a query that does not open (its box shown) ends it too.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "tools/compare/BuiltBigTableRows.h"
#include "tools/compare/F1Workbook.h"
#include "tools/cover_register/BigTableSchema.h"

namespace tools::compare {

// The statement that reads a year's units of a source table (Data6 or Data31) in number
// order, with the fields the big tables are built from.
std::string BigTableSourceSql(const std::string& table, const std::string& year);

class BigTableBuilder {
 public:
  // `year`: the statistics year as 统计年度 holds it (GBK digits).
  BigTableBuilder(platform::access::TADOConnection* connection, std::string year);

  // The status line's text (GBK); "" clears it.
  std::function<void(const std::string&)> OnStatus;
  // After every status text and every field shown.
  std::function<void()> OnStep;

  // BuildBigTables, BuildTotalRows and ShowBigTables; false when one of them ended
  // with an error (its box already shown).
  bool Run(F1Workbook& book);

  void BuildBigTables();
  void BuildTotalRows();
  void ShowBigTables(F1Workbook& book);

 private:
  class Batches;
  void BuildBigTables(Batches& batches);
  void BuildTotalRows(Batches& batches);
  void Status(const std::string& text);
  void Step();
  BuiltBigTableRows& Built(cover_register::BigTableKind kind) {
    return built_[kind == cover_register::BigTableKind::LX ? 0 : 1];
  }
  // Shows the tables, from the rows the build wrote where they stand for the tables.
  void Show(F1Workbook& book, bool fromBuilt);
  // A side's summary unit (统计汇总) found among the rows built.
  struct SummaryUnit {
    bool found = false;
    std::string guid;
    std::vector<int64_t> counters;  // by field position; 0 for null
    int64_t Counter(int position) const { return found ? counters[static_cast<size_t>(position)] : 0; }
  };
  // The central and the local summary units of a table, from the rows built where
  // those give what the totals' statements read: the rows are the table's, the
  // year, side and name fields are texts, each side has at most one such unit, and
  // its myGuid is its own. Nothing elsewhere. `target`: the table's empty query.
  std::optional<std::array<SummaryUnit, 2>> BuiltSummaryUnits(cover_register::BigTableKind kind,
                                                              const platform::access::TADOQuery& target);
  // A unit's number and name on its sheet row, after its status text.
  void ShowUnit(F1Workbook& book, int row, const std::string& number, const std::string& name);

  platform::access::TADOConnection* connection_;
  std::string year_;
  BuiltBigTableRows built_[2];  // 离休, 退休
  // Whether built_ holds every row of the year in the tables.
  bool builtComplete_ = false;
};

}  // namespace tools::compare
