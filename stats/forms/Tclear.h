#pragma once
// Tclear: the confirmation and run of 子表数据清除 and 套表数据清除. The caller sets
// the caption and the mode (and, for report sets, the sets ticked in Ttbdatadele) and
// shows it; 确定 clears (DataClearing), naming each unit or set in Label2, and closes.
// Closing unfilters the main window's data and zb.

#include <string>
#include <vector>

#include "stats/forms/ConfirmedWorkForm.h"

namespace stats {

class TmainData;

class Tclear : public ConfirmedWorkForm {
 public:
  enum class Mode { SubTables, ReportSets };

  explicit Tclear(TmainData& main, QWidget* parent = nullptr);

  Mode mode = Mode::SubTables;
  std::vector<std::string> reportSets;  // report-set mode: "<编号>.<名称>" items

  void Button1Click() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TmainData& main_;
};

}  // namespace stats
