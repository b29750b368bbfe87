#pragma once
// Tlist3: the choice of the receive ("套表数据接收"): the one local unit that takes
// the data and the report sets of the medium, which an engine medium lists in its
// manifest and a DOS medium in its set list tb<m>.dbf. OK needs exactly one unit
// and at least one set.

#include "stats/ReportSetReceiver.h"
#include "stats/forms/ExchangeSelectForm.h"

namespace stats {

class Tlist3 : public ExchangeSelectForm {
 public:
  Tlist3(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  // Set by the caller before showing.
  ReportSetReceiver::Mode mode = ReportSetReceiver::Mode::Engine;

 protected:
  void FormShow() override;
  void Confirm() override;
};

// Shows line 1 of the DOS medium's unit text beside 填报单位.
void ShowDosUnitText(ExchangeSelectForm& form, const std::string& winPath);

}  // namespace stats
