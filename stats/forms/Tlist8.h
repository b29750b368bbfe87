#pragma once
// Tlist8: the choice of the batch receive ("套表数据批量接收"): any number of the
// batch's units (the rows of the first listed set's submission table) and of the
// manifest's report sets. The unit search takes ranges of numbers or a text.

#include <utility>
#include <vector>

#include "stats/forms/ExchangeSelectForm.h"

namespace stats {

class Tlist8 : public ExchangeSelectForm {
 public:
  Tlist8(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

 protected:
  void FormShow() override;
  void Confirm() override;
  void SearchUnits(const std::string& keyword) override;
};

}  // namespace stats
