#pragma once
// Tzbjs: the sub-table receive ("子表数据接收") of the sub-tables chosen in Tlist4
// into its unit of the current set; "&N.取消接收" stops after the current sub-table.

#include "stats/forms/ExchangeJobForm.h"

namespace stats {

class Tlist4;
class TmainData;

class Tzbjs : public ExchangeJobForm {
 public:
  Tzbjs(TmainData& main, Tlist4& list, QWidget* parent = nullptr);

 protected:
  void Run() override;

 private:
  TmainData& main_;
  Tlist4& list_;
};

}  // namespace stats
