/*
 * Runs one receive job from the choices made in the list form, handing itself to the receiver.
 * Without names, a usable set number or a chosen unit (0 or above) nothing is received, and the
 * form is accepted all the same.
 */
#include "stats/forms/Tzbjs.h"

#include "stats/SubTableReceiver.h"
#include "stats/TmainData.h"
#include "stats/forms/Tlist4.h"

namespace stats {

Tzbjs::Tzbjs(TmainData& main, Tlist4& list, QWidget* parent)
    : ExchangeJobForm("Tzbjs", "子表数据接收", "请稍侯,系统正在接收子表数据!", "&N.取消接收", parent),
      main_(main),
      list_(list) {}

void Tzbjs::Run() {
  const std::optional<int> set = ExchangeSetNumber(main_.setNo());
  if (names && set && list_.chosenUnit >= 0) {
    const ReportSetReceiver::Mode mode =
        list_.mode() == Tlist4::Mode::Engine ? ReportSetReceiver::Mode::Engine : ReportSetReceiver::Mode::Dos;
    SubTableReceiver(*names, mode, *this, main_.data, *set).Receive(list_.chosenUnit, list_.CheckedSecond());
  }
  accept();
}

}  // namespace stats
