/*
 * Runs the summing when Timer1 fires, reports an exception if one escapes, and closes the window
 * in either case.
 */
#include "stats/forms/Ttotal.h"

#include <QProgressBar>
#include <QTimer>

#include "platform/errors/ApplicationException.h"
#include "platform/text/Gbk.h"
#include "stats/TotalRun.h"
#include "platform/qt/PaceGate.h"

namespace stats {

Ttotal::Ttotal(TmainData& main, QWidget* parent)
    : RunProgressDialog(platform::Gbk("汇总统计表"), platform::Gbk("请稍侯,系统正在汇总!"), platform::Gbk("&N.取消汇总"),
                        parent),
      main_(main) {
  setObjectName("Ttotal");
}

Ttotal::~Ttotal() = default;

FormulaRunHooks Ttotal::ThrottledHooks() {
  FormulaRunHooks hooks = Hooks();
  // The count and the gate live in the lambda, so each run starts anew. Skipped steps are counted
  // too, which keeps the bar correct.
  hooks.step = [this, shown = hooks.step, done = 0, gate = platform::PaceGate()](const std::string& label) mutable {
    ++done;
    if (!gate.Due()) return;
    // shown() advances the bar by one, so at step 500 it is set to 499 first.
    ProgressBar1->setValue(done - 1);
    shown(label);  // the label, the bar at `done`, the window's turn
  };
  return hooks;
}

void Ttotal::Timer1Timer() {
  // Stopped first, because the steps give the window its turn and another tick could start a
  // second summing.
  Timer1->stop();
  running = true;
  try {
    TotalRun(main_, Table1).Run(targetItem, ThrottledHooks());
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  ProgressBar1->setValue(0);
  accept();
}

}  // namespace stats
