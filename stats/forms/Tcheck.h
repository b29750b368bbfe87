#pragma once
// Tcheck: the window of the check of all tables (校核统计表). Shown after the unit and
// sub-table choice, it checks every chosen sub-table of every chosen unit with all
// four rule kinds, showing the unit and table in progress; 取消校核 stops the run and
// no report is shown. Closing it switches the filters of data and zb off.

#include "stats/forms/RunProgressDialog.h"

namespace stats {

class CalcCache;
class EntryCheck;
class TmainData;

class Tcheck : public RunProgressDialog {
 public:
  Tcheck(TmainData& main, EntryCheck& check, CalcCache& cache, QWidget* parent = nullptr);

  void Timer1Timer() override;

 protected:
  void done(int result) override;

 private:
  TmainData& main_;
  EntryCheck& check_;
  CalcCache& cache_;
};

}  // namespace stats
