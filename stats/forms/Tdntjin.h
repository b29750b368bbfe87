#pragma once
// Tdntjin: the party-statistics import ("党统报表数据接收") of public\hzsj.sj into the
// current report set. No menu row opens it: Receive shows the sub-table choice Tlist4
// in party mode (its unit preselected from public\sbpinfo.sj, every sub-table
// checked) and, on OK, this form, whose first timer tick runs the import. It cannot
// be cancelled.

#include "stats/forms/ExchangeJobForm.h"

namespace stats {

class Tlist4;
class TmainData;

class Tdntjin : public ExchangeJobForm {
 public:
  Tdntjin(TmainData& main, Tlist4& list, QWidget* parent = nullptr);

  // The choice in party mode, then the import.
  void Receive();

 protected:
  void Run() override;

 private:
  TmainData& main_;
  Tlist4& list_;
};

// Tlist4's party-mode show: public\sbpinfo.sj loaded, every sub-table checked, its
// submitting unit shown and the unit its line 1 names checked and made current.
void ShowPartyInformation(Tlist4& list, const std::string& exeDir);

}  // namespace stats
