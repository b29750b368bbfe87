/*
 * Steps through units in the outer loop and sub-tables in the inner one, with the cursors of data
 * and zb as the loop state. RunSubTable therefore works on whatever record each cursor stands on,
 * and the loops rely on nothing else moving them. For each sub-table it loads the grids, runs the
 * formula, saves and collects the error lines. A cancel travels back as false through both levels,
 * while formula errors only go into the report.
 */
#include "stats/FormulaRun.h"

#include <cstdio>
#include <map>

#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "platform/text/WholeNumber.h"
#include "stats/CalcCache.h"
#include "stats/CalcEngine.h"
#include "stats/FormulaText.h"
#include "stats/SubTableRecord.h"
#include "stats/TmainData.h"

namespace stats {

namespace {

const std::string& FieldName(const char* utf8) {
  // Map nodes do not move on later inserts, so the returned references stay valid.
  static std::map<std::string, std::string> names;
  auto found = names.find(utf8);
  if (found == names.end()) found = names.emplace(utf8, platform::Gbk(utf8)).first;
  return found->second;
}

// The formula text as it runs: ASCII capitals, no blanks.
std::string RunnableFormula(const std::string& text) {
  // Dropping blanks byte by byte cannot split a character, since a GBK trail byte is never 0x20.
  std::string runnable;
  for (char c : platform::GbkUpperAscii(text))
    if (c != ' ') runnable += c;
  return runnable;
}

}  // namespace

std::string RunDateLine(const std::tm& time) {
  static const std::string head = platform::Gbk("计算时间");
  return DatedRunHead(head, time);
}

std::string DatedRunHead(const std::string& head, const std::tm& time) {
  static const std::string year = platform::Gbk("年"),
                           month = platform::Gbk("月"), day = platform::Gbk("日");
  char date[16], clock[16];
  std::snprintf(date, sizeof date, "%04d", time.tm_year + 1900);
  // Hours 0 and 12 both show as 12: 00:05 becomes "12:05 AM" and 13:07 becomes "01:07 PM".
  const int hour12 = time.tm_hour % 12 == 0 ? 12 : time.tm_hour % 12;
  std::snprintf(clock, sizeof clock, "%02d:%02d %s", hour12, time.tm_min, time.tm_hour < 12 ? "AM" : "PM");
  char two[2][12];
  std::snprintf(two[0], sizeof two[0], "%02d", time.tm_mon + 1);
  std::snprintf(two[1], sizeof two[1], "%02d", time.tm_mday);
  return head + "  " + date + year + two[0] + month + two[1] + day + "," + clock + "\r\n\r\n";
}

bool FormulaRun::Run(const FormulaRunHooks& hooks) {
  auto& data = main_.data;
  auto& zb = main_.zb;
  report_ = RunDateLine(hooks.now());
  cache_.initcache();
  LookupTablesHold hold(cache_);
  engine_.SetCancel(hooks.cancelled);
  hooks.start(data.RecordCount() * zb.RecordCount());
  // Only zb is rewound; data starts at the unit it already stands on.
  zb.First();
  bool running = true;
  while (running && !data.Eof()) {
    const std::string unitName = data.FieldByName(FieldName("单位"))->AsString();
    report_ += "\r\n" + unitName;
    bool clean = true;
    for (; !zb.Eof(); zb.Next()) {
      // Asked before each sub-table, so a cancel between two of them leaves the finished ones
      // saved.
      running = !hooks.cancelled();
      if (!running) break;
      hooks.step(unitName + FieldName("《") + zb.FieldByName(FieldName("表名"))->AsString() + FieldName("》"));
      if (!RunSubTable(clean)) {
        running = false;
        break;
      }
    }
    if (!running) break;
    if (clean) report_ += " ..... OK";
    // Without this rewind zb would stay at its end, and each later unit would skip its sub-tables
    // and still be reported as OK.
    zb.First();
    data.Next();
  }
  // The engine outlives this run, so it must not keep the caller's cancel hook.
  engine_.SetCancel(nullptr);
  return running;
}

bool FormulaRun::RunSubTable(bool& clean) {
  auto& data = main_.data;
  auto& zb = main_.zb;
  // Cleared first so that an earlier sub-table's errors are not reported again under this one.
  engine_.tableErrors.clear();
  my_svld(data, zb, false, grids_);
  const std::string formula = RunnableFormula(zb.FieldByName(FieldName("算法"))->AsString());
  if (!formula.empty()) {
    engine_.SetGrids(grids_);
    // Leaving here skips the save below, so a sub-table cancelled midway keeps its stored cells.
    if (!engine_.RunFormulaText(formula)) return false;
    // Saving writes the cells and the table's status (9, or 0 when every cell is empty).
    my_svld(data, zb, true, grids_);
    const int32_t table = zb.FieldByName(FieldName("编号"))->AsInteger();
    const int32_t unit = data.FieldByName(FieldName("编号"))->AsInteger();
    if (const auto set = platform::WholeNumber(main_.setNo())) cache_.Forget(static_cast<int32_t>(*set), table, unit);
  }
  // Errors do not stop the run: the result is still true, and clean only withholds the unit's OK.
  if (!engine_.tableErrors.empty()) {
    report_ += "\r\n\r\n" + FieldName("《") + zb.FieldByName(FieldName("表名"))->AsString() + FieldName("》") +
               zb.FieldByName(FieldName("编号"))->AsString() + FieldName("表") + "\r\n" + engine_.tableErrors;
    clean = false;
  }
  return true;
}

}  // namespace stats
