#include "stats/CheckRun.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/CalcCache.h"
#include "stats/EntryCheck.h"
#include "stats/TmainData.h"

namespace stats {

std::string CheckDateLine(const std::tm& time) {
  static const std::string head = platform::Gbk("校核时间");
  return DatedRunHead(head, time);
}

bool CheckRun::Run(const CheckRunHooks& hooks) {
  korvel::TKORVELTable& data = main_.data;
  hooks.start(data.RecordCount() * main_.zb.RecordCount());
  data.First();
  main_.zb.First();
  // The lookup tables of the inter-table rules stay open through the run.
  LookupTablesHold hold(cache_);
  check_.SetCancel(hooks.cancelled);
  check_.KeepRuleTexts(true);
  struct CancelReset {
    EntryCheck& check;
    ~CancelReset() {
      check.SetCancel(nullptr);
      check.KeepRuleTexts(false);
    }
  } cancelReset{check_};
  check_.runReport = CheckDateLine(hooks.now());
  bool running = true;
  for (; running && !data.Eof(); data.Next()) running = CheckCurrentUnit(hooks);
  report_ = check_.runReport;
  return running;
}

bool CheckRun::CheckCurrentUnit(const CheckRunHooks& hooks) {
  static const std::string kUnit = platform::Gbk("单位");
  korvel::TKORVELTable& zb = main_.zb;
  std::string& report = check_.runReport;
  check_.softReport.clear();
  // The unit's sub-tables fill the cache afresh as they are checked, each lent to it
  // in the check's grids; the last is copied however the unit ends, so that nothing
  // the cache holds changes with the grids after (freed if even the copy fails).
  cache_.initcache();
  struct LentEnd {
    CalcCache& cache;
    ~LentEnd() {
      try {
        cache.EndLent();
      } catch (...) {
        cache.DropLent();
      }
    }
  } lentEnd{cache_};
  const std::string unitName = main_.data.FieldByName(kUnit)->AsString();
  report += unitName;
  const size_t unitEnd = report.size();
  // The unit's statuses go into its record together, however its checks end.
  check_.StartUnit();
  bool finished = false;
  try {
    finished = CheckSubTables(hooks, unitName);
  } catch (...) {
    // Those checked before the failure are written as they would have been one by one;
    // a failure of that write gives way to the first.
    try {
      check_.WriteUnitStatuses();
    } catch (...) {
    }
    throw;
  }
  check_.WriteUnitStatuses();
  if (!finished) return false;
  if (report.size() == unitEnd) report += " ...... OK!\r\n";
  if (!check_.softReport.empty()) report += "\r\n" + SoftFailuresNote() + check_.softReport;
  report += "\r\n";
  zb.First();
  return true;
}

bool CheckRun::CheckSubTables(const CheckRunHooks& hooks, const std::string& unitName) {
  static const std::string kTitle = platform::Gbk("表名"), kOpen = platform::Gbk("《"), kClose = platform::Gbk("》");
  korvel::TKORVELTable& zb = main_.zb;
  for (; !zb.Eof(); zb.Next()) {
    if (hooks.cancelled()) return false;
    hooks.step(unitName + kOpen + zb.FieldByName(kTitle)->AsString() + kClose);
    check_.Button4Click(CheckSender::None, false);
    if (check_.Cancelled()) return false;
  }
  return true;
}

}  // namespace stats
