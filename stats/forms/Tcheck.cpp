/*
 * Runs the check of the chosen tables once from a timer tick, closing the window whether the run
 * returns or throws; the report is taken over only when it returns.
 */
#include "stats/forms/Tcheck.h"

#include <QProgressBar>
#include <QTimer>

#include "engine/sql/TKORVELTable.h"
#include "platform/text/Gbk.h"
#include "stats/CheckRun.h"
#include "stats/TmainData.h"

namespace stats {

Tcheck::Tcheck(TmainData& main, EntryCheck& check, CalcCache& cache, QWidget* parent)
    : RunProgressDialog(platform::Gbk("校核统计表"), platform::Gbk("请稍侯,系统正在校核!"),
                        platform::Gbk("&N.取消校核"), parent),
      main_(main),
      check_(check),
      cache_(cache) {
  setObjectName("check");
}

void Tcheck::Timer1Timer() {
  Timer1->stop();
  running = true;
  const auto close = [this] {
    ProgressBar1->setValue(0);
    accept();
  };
  try {
    CheckRun run(main_, check_, cache_);
    run.Run(Hooks());
    report = run.report();
  } catch (...) {
    // An error of the data table ends the run: the window closes, nothing is shown.
    running = false;
    // Closing before the rethrow means the error travels on with the window already accepted and
    // the bar back at 0.
    close();
    throw;
  }
  close();
}

void Tcheck::done(int result) {
  main_.data.SetFiltered(false);
  main_.zb.SetFiltered(false);
  QDialog::done(result);
}

}  // namespace stats
