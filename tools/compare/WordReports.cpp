/*
 * Writes the section-per-unit report and the national main figures through a ReportPen. The unit
 * report turns each row of the year's table into a list of small steps and asks the stop hook
 * after each, so that a long run can be ended between two of them. The main figures are written in
 * one pass without the hook, from two totals rows and one cell of the previous summary. Both end
 * in FinishReport, unless an exception leaves them earlier.
 */
#include "tools/compare/WordReports.h"

#include <functional>
#include <vector>

#include "platform/text/Gbk.h"
#include "tools/compare/BigTableRow.h"
#include "tools/compare/FormatCount.h"
#include "tools/compare/WordReportStyles.h"
#include "tools/cover_register/BigTableSchema.h"

namespace tools::compare {

using cover_register::BigTableKind;
using cover_register::BigTableName;

namespace {

using platform::Gbk;

void ReportStatus(const ReportContext& context, const std::string& text) {
  // The status function is optional; calling an empty std::function would throw.
  if (context.status) context.status(text);
}

// The section of one unit, step by step.
std::vector<std::function<void()>> UnitSteps(ReportPen& pen, const BigTableRow& u, const ReportContext& context) {
  // The steps run after this function has returned, so they capture n by value. Pen, row and
  // context are captured by reference and must outlive the list.
  const auto n = [&u](const char* counter) { return FormatCount(u(counter)); };
  return {
      [&context, &u] { ReportStatus(context, u.Number() + " " + u.Name()); },
      [&pen, &u] { pen.Title(u.Name() + Gbk("离休干部情况")); },
      [&pen] { pen.Blank(ReportPen::kLeft, "黑体"); },
      [&pen] { pen.Heading(Gbk("    一、离休干部总数与分布")); },
      [&pen, &context, &u, n] {
        // The total and its three parts are read from separate columns; nothing here adds the
        // parts up or checks them against the total.
        pen.Body(Gbk("    截至") + context.year + Gbk("年底，") + u.Name() + Gbk("离休干部总数为") +
                 n("合计_本年12月底实有离休干部数") + Gbk("人，其中机关") + n("机关_本年12月底实有离休干部数") +
                 Gbk("人，事业单位") + n("事业_本年12月底实有离休干部数") + Gbk("人，企业") +
                 n("企业_本年12月底实有离休干部数") + Gbk("人。"));
      },
      [&pen] { pen.Heading(Gbk("    二、离休干部享受待遇")); },
      [&pen, &u, n] {
        // Three columns make up the first group: with 正省 2, 正省单项 1 and 副省 5 it shows 8. 副省单项 is
        // left out of that sum because it has its own figure next.
        pen.Body(Gbk("    离休干部中，享受副省部级以上待遇的") +
                 FormatCount(u("正省_总数") + u("正省单项_总数") + u("副省_总数")) + Gbk("人，享受副省部级单项待遇的") +
                 n("副省单项_总数") + Gbk("人，享受厅局级待遇的") + FormatCount(u("正厅_总数") + u("副厅_总数")) +
                 Gbk("人，享受县处级待遇的") + FormatCount(u("正处_总数") + u("副处_总数")) + Gbk("人，享受乡科级待遇的") +
                 n("乡科_总数") + Gbk("人，享受其他待遇的") + n("其他_总数") + Gbk("人。"));
      },
      [&pen] { pen.Heading(Gbk("    三、离休干部参加革命工作时间")); },
      [&pen, &u, n] {
        pen.Body(Gbk("    第一次、第二次国内革命战争时期参加革命工作的") +
                 FormatCount(u("合计_第一次国内革命战争") + u("合计_第二次国内革命战争")) +
                 Gbk("人，抗日战争时期参加革命工作的") + FormatCount(u("合计_抗日战争前期") + u("合计_抗日战争后期")) +
                 Gbk("人，解放战争时期参加革命工作的") + n("合计_解放战争") + Gbk("人。"));
      },
      [&pen] {
        // One step for all four lines, so a stop cannot fall between them.
        for (int i = 0; i < 4; ++i) pen.Blank(ReportPen::kLeft, "仿宋_GB2312");
      },
      [&pen] {
        pen.Body(Gbk("    注：党员队伍和基层党组织、党政领导班子成员、公务员以及离休干部资料中部分合计数或相对数由于单位取舍不同而产生的计算误差均未作机械调整。"));
      },
  };
}

void FinishReport(WordSelection& selection, const ReportContext& context) {
  // Has to come after the writing, since it changes the runs the document holds at that moment. A
  // stopped report passes here too and also ends with "完成".
  selection.SetDocumentFontName("Times New Roman");
  ReportStatus(context, Gbk("完成"));
}

}  // namespace

void WriteUnitReport(WordSelection& selection, const ReportContext& context) {
  ReportPen pen(selection);
  auto rows = OpenOrStop(context.connection, "Select * From " + BigTableName(BigTableKind::LX) +
                                                 YearCondition(context.year) + Gbk(" Order By 中央地方, 单位序号"));
  bool stopped = false;
  // After a stop Next still runs once before the condition ends the loop.
  for (rows->First(); !rows->Eof() && !stopped; rows->Next()) {
    const BigTableRow unit(*rows);
    // The list lives until this loop ends, within the lifetime of the unit it refers to.
    for (const auto& step : UnitSteps(pen, unit, context)) {
      step();
      // Asked after the step, so a step once begun is always written whole. Without a hook the
      // report runs to the last row.
      if (context.stepThenStopped && context.stepThenStopped()) {
        stopped = true;
        break;
      }
    }
  }
  FinishReport(selection, context);
}

void WriteMainFigures(WordSelection& selection, const ReportContext& context) {
  ReportPen pen(selection);
  // The flag chooses the totals row: l supplies the 离休 figures, t the 退休 figures. These rows and
  // the cell below are read before anything is written, so a query that fails here leaves the
  // document without text.
  const BigTableRow l = FirstRow(context.connection, TotalsRowSql(true, context.year));
  const BigTableRow t = FirstRow(context.connection, TotalsRowSql(false, context.year));
  const auto nl = [&l](const char* counter) { return FormatCount(l(counter)); };
  const auto nt = [&t](const char* counter) { return FormatCount(t(counter)); };
  const int64_t branchesBefore = PreviousSummaryCell(context.connection, context.year, "附表1", 0, 0);

  pen.Title(context.year + Gbk("年全国离退休干部统计主要数据"));
  pen.Blank(ReportPen::kCentred, "黑体");
  pen.BodyRun(Gbk("    截至") + context.year + Gbk("年底，"));
  // The order of each subtraction follows its wording. "减少" takes this year from last year, 1000 -
  // 900 = 100; "增加" takes last year from this year, 1200 - 1150 = 50.
  pen.Key(Gbk("全国离休干部总数为") + nl("合计_本年12月底实有离休干部数") + Gbk("人，比上年减少") +
          FormatCount(l("合计_上年12月底离休干部总数") - l("合计_本年12月底实有离休干部数")) + Gbk("人；退休干部总数为") +
          nt("总计_总数") + Gbk("人，比上年增加") + FormatCount(t("总计_总数") - t("总计_上年末数")) + Gbk("人。"));
  pen.KeyRun(Gbk("    全国共有离退休干部党支部") + nl("离退休干部党支部数") + Gbk("个，"));
  // The earlier count comes from the previous summary's "附表1", unlike the cadre totals above,
  // whose rows carry last year's number themselves: 520 now and 500 before give 20.
  pen.Key(Gbk("比上年增加") + FormatCount(l("离退休干部党支部数") - branchesBefore) + Gbk("个。"));
  pen.Heading(Gbk("    一、离休干部情况"));
  pen.Sub(Gbk("    分布情况"));
  // The figure number is typed here and passed again to Figure below; the two must be changed
  // together.
  pen.Ref(Gbk("（见图1）。"));
  pen.Figure(1, Gbk("全国各级机关共有离休干部") + nl("机关_本年12月底实有离休干部数") + Gbk("人，事业单位共有离休干部") +
                    nl("事业_本年12月底实有离休干部数") + Gbk("人，企业共有离休干部") + nl("企业_本年12月底实有离休干部数") +
                    Gbk("人。"));
  pen.Sub(Gbk("    享受待遇情况"));
  pen.Ref(Gbk("（见图2）。"));
  // Unlike the unit report, which adds 正省, 正省单项 and 副省 into one number, each of them has its own
  // figure here.
  pen.Figure(2, Gbk("享受正省部级以上待遇的") + nl("正省_总数") + Gbk("人，享受正省部级单项待遇的") + nl("正省单项_总数") +
                    Gbk("人，享受副省部级待遇的") + nl("副省_总数") + Gbk("人，享受副省部级单项待遇的") +
                    nl("副省单项_总数") + Gbk("人，享受厅局级待遇的") + FormatCount(l("正厅_总数") + l("副厅_总数")) +
                    Gbk("人，享受县处级待遇的") + FormatCount(l("正处_总数") + l("副处_总数")) +
                    Gbk("人，享受乡科级待遇的") + nl("乡科_总数") + Gbk("人，享受其他待遇的") + nl("其他_总数") +
                    Gbk("人。"));
  pen.Sub(Gbk("    参加革命工作时间情况"));
  pen.Ref(Gbk("（见图3）。"));
  pen.Figure(3, Gbk("第一次、第二次国内革命战争时期参加革命工作的") +
                    FormatCount(l("合计_第一次国内革命战争") + l("合计_第二次国内革命战争")) +
                    Gbk("人，抗日战争时期参加革命工作的") + FormatCount(l("合计_抗日战争前期") + l("合计_抗日战争后期")) +
                    Gbk("人，解放战争时期参加革命工作的") + nl("合计_解放战争") + Gbk("人。"));
  pen.Heading(Gbk("    二、退休干部情况"));
  pen.Sub(Gbk("    分布情况"));
  pen.Ref(Gbk("（见图4）。"));
  // The 机关 number is read from 总计_合计, while the overall total in the opening lines is 总计_总数.
  pen.Figure(4, Gbk("全国各级机关共有退休干部") + nt("总计_合计") + Gbk("人，事业单位共有退休干部") + nt("总计_事业") +
                    Gbk("人，企业共有退休干部") + nt("总计_企业") + Gbk("人。"));
  pen.Sub(Gbk("    机关退休干部职级情况。"));
  // Each level joins its full and deputy ranks, and the last one also takes in 其他: 正科 30, 副科 20
  // and 其他 5 show as 55.
  pen.Body(Gbk("机关退休干部中，省部级") + FormatCount(t("总计_正省") + t("总计_副省")) + Gbk("人，厅局级") +
           FormatCount(t("总计_正厅") + t("总计_副厅")) + Gbk("人，县处级") + FormatCount(t("总计_正县") + t("总计_副县")) +
           Gbk("人，乡科级及以下") + FormatCount(t("总计_正科") + t("总计_副科") + t("总计_其他")) + Gbk("人。"));
  for (int i = 0; i < 4; ++i) pen.Blank(ReportPen::kLeft, "仿宋_GB2312");
  pen.Body(Gbk("    注：本资料中部分合计数或相对数由于单位取舍不同而产生的计算误差均未作机械调整。"));
  FinishReport(selection, context);
}

}  // namespace tools::compare
