/*
 * Builds a two-sheet workbook in memory that holds headings and no data. BigTableWorkbook takes
 * one sheet each from LxSheet and TxSheet; both start from the frame DesignedSheet lays and then
 * place their counter groups side by side through PutGroups. The groups' start columns are written
 * out by hand, so each must equal the start before it plus that group's number of counters.
 * PutHeading counts rows and columns from 1, while Merge, columns and rowHeights count from 0.
 */
#include "tools/compare/BigTableWorkbook.h"

#include <string>
#include <vector>

#include "platform/text/Gbk.h"

namespace tools::compare {

namespace {

using platform::Gbk;

struct CaptionGroup {
  int column;  // the first column, from 1
  const char* caption;
};

platform::CellFormat HeadingFormat() {
  platform::CellFormat format;
  format.borders = {1, 1, 1, 1};
  format.horizontal = platform::HorizontalAlign::Center;
  format.vertical = platform::VerticalAlign::Center;
  format.wrap = true;
  format.font.bold = true;
  return format;
}

// Replaces both text and format of the cell; the text must already be GBK, as nothing is converted
// here.
void PutHeading(platform::Sheet& sheet, int row, int column, const std::string& gbk) {
  platform::SheetCell& cell = sheet.Cell(row - 1, column - 1);
  cell.text = gbk;
  cell.format = HeadingFormat();
}

// Row 2 holds each group's caption over its counters, row 3 the counters' captions,
// `counters` of them per group.
void PutGroups(platform::Sheet& sheet, const std::vector<CaptionGroup>& groups, int counters,
               const std::vector<const char*>& captions) {
  // `captions` is indexed without a check, so it needs at least `counters` entries.
  for (const CaptionGroup& group : groups) {
    PutHeading(sheet, 2, group.column, Gbk(group.caption));
    for (int k = 0; k < counters; ++k) {
      PutHeading(sheet, 3, group.column + k, Gbk(captions[static_cast<size_t>(k)]));
      // The group's other cells in row 2 get an empty text so that they carry the heading format
      // too, although the merge covers them.
      if (k > 0) PutHeading(sheet, 2, group.column + k, "");
    }
    // In places from 0: a group at column 18 with 15 counters merges 17 to 31, which is columns 18
    // to 32 from 1, so the next group starts at 33.
    sheet.Merge({1, group.column - 1, 1, group.column + counters - 2});
  }
}

platform::Sheet DesignedSheet(const char* name, int lastColumn) {
  platform::Sheet sheet;
  sheet.name = Gbk(name);
  platform::SheetCell& year = sheet.Cell(0, 0);
  year.text = Gbk("统计年度：");
  year.format.font.bold = true;
  sheet.Merge({0, 0, 0, 3});
  PutHeading(sheet, 2, 1, Gbk("序号"));
  PutHeading(sheet, 2, 2, Gbk("项目"));
  PutHeading(sheet, 3, 1, "");
  PutHeading(sheet, 3, 2, "");
  // Neither caption has a second level, so each spans rows 2 and 3.
  sheet.Merge({1, 0, 2, 0});
  sheet.Merge({1, 1, 2, 1});
  sheet.columns[0].width = 6;
  sheet.columns[1].width = 24;
  // `lastColumn` counts from 1 and is itself given a width: 193 covers the places 2 to 192.
  for (int column = 2; column < lastColumn; ++column) sheet.columns[column].width = 10;
  sheet.rowHeights[2] = 54;
  return sheet;
}

platform::Sheet LxSheet() {
  platform::Sheet sheet = DesignedSheet("离休大数表", 193);
  const std::vector<CaptionGroup> treatments = {
      {3, "合计"}, {18, "享受正省(部)级以上待遇"}, {33, "享受正省(部)级单项待遇"}, {48, "享受副省(部)级待遇"},
      {63, "享受副省(部)级单项待遇"}, {78, "享受正地(厅、司、局) 级待遇"}, {93, "享受副地(厅、司、局) 级待遇"},
      {108, "享受正县(处)级待遇"}, {123, "享受副县(处)级待遇"}, {138, "享受正、副乡(科)级待遇"}, {153, "享受其他待遇"}};
  PutGroups(sheet, treatments, 15,
            {"总数", "中共党员", "生活不能自理", "70岁至79  岁", "80岁及以上", "1927年7月底以 前", "在京",
             "1927年8月1日  至1937年7月6日", "在京", "1937年7月7日  至1942年12月底", "在京",
             "1943年1月1日  至1945年9月2日", "在京", "1945年9月3日至1949年  9月底", "在京"});
  // The eleven groups above end at column 167 (3 + 11 × 15 = 168). These four take 168 to 191 and
  // leave 192 for the branches; column 168 shows table position 170, where AddLxTexts starts 表1.
  PutGroups(sheet, {{168, "合计"}, {174, "机    关"}, {180, "事业单位"}, {186, "企    业"}}, 6,
            {"上年12月底离休干部总数", "本年度内办理离休手续干部数", "本年度内去世离休干部数", "本年12月底应有离休干部数",
             "本年12月底实有离休干部数", "实有数与应有数之差"});
  PutHeading(sheet, 2, 192, Gbk("离退休干部党支部数"));
  PutHeading(sheet, 3, 192, "");
  sheet.Merge({1, 191, 2, 191});
  return sheet;
}

platform::Sheet TxSheet() {
  platform::Sheet sheet = DesignedSheet("退休大数表", 160);
  const std::vector<const char*> ranks = {"合计",     "正省部级", "副省部级", "正厅局级", "副厅局级",
                                          "正县处级", "副县处级", "正乡科级", "副乡科级", "科员、办事员及其他",
                                          "事业单位", "企业"};
  const std::vector<CaptionGroup> groups = {{3, "总      计"},  {16, "其中：在京"},     {29, "中共党员"},
                                     {42, "中央一级"},   {55, "中央设在各地"},   {68, "省(市、区)"},
                                     {81, "市(地、州、盟)"}, {94, "县(市、区、旗)"}, {107, "乡(镇)"}};
  // Each group has 1 + 12 = 13 captions, and 3 + 9 × 13 = 120 is where the next block begins.
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<const char*> captions = {g == 0 ? "总  数" : "总    数"};
    captions.insert(captions.end(), ranks.begin(), ranks.end());
    PutGroups(sheet, {groups[g]}, 13, captions);
  }
  // Ten groups of 4 take columns 120 to 159, one group for each table row that rule B reads from
  // position 122 on.
  PutGroups(sheet,
            {{120, "总计"}, {124, "机关_合计"}, {128, "机关_中央一级"}, {132, "机关_中央设在各地"}, {136, "机关_省市区"},
             {140, "机关_市地州盟"}, {144, "机关_县区旗"}, {148, "机关_乡镇"}, {152, "事业"}, {156, "企业"}},
            4, {"上年末数", "本年度办理退休", "本年度逝世", "实应数之差"});
  return sheet;
}

}  // namespace

platform::Workbook BigTableWorkbook() {
  platform::Workbook book;
  book.sheets.push_back(LxSheet());
  book.sheets.push_back(TxSheet());
  return book;
}

}  // namespace tools::compare
