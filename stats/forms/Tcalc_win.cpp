/*
 * Runs the calculation once from a timer tick: showing the window refreshes the cache, and the
 * tick runs FormulaRun on the shared grids, keeps its report and accepts the dialog.
 */
#include "stats/forms/Tcalc_win.h"

#include <QProgressBar>
#include <QTimer>

#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/FormulaRun.h"
#include "stats/SubTableGrids.h"
#include "stats/TmainData.h"

namespace stats {

Tcalc_win::Tcalc_win(TmainData& main, QWidget* parent)
    : RunProgressDialog(platform::Gbk("计算统计表"), platform::Gbk("请稍侯,系统正在计算!"),
                        platform::Gbk("&N.取消计算"), parent),
      main_(main),
      cache_(main.exeDir(),
             [&main] {
               // Encoded once and reused; the unit number itself is read from data at each call,
               // so the cache follows the current record.
               static const std::string number = platform::Gbk("编号");
               return main.data.FieldByName(number)->AsInteger();
             }),
      engine_(SharedSubTableGrids(), &cache_) {
  setObjectName("calc_win");
}

Tcalc_win::~Tcalc_win() = default;

void Tcalc_win::showEvent(QShowEvent* event) {
  cache_.initcache();
  RunProgressDialog::showEvent(event);
}

void Tcalc_win::closeEvent(QCloseEvent* event) {
  ProgressBar1->setValue(0);
  cache_.CloseLookupTables();
  QDialog::closeEvent(event);
}

void Tcalc_win::Timer1Timer() {
  // The tick must not repeat, or a second run could start while the first lets events through.
  Timer1->stop();
  running = true;
  FormulaRun run(main_, engine_, cache_, SharedSubTableGrids());
  run.Run(Hooks());
  report = run.report();
  ProgressBar1->setValue(0);
  accept();
}

}  // namespace stats
