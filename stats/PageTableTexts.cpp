/*
 * Builds the text parts of a printed table (heads, row stubs, body, date and title number) as
 * CRLF-separated GBK lines, measured in bytes. Splitting the heads also derives the horizontal
 * rules from the last line of the right head, and the body layout puts those rules between its
 * rows, so bars and crossings line up only while head and column widths agree. Stubs and body
 * alternate text lines and rules, which lets the page renderer cut both by the same line numbers.
 */
#include "stats/PageTableTexts.h"

#include <algorithm>

#include "platform/settings/SettingsFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/CellText.h"
#include "stats/DatawhLayout.h"
#include "stats/DatawhLoad.h"
#include "stats/DatawhText.h"
#include "stats/PageText.h"

namespace stats {
namespace {

using platform::Gbk;

std::string LastLineOf(const std::string& text) { return SplitCrLfLines(text).back(); }

std::string WithoutLastLine(const std::string& text) {
  std::vector<std::string> lines = SplitCrLfLines(text);
  lines.pop_back();
  return JoinCrLfLines(lines);
}

// Compares bytes; the size test comes first because the subtraction would wrap for a shorter line.
bool EndsWith(const std::string& line, const std::string& what) {
  return line.size() >= what.size() && line.compare(line.size() - what.size(), what.size(), what) == 0;
}

// The rules under a head made from its last text line.
void MakeRules(TableHeads& heads, const std::string& lastLine) {
  // All three rules come from the same line, so their crossings and bars fall at the same byte
  // positions.
  heads.separator = line_sc(lastLine, DrawnLineKind::Cross);
  heads.bottom = line_sc(lastLine, DrawnLineKind::Bottom);
  heads.blank = line_sc(lastLine, DrawnLineKind::Bars);
}

std::string WithRule(const std::string& head) {
  return head + "\r\n" + line_sc(LastLineOf(head), DrawnLineKind::Cross);
}

}  // namespace

TableHeads SplitHeads(const std::string& heads, size_t stubWidth) {
  TableHeads split;
  split.left = WithRule(catline1(heads, stubWidth));
  // A last line shorter than the top one is widened two blanks at a time before the rules are
  // drawn from it, otherwise they would end short of the table's right edge.
  std::vector<std::string> right = SplitCrLfLines(catline2(heads, stubWidth));
  while (right.back().size() < right.front().size()) right.back() += "  ";
  MakeRules(split, right.back());
  split.right = JoinCrLfLines(right) + "\r\n" + split.separator;
  return split;
}

// A head made as tall as `lines` text lines: blank lines, its bars kept, go under its
// top rule.
std::string HeadOfLines(const std::string& head, size_t lines) {
  std::vector<std::string> text = SplitCrLfLines(head);
  if (text.size() >= lines) return head;
  // The second line is the pattern because the first is the top rule. A head of 3 lines raised to
  // 5 gets two such lines at index 1.
  const std::string blank = line_sc(text.size() > 1 ? text[1] : text[0], DrawnLineKind::Bars);
  text.insert(text.begin() + 1, lines - text.size(), blank);
  return JoinCrLfLines(text);
}

TableHeads QueryPrintHeads(const std::string& leftHead, const std::string& rightHead) {
  std::string left = WithoutLastLine(leftHead), right = WithoutLastLine(rightHead);
  // Both heads lose their last line before they are measured, then grow to the taller one, so that
  // they can be joined line by line.
  const size_t lines = std::max(SplitCrLfLines(left).size(), SplitCrLfLines(right).size());
  left = HeadOfLines(left, lines);
  right = HeadOfLines(right, lines);
  TableHeads split;
  split.left = WithRule(left);
  MakeRules(split, LastLineOf(right));
  split.right = right + "\r\n" + split.separator;
  return split;
}

// Pixels to text bytes: 12 are taken off, then 6 make one byte, so 72 gives 10 and anything below
// 18 gives 0. The width is first reduced to 16 unsigned bits, so a negative one becomes large.
int CellBytes(int pixelWidth) {
  const int width = static_cast<int>(static_cast<uint16_t>(pixelWidth));
  return width < 12 ? 0 : (width - 12) / 6;
}

// The extra 2 bytes are the bar after the cell, so even a column of zero width takes 2.
int ColumnBytes(int pixelWidth) { return CellBytes(pixelWidth) + 2; }

std::string StubsOrRowNumbers(const std::string& stubs, int rows) {
  if (HasStubRows(stubs) || rows < 1) return stubs;
  std::vector<std::string> lines = SplitCrLfLines(NumberedStubs(rows, DatawhLayout::kRowNumberDigits));
  lines.erase(lines.begin());  // the corner: the head's rule closes the numbers at the top
  const std::string rule = line_sc(lines.front(), DrawnLineKind::Cross);
  // With the corner gone, numbers stand at even indexes and rules at odd ones. This must run
  // before the insertion below, which shifts them by one.
  for (size_t i = 1; i < lines.size(); i += 2) lines[i] = rule;
  lines.insert(lines.begin(), rule);
  lines.push_back(line_sc(lines.back(), DrawnLineKind::Bottom));
  return JoinCrLfLines(lines);
}

std::vector<bool> BlankAfterRows(const std::string& stubText) {
  static const std::string rightTee = Gbk("┤");
  const std::vector<std::string> lines = SplitCrLfLines(stubText);
  std::vector<bool> blank;
  for (size_t i = 1; i < lines.size(); i += 2) blank.push_back(EndsWith(lines[i], rightTee));
  return blank;
}

// Gives a byte offset, or npos with fewer than two bars. With bars at bytes 2 and 6 the result is
// 2.
size_t SecondBarFromRight(const std::string& line) {
  static const std::string bar = Gbk("│");
  size_t last = std::string::npos, beforeLast = std::string::npos;
  for (size_t at = platform::GbkFind(line, bar); at != std::string::npos; at = platform::GbkFind(line, bar, at + bar.size())) {
    beforeLast = last;
    last = at;
  }
  return beforeLast;
}

std::string AnalysisStubs(const std::string& stubText) {
  static const std::string rightTee = Gbk("┤"), cross = Gbk("┼"), bar = Gbk("│");
  std::vector<std::string> lines = SplitCrLfLines(stubText);
  const size_t secondBar = SecondBarFromRight(lines.front());
  // The cut falls before the bar, since the two-byte character appended below takes its place.
  const size_t keep = secondBar == std::string::npos ? 0 : secondBar;
  for (size_t i = 1; i < lines.size(); i += 2) {
    std::string& line = lines[i];
    if (!EndsWith(line, rightTee)) continue;
    const bool crosses = platform::GbkContains(line.substr(0, line.size() - rightTee.size()), cross);
    line = CutToWidth(line, keep) + (crosses ? rightTee : bar);
  }
  return JoinCrLfLines(lines);
}

std::string LayOutBody(const TextGrid& grid, const std::vector<int>& columnWidths,
                       const std::vector<bool>& blankAfterRows, const TableHeads& heads) {
  static const std::string bar = Gbk("│");
  auto widthOf = [&](int column) {
    return CellBytes(static_cast<size_t>(column) < columnWidths.size() ? columnWidths[column] : 0);
  };
  std::string body;
  for (int row = 0; row < grid.RowCount(); ++row) {
    for (int column = 0; column < grid.ColCount(); ++column) {
      body += PadCell(mytrim(grid.Cells(column, row)), widthOf(column));
      if (column + 1 < grid.ColCount()) body += bar;
    }
    body += "\r\n";
    if (row + 1 < grid.RowCount()) {
      // Rows beyond the end of the list get the full rule, so queries can pass an empty list.
      const bool blank = static_cast<size_t>(row) < blankAfterRows.size() && blankAfterRows[row];
      body += (blank ? heads.blank : heads.separator) + "\r\n";
    }
  }
  return body + heads.bottom;
}

// A line containing both markers counts as a period. Without either, the date is the text before
// the first comma, or the whole line if it has none.
std::string HeadingDate(const std::string& firstLine, const platform::Settings& settings, bool queryForm) {
  static const std::string period = Gbk("起止"), until = Gbk("截止"), periodLabel = Gbk("数字起止时间:"),
                           to = Gbk("至"), untilLabel = Gbk("数字截止时间:"), untilQueryLabel = Gbk("数字截止日期:");
  std::string date;
  if (platform::GbkContains(firstLine, period))
    date = periodLabel + settings.periodFrom + to + settings.periodTo;
  else if (platform::GbkContains(firstLine, until))
    date = (queryForm ? untilQueryLabel : untilLabel) + settings.periodTo;
  else
    date = firstLine.substr(0, firstLine.find(','));
  // Removing single bytes cannot split a GBK character, whose second byte is never a blank.
  date.erase(std::remove(date.begin(), date.end(), ' '), date.end());
  return date;
}

// Whatever follows the first comma is used as it stands, even if empty; only a line without a
// comma gets a number built from tableNumber.
std::string TitleNumberOf(const std::string& firstLine, int tableNumber) {
  static const std::string before = Gbk("第"), after = Gbk("表");
  const size_t comma = firstLine.find(',');
  if (comma == std::string::npos) return before + ChineseNumber(tableNumber) + after;
  return firstLine.substr(comma + 1);
}

}  // namespace stats
