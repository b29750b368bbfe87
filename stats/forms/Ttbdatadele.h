#pragma once
// Ttbdatadele: the choice of report sets for 套表数据清除 ("请选择要清除数据的套表"):
// every set of the current set's system as "<编号>.<名称>"; 确定 closes with OK once a
// set is ticked.

#include "stats/forms/TickListDialog.h"

namespace stats {

class TmainData;

class Ttbdatadele : public TickListDialog {
 public:
  Ttbdatadele(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  void Button1Click() override;

 protected:
  std::vector<std::string> ItemsOnShow() override;

 private:
  TmainData& main_;
};

}  // namespace stats
