#pragma once
// Tlists1: the unit selection of the cover print ("封面打印"): a tick list of the
// set's units with 全选/撤选 and the search, and 确定, which leaves the data table
// filtered on the ticked units. Nothing ticked: 确定 does nothing.

#include "stats/forms/TickListForm.h"

namespace stats {

class TmainData;

class Tlists1 : public TickListForm {
 public:
  Tlists1(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  void Button1Click() override;

 protected:
  std::vector<std::string> LoadItems() override;

 private:
  TmainData& main_;
};

}  // namespace stats
