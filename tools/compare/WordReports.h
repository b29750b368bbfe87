#pragma once
// The three Word reports of the big-table window, written from the big tables of one
// year into a WordSelection: 分地区离休情况 (a section per unit about its 离休 cadres),
// 统计主要数据 (the main national figures) and 汇总表说明 (the explanatory note, then its
// two appendix tables). Red sentences with "（由手工添加）" mark figures the tables do
// not hold; blank lines stand where the figures are pasted by hand.
//
// Errors reach the caller, which keeps what was written; a query that does not open
// ends the report with QueryNotOpened after its error box.

#include <functional>
#include <string>

#include "platform/access/TADOConnection.h"
#include "tools/compare/WordSelection.h"

namespace tools::compare {

struct ReportContext {
  platform::access::TADOConnection* connection = nullptr;
  std::string year;   // Y as 统计年度 holds it (GBK digits)
  std::string today;  // the date line of the note, "2015年03月07日" (GBK)
  std::function<void(const std::string&)> status;  // the status line (GBK)
  // After every step of the unit report: pending events run (a click on "停止" among
  // them), then the stop flag is read; true ends the report where it stands.
  std::function<bool()> stepThenStopped;
};

// 分地区离休情况: one section per row of 大数表_离休 of the year (the totals row too),
// until the step hook says stop; then every run's Latin font "Times New Roman" and
// the status "完成".
void WriteUnitReport(WordSelection& selection, const ReportContext& context);
// 统计主要数据.
void WriteMainFigures(WordSelection& selection, const ReportContext& context);
// 汇总表说明 and its two appendix tables, in one document.
void WriteSummaryNote(WordSelection& selection, const ReportContext& context);
void WriteSummaryAppendices(WordSelection& selection, const ReportContext& context);

}  // namespace tools::compare
