/*
 * Hands the choices of the list form to a ReportSetReceiver and closes the form only when
 * Receive() returns true.
 */
#include "stats/forms/Ttbjs.h"

#include "stats/ReportSetReceiver.h"
#include "stats/forms/Tlist3.h"

namespace stats {

Ttbjs::Ttbjs(Tlist3& list, QWidget* parent)
    : ExchangeJobForm("Ttbjs", "套表数据接收", "请稍侯,系统正在接收套表数据!", "&N.取消接收", parent), list_(list) {}

void Ttbjs::Run() {
  if (!names) return;
  const std::vector<std::string> units = list_.CheckedUnits();
  ReportSetReceiver receiver(*names, list_.mode, *this);
  // Only the first checked unit is used; with none checked, an empty string is passed.
  if (!receiver.Receive(units.empty() ? std::string() : units.front(), list_.CheckedSecond(), list_.reporter,
                        list_.phone))
    return;
  accept();
}

}  // namespace stats
