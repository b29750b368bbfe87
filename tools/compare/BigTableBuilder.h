#pragma once
// BigTableBuilder: the big-table window's work without the window. For one statistics
// year it rebuilds the two big tables of the working file from the year's rows of
// Data6 (the central bodies) and Data31 (the local ones), one row per unit in each
// table, the two rows of a unit sharing one myGuid; it replaces the two per-set
// summary units (统计汇总) by one totals row per table; and it shows both tables on the
// two sheets of the big-table workbook.
//
// Every status text and every field shown is followed by the step hook, through which
// the window lets pending events run. A failing delete shows its error box and the
// build goes on; any other error ends the work with its message box and keeps the
// rows posted so far; a query that does not open (its box shown) ends it too.

#include <functional>
#include <string>

#include "platform/access/TADOConnection.h"
#include "tools/compare/F1Workbook.h"

namespace tools::compare {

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
  void Status(const std::string& text);
  void Step();

  platform::access::TADOConnection* connection_;
  std::string year_;
};

}  // namespace tools::compare
