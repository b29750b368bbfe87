#pragma once
// Ttbjs: the receive of report-set data ("套表数据接收") into the unit chosen in
// Tlist3, set by set, with the file being copied and the progress; "&N.取消接收"
// stops it after the current file. An unusable unit item leaves the form open until
// its cancel button closes it.

#include "stats/forms/ExchangeJobForm.h"

namespace stats {

class Tlist3;

class Ttbjs : public ExchangeJobForm {
 public:
  explicit Ttbjs(Tlist3& list, QWidget* parent = nullptr);

 protected:
  void Run() override;

 private:
  Tlist3& list_;
};

}  // namespace stats
