#pragma once
// Ttbjs1: the batch receive ("套表数据批量接收") of the units and sets chosen in
// Tlist8; "&N.取消接收" ends the whole job.

#include "stats/forms/ExchangeJobForm.h"

namespace stats {

class Tlist8;

class Ttbjs1 : public ExchangeJobForm {
 public:
  explicit Ttbjs1(Tlist8& list, QWidget* parent = nullptr);

 protected:
  void Run() override;

 private:
  Tlist8& list_;
};

}  // namespace stats
