#include "stats/forms/Ttotal.h"

#include <QProgressBar>
#include <QTimer>

#include "platform/ApplicationException.h"
#include "platform/Gbk.h"
#include "stats/TotalRun.h"

namespace stats {

Ttotal::Ttotal(TmainData& main, QWidget* parent)
    : RunProgressDialog(platform::Gbk("汇总统计表"), platform::Gbk("请稍侯,系统正在汇总!"), platform::Gbk("&N.取消汇总"),
                        parent),
      main_(main) {
  setObjectName("Ttotal");
}

Ttotal::~Ttotal() = default;

void Ttotal::Timer1Timer() {
  Timer1->stop();
  running = true;
  const FormulaRunHooks progress = Hooks();
  TotalRunHooks hooks{progress.start, progress.step, progress.cancelled};
  try {
    TotalRun(main_, Table1).Run(targetItem, hooks);
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
  }
  ProgressBar1->setValue(0);
  accept();
}

}  // namespace stats
