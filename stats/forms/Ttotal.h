#pragma once
// Ttotal: the summing window (汇总统计表). Shown after the choice in Tlist1, it adds
// the chosen units into the target unit for every chosen sub-table, showing the unit
// and table in progress; 取消汇总 stops it before the next unit. It writes the target
// through its own table on the set's data file.

#include <string>

#include "engine/sql/TKORVELTable.h"
#include "stats/forms/RunProgressDialog.h"

namespace stats {

class TmainData;

class Ttotal : public RunProgressDialog {
 public:
  explicit Ttotal(TmainData& main, QWidget* parent = nullptr);
  ~Ttotal() override;

  korvel::TKORVELTable Table1;
  // The target as the selection's combo box holds it ("编号.单位").
  std::string targetItem;

  void Timer1Timer() override;

 private:
  // The progress hooks, showing a step at most every 50 ms: the summing's steps are
  // tens of thousands of short ones, and setting the label and the bar for each costs
  // about as much as the summing itself.
  FormulaRunHooks ThrottledHooks();

  TmainData& main_;
};

}  // namespace stats
