/*
 * Passes the checked units and sets to one BatchReceiver and accepts the form only when Receive()
 * returns true.
 */
#include "stats/forms/Ttbjs1.h"

#include "stats/BatchReceiver.h"
#include "stats/forms/Tlist8.h"

namespace stats {

Ttbjs1::Ttbjs1(Tlist8& list, QWidget* parent)
    : ExchangeJobForm("Ttbjs1", "套表数据批量接收", "请稍侯,系统正在接收套表数据!", "&N.取消接收", parent),
      list_(list) {}

void Ttbjs1::Run() {
  if (!names) return;
  if (!BatchReceiver(*names, *this).Receive(list_.CheckedUnits(), list_.CheckedSecond(), list_.reporter, list_.phone))
    return;
  accept();
}

}  // namespace stats
