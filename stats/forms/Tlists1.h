#pragma once
// Tlists1: the unit selection of the cover print ("封面打印"): a tick list of the
// set's units, 全选/撤选, a keyword search through Tdhk, and 确定, which leaves the
// data table filtered on the ticked units. Nothing ticked: 确定 does nothing.

#include <string>
#include <vector>

#include "stats/forms/TickListDialog.h"

namespace stats {

class TmainData;

class Tlists1 : public TickListDialog {
 public:
  Tlists1(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  void Button1Click() override;

 protected:
  // Every unit's item.
  std::vector<std::string> ItemsOnShow() override;

 private:
  TmainData& main_;
};

}  // namespace stats
