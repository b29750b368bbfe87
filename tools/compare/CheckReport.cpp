/*
 * Walks the three books sheet by sheet, works out B minus A from the two source books, stores it
 * in the difference book and collects the report lines in the same order. The RC calls work on the
 * difference book's current sheet, so RunCheckPass selects that sheet before it probes the data
 * area and hands over to a check. Sheets 1 and 6 compare different columns of the two years, the
 * others the same cell. WriteCheckReport joins the lines into one text, writes it and opens it.
 */
#include "tools/compare/CheckReport.h"

#include <cmath>
#include <ctime>
#include <optional>

#include "platform/errors/EConvertError.h"
#include "platform/files/WholeFile.h"
#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "tools/common/CDataOperate.h"
#include "tools/compare/SheetProbes.h"

namespace tools::compare {

namespace {

using platform::Gbk;

// The cut is made on the double before the text is formed: 2.9 gives "2", -0.5 gives "0", so a
// marked cell may stand in the report as 0.
std::string Whole(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

// The data area of the current sheet of B-A.
struct Area {
  int r0, c0, lastRow, lastColumn;
};

Area Probe(const F1Workbook& book) {
  // The first row and column must be known before the ends: the last row is sought with the first
  // column, the last column with the first row.
  const int r0 = FirstDataRow(book), c0 = FirstDataColumn(book);
  return {r0, c0, LastDataRow(book, c0), LastDataColumn(book, r0)};
}

// `index` runs from 0 to 3: row - 7 on sheet 1, the position in the row list on sheet 6.
std::string KindLabel(int index) {
  static const char* const labels[] = {"    总    计1：", "    机    关2：", "    事业单位3：", "    企    业4："};
  return Gbk(labels[index]);
}

// The count of party branches in a book's sentence on sheet 1; "0" when none.
std::string BranchCount(const F1Workbook& book) {
  // The sentence stands in row 11, column 1. Cutting the fixed words around the number leaves the
  // count alone; a part that is not found cuts nothing, and what remains is left for BranchNumber
  // to judge.
  std::string text = book.TextSRC(1, 11, 1);
  for (const char* part : {"补充资料：离（退）休干部党支部共 ", " 个。"}) {
    const std::string gbk = Gbk(part);
    if (const size_t at = text.find(gbk); at != std::string::npos) text.erase(at, gbk.size());
  }
  const std::string count(platform::TrimText(text));
  return count.empty() ? "0" : count;
}

int BranchNumber(const std::string& count) {
  const std::optional<int64_t> number = platform::TextToInt(count);
  // The exception leaves RunCheckPass before its lines are returned, so no report file is written,
  // though rows 7 to 10 of the difference sheet are filled by then.
  if (!number) platform::RaiseConvertError("'%s' is not a valid integer value", {count});
  return static_cast<int>(*number);
}

void CheckSheet1(F1Workbook& a, F1Workbook& b, F1Workbook& d, std::vector<std::string>& lines) {
  for (int row = 7; row <= 10; ++row) {
    // Year B's column 3 against year A's column 7: 120 and 118 give 2, written to column 3. A fall
    // is marked as well as a rise.
    const double diff = b.NumberSRC(1, row, 3) - a.NumberSRC(1, row, 7);
    d.SetNumberRC(row, 3, diff);
    lines.push_back(KindLabel(row - 7) + Whole(diff));
    if (diff != 0) MarkCell(d, row, 3);
  }
  const std::string countA = BranchCount(a), countB = BranchCount(b);
  // BranchCount also gives "0" for an empty cell, so a count that was never filled in brings this
  // note too.
  if (countB == "0") lines.push_back(Gbk("    离退休党支部数为0，请核实"));
  const int n = BranchNumber(countB) - BranchNumber(countA);
  d.SetSheet(1);
  const std::string sentence = Gbk("补充资料：两年离（退）休干部党支部数之差为 ") + std::to_string(n);
  d.SetTextRC(11, 1, sentence);
  lines.push_back("    " + sentence);
  // Only a fall is marked: 5 branches after 7 give -2, while a rise just appears in the sentence.
  if (n < 0) MarkCell(d, 11, 1);
}

void CheckSheet6(F1Workbook& a, F1Workbook& b, F1Workbook& d, const Area& area, std::vector<std::string>& lines) {
  for (int row = area.r0; row <= area.lastRow; ++row) {
    const double diff = b.NumberSRC(6, row, 5) - a.NumberSRC(6, row, 18);
    d.SetNumberRC(row, 5, diff);
    if (diff != 0) MarkCell(d, row, 5);
    const int labels[] = {7, 8, 15, 16};
    // Each row of the area gets its difference, but only these four give a report line. The
    // position picks the label: row 15 is i = 2 and takes the third one.
    for (int i = 0; i < 4; ++i)
      if (row == labels[i]) lines.push_back(KindLabel(i) + Whole(diff));
  }
}

// Decides marking and reporting together. On sheet 4 a rise of 3 in column 8 counts, the same rise
// in column 5 does not, and a zero difference counts on no sheet.
bool Reported(int sheet, int column, double diff) {
  switch (sheet) {
    case 2: return diff > 0;
    case 3:
    case 4:
    case 5: return diff > 0 && column != 5 && column != 6 && column != 7;
    case 7: return diff < 0;
    default: return false;
  }
}

std::string WithoutLineBreaks(std::string text) {
  std::erase(text, '\r');
  std::erase(text, '\n');
  return text;
}

// A column without a label gives nullptr, and CellLine then joins the sheet's own two titles
// instead.
const char* LevelColumnLabel(int column) {
  switch (column) {
    case 3: return "总数                         L1 ";
    case 4: return "中共党员                     L2 ";
    case 8: return "1927年7月底以前              L6 ";
    case 9: return "其中在京(1927年7月底以前)    L7 ";
    case 10: return "1927年8月1日至1937年7月6日   L8 ";
    case 11: return "其中在京(1927.8.1-1937.7.6)  L9 ";
    case 12: return "1937年7月7日至1942年12月底   L10";
    case 13: return "其中在京(1937.7.7-1942.12.31)L11";
    case 14: return "1943年1月1日至1945年9月2日   L12";
    case 15: return "其中在京(1943.1.1-1945.9.2)  L13";
    case 16: return "1945年9月3日至1949年9月底    L14";
    case 17: return "其中在京(1945.9.3-1949.9.30) L15";
    default: return nullptr;
  }
}

// The line of a marked cell of sheets 2, 3 to 5 and 7.
std::string CellLine(const F1Workbook& d, int sheet, const Area& area, int row, int column, double diff) {
  const std::string rowTitle1 = d.TextRC(row, area.c0 - 2), rowTitle2 = d.TextRC(row, area.c0 - 1);
  // Column titles are the two rows just above the data. Sheet 2 has a second block below row 20
  // with its own titles, so row 25 reads rows 19 and 20.
  const int titleRow = sheet == 2 && row > 20 ? 19 : area.r0 - 2;
  const std::string columnTitle1 = d.TextRC(titleRow, column), columnTitle2 = d.TextRC(titleRow + 1, column);
  std::string rowLabel, columnLabel;
  if (sheet == 2) {
    rowLabel = rowTitle1 + "H" + rowTitle2;
    columnLabel = columnTitle1 + "L" + columnTitle2;
  } else if (sheet == 7) {
    const char* fixedRows[] = {"总    计H1", "其中在京H2", "中共党员H3"};
    // Rows 6 to 8 take a fixed title by index, row 7 the one at index 1; later rows use the titles
    // read from the sheet.
    rowLabel = row >= 6 && row <= 8 ? Gbk(fixedRows[row - 6]) : rowTitle1 + "H" + rowTitle2;
    if (column == 4)
      columnLabel = Gbk("总     数L1 ");
    else if (column == 15)
      columnLabel = Gbk("事业单位L12 ");
    else if (column == 16)
      columnLabel = Gbk("企     业L13");
    else
      columnLabel = columnTitle1 + "L" + columnTitle2;
    columnLabel = WithoutLineBreaks(columnLabel);
  } else {
    rowLabel = CDataOperate::PadRight(rowTitle1, 26, ' ') + "H" + CDataOperate::PadRight(rowTitle2, 2, ' ');
    const char* fixed = LevelColumnLabel(column);
    columnLabel = CDataOperate::PadRight(fixed ? Gbk(fixed) : columnTitle1 + columnTitle2, 32, ' ');
  }
  return Gbk("    （") + rowLabel + Gbk("，") + columnLabel + Gbk("）：") + Whole(diff);
}

void CheckOtherSheet(F1Workbook& a, F1Workbook& b, F1Workbook& d, int sheet, const Area& area,
                     std::vector<std::string>& lines) {
  bool finding = false;
  if (sheet >= 3 && sheet <= 5) {
    // Read from year B's first data row: the total in the first data column, the two age groups
    // three and four columns further right. A total of 100 with 30 and 60 leaves 10, which gives a
    // line ahead of the cell lines and rules out the closing "normal" line even when no cell is
    // marked.
    const double total = b.NumberSRC(sheet, area.r0, area.c0), seventies = b.NumberSRC(sheet, area.r0, area.c0 + 3),
                 eighties = b.NumberSRC(sheet, area.r0, area.c0 + 4);
    const double younger = total - seventies - eighties;
    if (younger > 0) {
      lines.push_back(Gbk("    存在69岁及以下离休干部：") + Whole(younger) + " = " + Whole(total) + Gbk("（总数）") + "- " +
                      Whole(seventies) + Gbk("（70岁至79岁）") + "- " + Whole(eighties) + Gbk("（80岁及以上）"));
      finding = true;
    }
  }
  static const std::string kDash = Gbk("—");
  for (int row = area.r0; row <= area.lastRow; ++row) {
    // These rows separate the two blocks of sheet 2. Writing differences here would overwrite the
    // titles in rows 19 and 20 that CellLine reads for the lower block.
    if (sheet == 2 && row >= 12 && row <= 20) continue;
    for (int column = area.c0; column <= area.lastColumn; ++column) {
      const std::string text = d.TextRC(row, column);
      // The dash is looked for before anything is written, so such a cell of the difference book
      // keeps it and takes no part in the comparison.
      if (text == "-" || text == kDash) continue;
      const double diff = b.NumberSRC(sheet, row, column) - a.NumberSRC(sheet, row, column);
      // Written before the Reported test, so the book shows the differences that give no report
      // line as well.
      d.SetNumberRC(row, column, diff);
      if (!Reported(sheet, column, diff)) continue;
      MarkCell(d, row, column);
      lines.push_back(CellLine(d, sheet, area, row, column, diff));
      finding = true;
    }
  }
  if (!finding) lines.push_back(Gbk("    正常。"));
}

}  // namespace

std::vector<std::string> RunCheckPass(F1Workbook& a, F1Workbook& b, F1Workbook& d, const ReportSubject& subject) {
  std::vector<std::string> lines = {
      subject.yearB + Gbk("年度全国离退休干部统计表审核结果报告单"),
      Gbk("单位：") + subject.unitNameB + Gbk("，序号：") + subject.unitNumberB + Gbk("，比对时间：") + subject.when};
  for (int sheet = 1; sheet <= d.NumSheets(); ++sheet) {
    // The pass ends at the first sheet that year A or year B lacks; the difference book's later
    // sheets stay as they were.
    if (a.NumSheets() < sheet || b.NumSheets() < sheet) break;
    d.SetSheet(sheet);
    const Area area = Probe(d);
    lines.push_back(std::string());
    lines.push_back(d.SheetName(sheet) + Gbk(" 对比结果："));
    if (sheet == 1)
      CheckSheet1(a, b, d, lines);
    else if (sheet == 6)
      CheckSheet6(a, b, d, area, lines);
    else
      CheckOtherSheet(a, b, d, sheet, area, lines);
  }
  return lines;
}

std::string ReportFileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

bool WriteCheckReport(F1Workbook& a, F1Workbook& b, F1Workbook& difference, const ReportSubject& subject,
                      const std::string& exeDir) {
  const std::vector<std::string> lines = RunCheckPass(a, b, difference, subject);
  const std::string path = exeDir + Gbk("比对结果.txt");
  if (!platform::ReplaceWholeFile(path, ReportFileBytes(lines))) return false;
  platform::OpenDocument(path);
  return true;
}

std::string ReportTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The format gives 19 characters and the closing zero, which fit.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace tools::compare
