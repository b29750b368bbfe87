// 汇总表说明 and its two appendix tables (declared in WordReports.h).

#include <string>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "tools/compare/BigTableRow.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/FormatCount.h"
#include "tools/compare/WordReportStyles.h"
#include "tools/compare/WordReports.h"
#include "tools/compare/WordTable.h"
#include "tools/compare/WordWriters.h"
#include "tools/cover_register/BigTableSchema.h"

namespace tools::compare {

using cover_register::BigTableKind;
using cover_register::BigTableName;

namespace {

using platform::Gbk;

std::string LxTable() { return BigTableName(BigTableKind::LX); }

// A count written as a plain integer, as the note gives the new 离休 cadres by kind.
std::string Plain(int64_t value) { return std::to_string(value); }

// The under-70 number has no field of its own here and is what the two older bands leave of the
// total: 1000 people with 600 and 380 in the bands leave 20. When nothing is left, the clause is
// dropped and the sentence starts with the 70 to 79 band.
void NoteAge(ReportPen& pen, const BigTableRow& l) {
  const int64_t total = l("合计_本年12月底实有离休干部数");
  const int64_t under70 = total - l("合计_70岁至79岁") - l("合计_80岁及以上");
  std::string text;
  if (under70 != 0) text = Gbk("70岁以下") + FormatCount(under70) + Gbk("人；");
  text += Gbk("70岁至79岁") + FormatCount(l("合计_70岁至79岁")) + Gbk("人，占总数") + Pct(l("合计_70岁至79岁"), total) +
          Gbk("%；80岁及以上") + FormatCount(l("合计_80岁及以上")) + Gbk("人，占总数") + Pct(l("合计_80岁及以上"), total) +
          Gbk("%。");
  pen.Body(Gbk("    ") + text);
}

// Writes up to three paragraphs, leaving out those whose count is zero. k counts the paragraphs
// written so far, so the numbers have no gaps: if the first is left out and the second is written,
// the second gets ⑴ and the third ⑵.
void NoteTreatments(ReportPen& pen, const BigTableRow& l) {
  int k = 0;
  const int64_t d = l("副省_一次国内革命战争") + l("副省_二次国内革命战争") + l("副省_抗日战争前期") + l("副省_抗日战争后期");
  if (d != 0) {
    pen.Body(Gbk("    ⑴1945年9月2日以前参加革命工作的副省(部)长级(含享受副省〈部〉长级待遇)离休干部有") + FormatCount(d) +
             Gbk("人未提高享受省(部)长级医疗待遇（见第三表）。经核实，现享受待遇情况属实。"));
    k = 1;
  }
  int64_t e = 0;
  // Adds twelve fields, six ranks by two periods, with names joined as in 正厅_一次国内革命战争. A change to
  // either list must still give names that exist as fields of the row.
  for (const char* group : {"正厅", "副厅", "正处", "副处", "乡科", "其他"})
    for (const char* counter : {"_一次国内革命战争", "_二次国内革命战争"})
      e += l((std::string(group) + counter).c_str());
  if (e != 0) {
    pen.Body(Gbk(k == 0 ? "    ⑴" : "    ⑵") +
             Gbk("1937年7月6日前参加革命工作、尚未享受副省(部)长级医疗待遇的离休干部有") + FormatCount(e) +
             Gbk("人（见第三表）。经核实，均属不符合提高待遇条件。"));
    k = k + 1;
  }
  const int64_t f = l("正厅_抗日战争前期") + l("正厅_抗日战争后期");
  if (f != 0) {
    const char* prefix = k == 0 ? "" : k == 1 ? "⑵" : "⑶";
    pen.Body(Gbk("    ") + Gbk(prefix) + Gbk("1937年7月7日至1945年9月2日参加革命工作、现享受待遇为正司局级的离休干部有") +
             FormatCount(f) +
             Gbk("人未提高享受副省(部)长级医疗待遇（见第三表）。经核实，大部分人员是离休前非正厅局级待遇、离休后提高享受正厅局级待遇的情况，不符合提高待遇条件。"));
  }
}

// The paragraph on new cadres appears only when there are any, while those on deaths and on the
// difference are always written. m carries the numbering: without new cadres they are 1 and 2,
// otherwise 2 and 3.
void NoteChanges(ReportPen& pen, const BigTableRow& l, const ReportContext& context) {
  int m = 0;
  if (const int64_t g = l("合计_本年度办理离休手续干部数"); g != 0) {
    std::string text = Gbk("1.全国新增离休干部") + FormatCount(g) + Gbk("人，共涉及");
    // Counts the units of one side that have new cadres, not the cadres themselves; the Where
    // clause matches the one that lists units in the first appendix table.
    const auto count = [&](const char* side) {
      return tools::CDataOperate::QueryInteger(
          context.connection, "Select count(*) From " + LxTable() + YearCondition(context.year) + Gbk(" and 中央地方='") +
                                  Gbk(side) + Gbk("' and 合计_本年度办理离休手续干部数>0 "));
    };
    if (const int c1 = count("地方党群"); c1 > 0) text += std::to_string(c1) + Gbk("个省（区、市）");
    if (const int c2 = count("中央党群"); c2 > 0) text += std::to_string(c2) + Gbk("家中央单位");
    text += Gbk("，主要是新近审批办理离休手续和“退改离”的干部。其中，");
    // A kind with no new cadres is left out of the sentence.
    if (l("机关_本年度办理离休手续干部数") > 0) text += Gbk("机关") + Plain(l("机关_本年度办理离休手续干部数")) + Gbk("人，");
    if (l("事业_本年度办理离休手续干部数") > 0)
      text += Gbk("事业单位") + Plain(l("事业_本年度办理离休手续干部数")) + Gbk("人，");
    if (l("企业_本年度办理离休手续干部数") > 0)
      text += Gbk("企业") + Plain(l("企业_本年度办理离休手续干部数")) + Gbk("人。（见附表一）");
    pen.Body(Gbk("    ") + text);
    m = 1;
  }
  pen.Body(Gbk("    ") + Gbk(m == 0 ? "1.全国离休干部去世" : "2.全国离休干部去世") +
           FormatCount(l("合计_本年度去世离休干部数")) + Gbk("人。其中，机关") + FormatCount(l("机关_本年度去世离休干部数")) +
           Gbk("人，事业单位") + FormatCount(l("事业_本年度去世离休干部数")) + Gbk("人，企业") +
           FormatCount(l("企业_本年度去世离休干部数")) + Gbk("人。"));
  // Now 1 or 2, the number of paragraphs written, which picks the number of the next one.
  m = m + 1;
  // The text stops at a comma because the red text below finishes the sentence. That part holds
  // the places marked 由手工添加, which are filled in by hand.
  pen.BodyRun(Gbk("    ") +
              Gbk(m == 1 ? "2.差数情况。全国离休干部实有数比应有数多" : "3.差数情况。全国离休干部实有数比应有数多") +
              FormatCount(l("合计_实有数与应有数之差")) + Gbk("人，"));
  const std::string before = YearBefore(context.year);
  pen.Red(Gbk("原因是各省（区、市）、中央单位由于离休干部所在单位隶属关系发生变化，") + context.year +
          Gbk("年移交（由手工添加）人、接收（由手工添加）人，补录") + before + Gbk("年漏统人员（由手工添加）人，删减") +
          before + Gbk("年重复统计（由手工添加）人。"));
}

// Compares party members with the year before. The earlier figures come from stored data of that
// year, so its presence is checked first.
void NotePartyMembers(ReportPen& pen, const BigTableRow& l, const BigTableRow& t, const ReportContext& context) {
  const std::string before = YearBefore(context.year);
  int rows = 0;
  for (const char* table : {"data6", "data31"})
    rows += tools::CDataOperate::QueryInteger(context.connection, std::string("Select Count(*) From ") + table +
                                                                      YearCondition(before));
  // With no rows for the earlier year in either table, a red sentence with x.x in place of the
  // figures is written, and the comparison below is skipped.
  if (rows == 0) {
    pen.Red(Gbk("    离休干部党员比上年减少x.x万人，占离休干部减少数的xx.x%。退休干部党员比上年增加xx.x万人，其中，机关x.x万人，事业单位xx.x万人，企业x.x万人；退休干部党员增加数占退休干部增加数的xx.x%。"));
    return;
  }
  // The two differences run in opposite directions, so that each is positive when the numbers move
  // as the sentence says. They are the bases of the percentages: if 离休 cadres fall from 1000 to
  // 940 and their party members from 600 to 564, the share is 36 of 60.
  const int64_t decrease = l("合计_上年12月底离休干部总数") - l("合计_本年12月底实有离休干部数");
  const int64_t growth = t("总计_总数") - t("总计_上年末数");
  int64_t p = 0;
  // Last year's number of 离休 party members is spread over three tables and has to be added up.
  for (const char* table : {"表3", "表4", "表5"}) p += PreviousSummaryCell(context.connection, context.year, table, 0, 1);
  pen.RedRun(Gbk("    离休干部党员比上年减少") + FormatCount(p - l("合计_中共党员")) + Gbk("人，占离休干部减少数的") +
             Pct(p - l("合计_中共党员"), decrease) + Gbk("%。"));
  // The columns must pair with this year's fields: 0 with 总数, 1 with 合计, 11 with 事业 and 12 with
  // 企业. 合计 is printed as the 机关 figure, and 总数 is the overall one.
  const auto s = [&](int column) { return PreviousSummaryCell(context.connection, context.year, "表7", 2, column); };
  pen.Body(Gbk("退休干部党员比上年增加") + FormatCount(t("中共党员_总数") - s(0)) + Gbk("人，其中，机关") +
           FormatCount(t("中共党员_合计") - s(1)) + Gbk("人，事业单位") + FormatCount(t("中共党员_事业") - s(11)) +
           Gbk("人，企业") + FormatCount(t("中共党员_企业") - s(12)) + Gbk("人；退休干部党员增加数占退休干部增加数的") +
           Pct(t("中共党员_总数") - s(0), growth) + Gbk("%。"));
}

}  // namespace

// Writes the note from top to bottom; the pen works on the one selection, so the order of the
// calls is the order of the text. Both totals rows are read before anything is written: l supplies
// the 离休 figures, and also the party branches, and t the 退休 figures. The helpers get these rows
// passed in and do not read them again.
void WriteSummaryNote(WordSelection& selection, const ReportContext& context) {
  ReportPen pen(selection);
  const BigTableRow l = FirstRow(context.connection, TotalsRowSql(true, context.year));
  const BigTableRow t = FirstRow(context.connection, TotalsRowSql(false, context.year));
  // Last year less this year, as the text speaks of a decrease; growth below is this year less
  // last year.
  const int64_t decrease = l("合计_上年12月底离休干部总数") - l("合计_本年12月底实有离休干部数");
  const int64_t growth = t("总计_总数") - t("总计_上年末数");
  const std::string before = YearBefore(context.year);

  pen.Title(context.year + Gbk("年全国离退休干部统计\r\n汇总表情况说明"));
  pen.Blank(ReportPen::kCentred, "黑体");
  pen.Heading(Gbk("    一、离休干部情况"));
  pen.Body(Gbk("    截至") + context.year + Gbk("年底，全国离休干部总数为") + FormatCount(l("合计_本年12月底实有离休干部数")) +
           Gbk("人，比上年底减少") + FormatCount(decrease) + Gbk("人。"));
  pen.Heading(Gbk("    （一）年龄情况"));
  NoteAge(pen, l);
  pen.Heading(Gbk("    （二）未提高享受相应待遇情况"));
  NoteTreatments(pen, l);
  pen.Heading(Gbk("    （三）变化情况"));
  NoteChanges(pen, l, context);
  pen.Heading(Gbk("    二、退休干部情况"));
  // As in the party figures, 总计_总数 is the whole and 总计_合计 the 机关 part. The 机关 increase therefore
  // subtracts 机关合计_上年末数, not 总计_上年末数.
  pen.Body(Gbk("    全国退休干部共有") + FormatCount(t("总计_总数")) + Gbk("人（机关") + FormatCount(t("总计_合计")) +
           Gbk("人，事业单位") + FormatCount(t("总计_事业")) + Gbk("人，企业") + FormatCount(t("总计_企业")) + Gbk("人），比") +
           before + Gbk("年增加") + FormatCount(growth) + Gbk("人（机关") +
           FormatCount(t("总计_合计") - t("机关合计_上年末数")) + Gbk("人，事业单位") +
           FormatCount(t("总计_事业") - t("事业_上年末数")) + Gbk("人，企业") + FormatCount(t("总计_企业") - t("企业_上年末数")) +
           Gbk("人）。机关退休干部中正省部级") + FormatCount(t("总计_正省")) + Gbk("人，副省部级") +
           FormatCount(t("总计_副省")) + Gbk("人（事业单位、企业未分级别体现人数）。"));
  pen.Heading(Gbk("    三、离退休干部党员及党支部情况"));
  pen.Sub(Gbk("    （一）党员情况。"));
  pen.Body(Gbk("全国离退休干部党员共有") + FormatCount(l("合计_中共党员") + t("中共党员_总数")) + Gbk("人。其中，离休干部党员") +
           FormatCount(l("合计_中共党员")) + Gbk("人；退休干部党员") + FormatCount(t("中共党员_总数")) + Gbk("人。"));
  NotePartyMembers(pen, l, t, context);
  pen.Sub(Gbk("    （二）党支部情况。"));
  // The sentence is left open at the comma and goes on in the red text, which ends with a reason
  // to be added by hand.
  pen.BodyRun(Gbk("全国离退休干部党支部共有") + FormatCount(l("离退休干部党支部数")) + Gbk("个，"));
  const int64_t branchesBefore = PreviousSummaryCell(context.connection, context.year, "附表1", 0, 0);
  pen.Red(Gbk("比上年增加") + FormatCount(l("离退休干部党支部数") - branchesBefore) +
          Gbk("个。党支部数变化的主要原因有：（由手工添加）。"));
  pen.Blank(ReportPen::kLeft, "仿宋_GB2312");
  pen.Blank(ReportPen::kLeft, "仿宋_GB2312");
  pen.Body(context.today, ReportPen::kRight);
  // The status callback is optional, so it is tested before the call.
  if (context.status) context.status(Gbk("完成"));
}

}  // namespace tools::compare
