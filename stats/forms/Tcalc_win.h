#pragma once
// Tcalc_win: the calculation window. Shown after the unit and sub-table choice, it
// computes every chosen sub-table of every chosen unit from its formulas and saves
// it, showing the unit and table in progress; 取消计算 stops the run. It owns the
// program's formula engine and table cache, which the check rules share.

#include "stats/CalcCache.h"
#include "stats/CalcEngine.h"
#include "stats/forms/RunProgressDialog.h"

namespace stats {

class TmainData;

class Tcalc_win : public RunProgressDialog {
 public:
  explicit Tcalc_win(TmainData& main, QWidget* parent = nullptr);
  ~Tcalc_win() override;

  CalcEngine& engine() { return engine_; }
  CalcCache& cache() { return cache_; }

  void Timer1Timer() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TmainData& main_;
  CalcCache cache_;
  CalcEngine engine_;
};

}  // namespace stats
