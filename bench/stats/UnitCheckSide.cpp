// The check of one unit on the engine: for a spread of units, every sub-table checked
// as the check of all tables checks it (loaded, the four kinds of rules evaluated, the
// status written), timed per unit, beside loading the same sub-tables alone.
#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/Elapsed.h"
#include "bench/stats/SetWorkload.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/text/Gbk.h"
#include "stats/CalcCache.h"
#include "stats/CalcEngine.h"
#include "stats/CheckRun.h"
#include "stats/DataTableLayout.h"
#include "stats/EntryCheck.h"
#include "stats/SubTableRecord.h"
#include "stats/TmainData.h"

namespace bench {
namespace {

constexpr int kCheckedUnits = 100;


void MedianAndWorst(std::vector<double> times, double& median, double& worst) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  median = times[times.size() / 2];
  worst = times.back();
}

bool AllChecked(korvel::TKORVELTable& data, const TSetSize& size) {
  for (int table = 1; table <= size.SubTables; ++table)
    if (data.FieldByName(stats::StatusFieldName(table))->AsInteger() != 3) return false;
  return true;
}

}  // namespace

TUnitCheckResult RunUnitChecks(stats::TmainData& main, const TSetSize& size) {
  static const std::string kNumber = platform::Gbk("编号");
  TUnitCheckResult result;
  stats::SubTableGrids grids;
  stats::CalcCache cache(main.exeDir(), [&main] { return main.data.FieldByName(kNumber)->AsInteger(); });
  stats::CalcEngine engine(grids, &cache);
  stats::EntryCheck check(main, engine, cache, grids);
  stats::CheckRun run(main, check, cache);
  stats::CheckRunHooks hooks;
  hooks.step = [](const std::string&) {};
  hooks.cancelled = [] { return false; };
  stats::LookupTablesHold hold(cache);
  check.KeepRuleTexts(true);  // as the check of all tables does for its run
  std::vector<double> checks, loads;
  const int step = std::max(1, size.Units / kCheckedUnits);
  for (int unit = 1; unit <= size.Units; unit += step) {
    if (!main.data.FindKey({platform::Variant(static_cast<int32_t>(unit))})) continue;
    main.zb.First();
    check.runReport.clear();
    auto start = std::chrono::steady_clock::now();
    run.CheckCurrentUnit(hooks);
    checks.push_back(MillisecondsSince(start));
    result.CleanUnits += AllChecked(main.data, size);
    start = std::chrono::steady_clock::now();
    for (main.zb.First(); !main.zb.Eof(); main.zb.Next()) stats::my_svld(main.data, main.zb, false, grids);
    loads.push_back(MillisecondsSince(start));
  }
  result.Units = static_cast<int>(checks.size());
  MedianAndWorst(checks, result.CheckMedian, result.CheckWorst);
  MedianAndWorst(loads, result.LoadMedian, result.LoadWorst);
  return result;
}

}  // namespace bench
