/*
 * Builds a seven-sheet workbook of empty statistics forms, with titles, headings, row captions and
 * numbers, and framed blank cells for the data. ComparisonTemplateWorkbook creates the named
 * sheets and hands each to a function that draws it through a SheetDesign, which turns the printed
 * form's 1-based rows and columns into the 0-based cells of the sheet. The side passed in changes
 * nothing but the heading colour, so the layout is the same for each side. Within a sheet the
 * order matters in one place: data cells are framed first and dashes are put into them afterwards.
 */
#include "tools/cover_register/ComparisonTemplates.h"

#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "tools/cover_register/DesignCells.h"

namespace tools::cover_register {

namespace {

using platform::CellFormat;
using platform::CellRange;
using platform::Gbk;
using platform::HorizontalAlign;
using platform::Sheet;
using platform::VerticalAlign;

// The 31 provinces in the order of their codes (11 北京 to 65 新疆).
const char* const kProvinces[] = {"北京", "天津", "河北", "山西", "内蒙古", "辽宁", "吉林", "黑龙江",
                                  "上海", "江苏", "浙江", "安徽", "福建", "江西", "山东", "河南",
                                  "湖北", "湖南", "广东", "广西", "海南", "重庆", "四川", "贵州",
                                  "云南", "西藏", "陕西", "甘肃", "青海", "宁夏", "新疆"};
// These ten captions follow 总计 on the level sheets and fill rows 10 to 19. LevelSheet frames its
// data with fixed row numbers, so a change in their number needs a change there too.
const char* const kLevels[] = {"享受正省(部)级以上待遇", "享受正省(部)级单项待遇", "享受副省(部)级待遇",
                               "享受副省(部)级单项待遇", "享受正地(厅、司、局)级待遇", "享受副地(厅、司、局)级待遇",
                               "享受正县(处)级待遇", "享受副县(处)级待遇", "享受正、副乡(科)级待遇", "享受其他待遇"};
// Both sheets on retired staff use these as six consecutive rows, with the loop bounds and the row
// numbers after them written out, so an added entry would not appear by itself.
const char* const kAdministrativeLevels[] = {"中央一级", "中央设在各地", "省(市、区)", "市(地、州、盟)",
                                             "县(市、区、旗)", "乡(镇)"};
// Nine column captions, placed in columns 7 to 15 of the yearly change sheet and in columns 6 to
// 14 of the basic sheet; the loops there count to nine themselves.
const char* const kRanks[] = {"正省部级", "副省部级", "正厅局级", "副厅局级", "正县处级",
                              "副县处级", "正乡科级", "副乡科级", "科员、办事员及其他"};

// The heading colour of each side (0xRRGGBB).
int HeadingFill(ComparisonSide side) {
  switch (side) {
    case ComparisonSide::A: return 0xDDEBF7;
    case ComparisonSide::B: return 0xE2EFDA;
    case ComparisonSide::Difference: return 0xFFF2CC;
  }
  // Reached only by a value outside the three enumerators; the switch has no default.
  return platform::kAutomaticColour;
}

// Writes one sheet in the spreadsheet's 1-based rows and columns.
class SheetDesign {
 public:
  // Keeps a reference to the sheet, so the sheet must stay in place for as long as the design is
  // used.
  SheetDesign(Sheet& sheet, ComparisonSide side) : sheet_(sheet), side_(side) {}

  // Merges the title over row 1 up to lastColumn, which should be the last data column so that the
  // title is centred over the whole form. It also sets the height of row 2, so headings start at
  // row 3 at the earliest.
  void Title(const char* text, int lastColumn) {
    CellFormat format = DesignLook(kBodyFont, 16, true, HorizontalAlign::Center);
    Put(1, 1, 1, lastColumn, text, format);
    sheet_.rowHeights[0] = 28;
    sheet_.rowHeights[1] = 8;  // a narrow gap under the title
  }
  void Note(int row, int lastColumn, const char* text) {
    CellFormat format = DesignLook(kBodyFont, 10, false, HorizontalAlign::Left);
    Put(row, 1, row, lastColumn, text, format);
  }
  // A heading cell (a range when it spans more).
  void Head(int row, int column, const char* text, int lastRow = 0, int lastColumn = 0) {
    CellFormat format = DesignLook(kBodyFont, 9, true, HorizontalAlign::Center, true);
    format.wrap = true;
    format.fill = HeadingFill(side_);
    // A lastRow or lastColumn of 0 means the cell's own row or column. Head(4, 1, text, 5, 1)
    // merges rows 4 and 5 of column 1, while Head(5, 6, text) stays a single cell.
    Put(row, column, lastRow ? lastRow : row, lastColumn ? lastColumn : column, text, format);
  }
  // A row's caption or number at the left.
  void Stub(int row, int column, const std::string& text, int lastColumn = 0) {
    CellFormat format = DesignLook(kBodyFont, 9, false, HorizontalAlign::Left, true);
    PutText(row, column, row, lastColumn ? lastColumn : column, text, format);
  }
  void Number(int row, int column, int value) {
    CellFormat format = DesignLook(kBodyFont, 9, false, HorizontalAlign::Center, true);
    PutText(row, column, row, column, std::to_string(value), format);
  }
  // The empty data cells of rows and columns, framed.
  void Data(int firstRow, int lastRow, int firstColumn, int lastColumn) {
    // Each cell's whole format is replaced but its text is left alone. Calling this after Dash
    // would therefore keep the dash and lose its centring.
    CellFormat format = DesignLook(kBodyFont, 9, false, HorizontalAlign::Right, true);
    for (int row = firstRow; row <= lastRow; ++row)
      for (int column = firstColumn; column <= lastColumn; ++column) sheet_.Cell(row - 1, column - 1).format = format;
  }
  // Changes the text and the horizontal alignment only, so the font and frame come from an earlier
  // Data call on the same cell.
  void Dash(int row, int column) {
    SheetCell(row, column).text = Gbk("—");
    SheetCell(row, column).format.horizontal = HorizontalAlign::Center;
  }
  void Width(int column, double width) { sheet_.columns[column - 1].width = width; }
  void Height(int row, double points) { sheet_.rowHeights[row - 1] = points; }

 private:
  platform::SheetCell& SheetCell(int row, int column) { return sheet_.Cell(row - 1, column - 1); }
  // Takes a UTF-8 literal and converts it. PutText expects text that is GBK already, which is why
  // callers of Stub wrap their captions in Gbk while callers of Head, Title and Note pass plain
  // literals.
  void Put(int row, int column, int lastRow, int lastColumn, const char* text, const CellFormat& format) {
    PutText(row, column, lastRow, lastColumn, Gbk(text), format);
  }
  void PutText(int row, int column, int lastRow, int lastColumn, const std::string& text, const CellFormat& format) {
    // Both corners of the range are inclusive, so each of the four numbers is simply lowered by
    // one: row 4, column 1 to row 5, column 1 becomes {3, 0, 4, 0}.
    DesignPutText(sheet_, {row - 1, column - 1, lastRow - 1, lastColumn - 1}, text, format);
  }

  Sheet& sheet_;
  ComparisonSide side_;
};

// Row stubs: caption in `captionColumn` (up to `lastCaptionColumn`), number in the next.
void Stubs(SheetDesign& design, int firstRow, int captionColumn, int lastCaptionColumn,
           const std::vector<std::string>& captions) {
  // Numbers start at 1 for each call. With firstRow 7 and the four unit kinds, 总计 stands in row 7
  // with number 1 and 企业 in row 10 with number 4.
  for (size_t i = 0; i < captions.size(); ++i) {
    const int row = firstRow + static_cast<int>(i);
    design.Stub(row, captionColumn, captions[i], lastCaptionColumn);
    design.Number(row, lastCaptionColumn + 1, static_cast<int>(i) + 1);
  }
}

// The row of column numbers: "甲", "乙" (and more letters) then the numbers.
void NumberRow(SheetDesign& design, int row, int firstDataColumn, const std::vector<const char*>& numbers) {
  // One letter goes to each column left of the data, so firstDataColumn may be 5 at most: 3 gives
  // 甲 and 乙, 5 uses all four letters.
  const char* const letters[] = {"甲", "乙", "丙", "丁"};
  for (int column = 1; column < firstDataColumn; ++column) design.Head(row, column, letters[column - 1]);
  for (size_t i = 0; i < numbers.size(); ++i) design.Head(row, firstDataColumn + static_cast<int>(i), numbers[i]);
}

std::vector<std::string> Texts(std::initializer_list<const char*> utf8) {
  std::vector<std::string> texts;
  for (const char* text : utf8) texts.push_back(Gbk(text));
  return texts;
}

const std::vector<std::string> kUnitKinds = Texts({"总计", "机关", "事业单位", "企业"});

void ChangeSheet(Sheet& sheet, ComparisonSide side) {
  SheetDesign design(sheet, side);
  design.Title("离休干部两年数字变化情况统计表", 8);
  design.Head(4, 1, "项目", 5, 1);
  design.Head(4, 2, "编号", 5, 2);
  const char* const heads[] = {"上年12月底离休干部总数", "本年度内办理离休手续干部数", "本年度内去世离休干部数",
                               "本年12月底应有离休干部数", "本年12月底实有离休干部数", "实有数与应有数之差"};
  for (int i = 0; i < 6; ++i) design.Head(4, 3 + i, heads[i], 5);
  // The formulas are heading texts that tell the reader how the columns relate; nothing is
  // calculated from them here.
  NumberRow(design, 6, 3, {"1", "2", "3", "4=1+2-3", "5", "6=5-4"});
  Stubs(design, 7, 1, 1, kUnitKinds);
  design.Data(7, 10, 3, 8);
  design.Note(11, 8, "补充资料：离（退）休干部党支部共      个。");
  design.Note(12, 8, "注: 实有数与应有数之差的原因是：");
  design.Width(1, 12);
  design.Width(2, 6);
  for (int column = 3; column <= 8; ++column) design.Width(column, 14);
  design.Height(3, 8);
  design.Height(4, 24);
  design.Height(5, 24);
}

// One block of the distribution by province: headings from `top`, the provinces from
// `first` in row top + 2, the numbers in row top + 3.
void ProvinceBlock(SheetDesign& design, int top, int firstNumber, int firstProvince, int provinces, bool lead) {
  // The headings take rows top to top + 2 and the column numbers row top + 3, so the caller's
  // first data row is top + 4.
  design.Head(top, 1, "项目", top + 2, 1);
  design.Head(top, 2, "编号", top + 2, 2);
  int column = 3;
  // Both forms of the block fill columns 3 to 19. The leading one has three total columns and 14
  // provinces, the continuation has 17 provinces and no totals; a different split would no longer
  // match the 17 column numbers below.
  if (lead) {
    // Each data column's caption stands in the row of the provinces, the upper title
    // line of the check's labels.
    design.Head(top, 3, "", top + 1, 3);
    design.Head(top + 2, 3, "总数");
    design.Head(top, 4, "", top + 1, 4);
    design.Head(top + 2, 4, "中央一级");
    design.Head(top, 5, "分布在各地", top, 19);
    design.Head(top + 1, 5, "");
    design.Head(top + 2, 5, "小计");
    design.Head(top + 1, 6, "其中", top + 1, 19);
    column = 6;
  } else {
    design.Head(top, 3, "分布在各地（续）", top + 1, 19);
  }
  for (int i = 0; i < provinces; ++i) design.Head(top + 2, column + i, kProvinces[firstProvince + i]);
  std::vector<std::string> numbers;
  for (int i = 0; i < 17; ++i) numbers.push_back(std::to_string(firstNumber + i));
  // The pointers are taken once the vector of strings is complete, because a later push_back could
  // move the strings and leave the pointers dangling.
  std::vector<const char*> pointers;
  for (const std::string& number : numbers) pointers.push_back(number.c_str());
  NumberRow(design, top + 3, 3, pointers);
}

void ProvinceSheet(Sheet& sheet, ComparisonSide side) {
  SheetDesign design(sheet, side);
  design.Title("中央单位离休干部分地区情况统计表", 19);
  design.Height(3, 8);
  // Headings in rows 4 to 6, numbers 1 to 17 in row 7, data from row 8. The provinces are entries
  // 0 to 13, 北京 to 江西.
  ProvinceBlock(design, 4, 1, 0, 14, true);
  Stubs(design, 8, 1, 1, kUnitKinds);
  design.Data(8, 11, 3, 19);
  // Continues with entries 14 to 30, 山东 to 新疆, under the numbers 18 to 34. The headings take rows
  // 17 to 19 and the numbers row 20, so the captions start again at row 21.
  ProvinceBlock(design, 17, 18, 14, 17, false);
  design.Stub(14, 1, Gbk("中央单位离休干部分地区情况统计表（续）"), 19);
  Stubs(design, 21, 1, 1, kUnitKinds);
  design.Data(21, 24, 3, 19);
  design.Width(1, 10);
  design.Width(2, 5);
  for (int column = 3; column <= 19; ++column) design.Width(column, 7);
}

// Draws the form shared by three sheets that differ in their title alone; a change here changes
// all three.
void LevelSheet(Sheet& sheet, ComparisonSide side, const char* title) {
  SheetDesign design(sheet, side);
  design.Title(title, 17);
  design.Height(3, 8);
  design.Head(4, 1, "项目", 7, 1);
  design.Head(4, 2, "编号", 7, 2);
  design.Head(4, 3, "总数", 6, 3);
  design.Head(4, 4, "中共党员", 6, 4);
  design.Head(4, 5, "生活不能自理", 6, 5);
  design.Head(4, 6, "年龄", 5, 7);
  design.Head(6, 6, "70岁至79岁");
  design.Head(6, 7, "80岁及以上");
  design.Head(4, 8, "参加革命工作时间", 4, 17);
  const char* const periods[] = {"1927年7月底以前", "1927年8月1日至1937年7月6日", "1937年7月7日至1942年12月底",
                                 "1943年1月1日至1945年9月2日", "1945年9月3日至1949年9月底"};
  // Each period covers two columns, a count and the part of it in the capital: i = 0 gives columns
  // 8 and 9, i = 4 gives 16 and 17, the last data column.
  for (int i = 0; i < 5; ++i) {
    design.Head(5, 8 + 2 * i, periods[i], 5, 9 + 2 * i);
    design.Head(6, 8 + 2 * i, "计");
    design.Head(6, 9 + 2 * i, "其中在京");
  }
  // Row 7: each data column's own caption, the lower title line of the check's labels.
  const char* const captions[] = {"总数", "中共党员", "生活不能自理", "70岁至79岁", "80岁及以上"};
  for (int i = 0; i < 5; ++i) design.Head(7, 3 + i, captions[i]);
  for (int i = 0; i < 5; ++i) {
    design.Head(7, 8 + 2 * i, "人数");
    design.Head(7, 9 + 2 * i, "在京");
  }
  NumberRow(design, 8, 3, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"});
  std::vector<std::string> stubs = Texts({"总计"});
  for (const char* level : kLevels) stubs.push_back(Gbk(level));
  // 总计 and the ten levels make eleven captions, rows 9 to 19, the same rows that Data frames next.
  Stubs(design, 9, 1, 1, stubs);
  design.Data(9, 19, 3, 17);
  design.Width(1, 26);
  design.Width(2, 5);
  for (int column = 3; column <= 17; ++column) design.Width(column, 9);
  design.Height(5, 36);
}

void RetiredChangeSheet(Sheet& sheet, ComparisonSide side) {
  SheetDesign design(sheet, side);
  design.Title("退休干部两年数字变化情况统计表", 19);
  design.Height(3, 8);
  design.Head(4, 1, "项目", 5, 3);
  design.Head(4, 4, "编号", 5, 4);
  design.Head(4, 5, "上年末总数", 5, 5);
  design.Head(4, 6, "本年度内办理退休手续干部数", 4, 15);
  design.Head(5, 6, "合计");
  for (int i = 0; i < 9; ++i) design.Head(5, 7 + i, kRanks[i]);
  design.Head(4, 16, "本年度内去世退休干部数", 5, 16);
  design.Head(4, 17, "本年12月底应有退休干部数", 5, 17);
  design.Head(4, 18, "本年12月底实有退休干部数", 5, 18);
  design.Head(4, 19, "实有数与应有数之差", 5, 19);
  NumberRow(design, 6, 5,
            {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13=1+2-12", "14", "15=14-13"});
  // The rows are placed one by one because the captions span different columns: 总计 covers columns
  // 1 to 3, while 机关 keeps column 1 and its subdivisions take columns 2 and 3.
  design.Stub(7, 1, Gbk("总计"), 3);
  design.Number(7, 4, 1);
  design.Stub(8, 1, Gbk("机关"), 1);
  design.Stub(8, 2, Gbk("合计"), 3);
  design.Number(8, 4, 2);
  for (int i = 0; i < 6; ++i) {
    design.Stub(9 + i, 2, Gbk(kAdministrativeLevels[i]), 3);
    // Row 9 gets number 3 and row 14 number 8, continuing after 总计 with 1 and 机关 合计 with 2; 事业单位
    // follows with 9.
    design.Number(9 + i, 4, 3 + i);
  }
  design.Stub(15, 1, Gbk("事业单位"), 3);
  design.Number(15, 4, 9);
  design.Stub(16, 1, Gbk("企业"), 3);
  design.Number(16, 4, 10);
  design.Data(7, 16, 5, 19);
  // The nine rank columns take values only in the 机关 rows, 8 to 14, so the other three rows show
  // dashes there. This has to follow Data, which would set the alignment back to the right.
  for (int row : {7, 15, 16})
    for (int column = 7; column <= 15; ++column) design.Dash(row, column);
  design.Width(1, 6);
  design.Width(2, 14);
  design.Width(3, 2);
  design.Width(4, 5);
  for (int column = 5; column <= 19; ++column) design.Width(column, 8);
  design.Height(4, 30);
  design.Height(5, 42);
}

void RetiredSheet(Sheet& sheet, ComparisonSide side) {
  SheetDesign design(sheet, side);
  design.Title("退休干部基本情况统计表", 16);
  design.Head(3, 1, "项目", 4, 2);
  design.Head(3, 3, "编号", 4, 3);
  design.Head(3, 4, "总数", 3, 4);
  design.Head(3, 5, "机关", 3, 14);
  design.Head(3, 15, "事业单位", 3, 15);
  design.Head(3, 16, "企业", 3, 16);
  design.Head(4, 4, "总数");
  design.Head(4, 5, "合计");
  for (int i = 0; i < 9; ++i) design.Head(4, 6 + i, kRanks[i]);
  design.Head(4, 15, "事业单位");
  design.Head(4, 16, "企业");
  NumberRow(design, 5, 4, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"});
  for (const auto& [row, caption] : std::vector<std::pair<int, const char*>>{
           {6, "总计"}, {7, "其中：在京"}, {8, "中共党员"}}) {
    design.Stub(row, 1, Gbk(caption), 2);
    // The number follows from the row: 6, 7 and 8 give 1, 2 and 3, and the loop below goes on with
    // 4 to 9 in rows 9 to 14.
    design.Number(row, 3, row - 5);
  }
  design.Stub(9, 1, Gbk("机关"), 1);
  for (int i = 0; i < 6; ++i) {
    design.Stub(9 + i, 2, Gbk(kAdministrativeLevels[i]));
    design.Number(9 + i, 3, 4 + i);
  }
  design.Data(6, 14, 4, 16);
  // These rows split up 机关 alone, so the overall total and the columns for 事业单位 and 企业 take no
  // value in them.
  for (int row = 9; row <= 14; ++row)
    for (int column : {4, 15, 16}) design.Dash(row, column);
  design.Width(1, 6);
  design.Width(2, 14);
  design.Width(3, 5);
  for (int column = 4; column <= 16; ++column) design.Width(column, 9);
  design.Height(4, 42);
}

}  // namespace

platform::Workbook ComparisonTemplateWorkbook(ComparisonSide side) {
  platform::Workbook book;
  // The order of the names must match the indexes used below, since each drawing function gets its
  // sheet by position and not by name.
  const char* const names[] = {"第1表(离休变化表)", "第2表(分地区表，地方不填)", "第3表(机关)", "第4表(事业)",
                               "第5表(企业)", "第6表(退休变化表)", "第7表(退休)"};
  for (const char* name : names) {
    book.sheets.emplace_back();
    book.sheets.back().name = Gbk(name);
  }
  ChangeSheet(book.sheets[0], side);
  ProvinceSheet(book.sheets[1], side);
  LevelSheet(book.sheets[2], side, "机关离休干部基本情况统计表");
  LevelSheet(book.sheets[3], side, "事业单位离休干部基本情况统计表");
  LevelSheet(book.sheets[4], side, "企业离休干部基本情况统计表");
  RetiredChangeSheet(book.sheets[5], side);
  RetiredSheet(book.sheets[6], side);
  return book;
}

}  // namespace tools::cover_register
