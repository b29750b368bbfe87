#include "stats/DatawhLayout.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/Gbk.h"
#include "stats/DatawhText.h"

namespace stats {
namespace {

using platform::Gbk;

std::string LastLineOf(const std::string& text) { return SplitCrLfLines(text).back(); }

std::string WithoutFirstLine(const std::string& text) {
  const size_t at = text.find("\r\n");
  return at == std::string::npos ? std::string() : text.substr(at + 2);
}

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
}

// The right-hand head padded with pairs of blanks until its last line is as long as
// its first.
std::string PadLastLine(const std::string& head) {
  std::vector<std::string> lines = SplitCrLfLines(head);
  while (lines.back().size() < lines.front().size()) lines.back() += "  ";
  return JoinCrLfLines(lines);
}

// A head wider than the label may show, cut per line.
std::string CutHeadLines(const std::string& head) {
  if (firstline(head).size() <= static_cast<size_t>(DatawhLayout::kHeadCutBytes)) return head;
  std::vector<std::string> lines = SplitCrLfLines(head);
  for (std::string& line : lines) line = CutToWidth(line, DatawhLayout::kHeadCutBytes);
  return JoinCrLfLines(lines);
}

std::string FirstLines(const std::string& text, int count) {
  std::vector<std::string> lines = SplitCrLfLines(text);
  if (static_cast<int>(lines.size()) > count) lines.resize(count);
  return JoinCrLfLines(lines);
}

// The numbered view shows only the last head line, its bars blanked, over a rule.
std::string NumberedHead(const std::string& lastHeadLine) {
  static const std::string bar = Gbk("│");
  static const std::string rule = Gbk("─");
  const std::string line = ReplaceAll(lastHeadLine, bar, "  ");
  return line + "\r\n" + Repeat(rule, (line.size() + 2) / 2);
}

// The head of the query by column: the units' names, filler lines until it is within
// 32 pixels of the left-hand head (without its second line when that makes it too
// tall), and the numbers. PadHeads then brings both heads to one height.
std::string ColumnQueryHead(const QueryHeads& query, int leftHeadLines) {
  std::vector<std::string> lines = SplitCrLfLines(query.headBlock);
  const int leftHeight = leftHeadLines * DatawhLayout::kPixelsPerLine;
  while (leftHeight - static_cast<int>(lines.size()) * DatawhLayout::kPixelsPerLine > 32) lines.push_back(query.filler);
  if (static_cast<int>(lines.size()) * DatawhLayout::kPixelsPerLine > leftHeight - 16 && lines.size() > 1)
    lines.erase(lines.begin() + 1);
  for (const std::string& line : SplitCrLfLines(query.numberBlock)) lines.push_back(line);
  return JoinCrLfLines(lines);
}

// `head` with `filler` lines put in at line `at` until it has `lines` lines.
std::string PadHead(const std::string& head, size_t at, const std::string& filler, int lines) {
  std::vector<std::string> split = SplitCrLfLines(head);
  at = std::min(at, split.size());
  while (static_cast<int>(split.size()) < lines) split.insert(split.begin() + static_cast<std::ptrdiff_t>(at), filler);
  return JoinCrLfLines(split);
}

// Both heads end where the grid starts, so the stubs (placed under the left-hand
// head) stand level with the grid's rows (placed under the right-hand head): the
// shorter head gets blank lines with its bars below its top line, the query by
// column its filler lines above the units' numbers.
void PadHeads(DatawhLayout& layout, const LayoutSettings& settings) {
  const int left = LinesOf(layout.leftHead), right = LinesOf(layout.rightHead);
  if (right < left) {
    const bool columnQuery = settings.mode == 3 && !settings.numberedView;
    const std::vector<std::string> lines = SplitCrLfLines(layout.rightHead);
    const std::string filler = columnQuery ? settings.query.filler : line_sc(lines[std::min<size_t>(1, lines.size() - 1)], DrawnLineKind::Bars);
    // The query by column's fillers go above its numbers and their rule.
    const size_t at = columnQuery ? lines.size() - std::min<size_t>(3, lines.size()) : 1;
    layout.rightHead = PadHead(layout.rightHead, at, filler, left);
  } else if (left < right) {
    const std::vector<std::string> lines = SplitCrLfLines(layout.leftHead);
    layout.leftHead = PadHead(layout.leftHead, 1, line_sc(lines[std::min<size_t>(1, lines.size() - 1)], DrawnLineKind::Bars), right);
  }
}

// The left-hand head of the query by row: "单位" over the unit stubs, as many lines
// as the right-hand head and its rule.
std::string RowQueryLeftHead(int rightHeadLines) {
  static const std::string top = Repeat(Gbk("━"), 15) + Gbk("┯");
  static const std::string blank = std::string(30, ' ') + Gbk("│");
  static const std::string unit = Gbk("         单      位           │");
  static const std::string rule = Repeat(Gbk("─"), 15) + Gbk("┼");
  std::vector<std::string> lines = {top, blank, blank, unit};
  while (static_cast<int>(lines.size()) < rightHeadLines) lines.push_back(blank);
  lines.push_back(rule);
  return JoinCrLfLines(lines);
}

void PlaceGrid(DatawhLayout& layout, const LayoutSettings& settings) {
  const int stubsRight = layout.stubsX + layout.stubsWidth;
  layout.gridX = stubsRight - 6;
  layout.gridY = layout.headY + LinesOf(layout.rightHead) * DatawhLayout::kPixelsPerLine - 6;
  const int reserved = layout.appendix.shown ? layout.appendix.height + 8 : 0;
  const int bottom = settings.buttonsTop - reserved;
  const int stubsBottom = layout.stubsY + LinesOf(layout.stubsShown) * DatawhLayout::kPixelsPerLine;
  const bool fitsWidth = layout.columnWidthSum <= settings.screenWidth - layout.stubsWidth;
  int allowance = 0;
  if (stubsBottom < bottom) {
    layout.gridHeight = stubsBottom - layout.gridY + 6;
    if (!fitsWidth && layout.gridY + layout.gridHeight + 12 <= bottom) layout.gridHeight += 12;
  } else {
    layout.gridHeight = bottom - layout.gridY;
    allowance = 18;
  }
  const int wanted = layout.columnWidthSum + allowance;
  layout.gridWidth = wanted <= settings.screenWidth - layout.stubsWidth ? wanted : settings.screenWidth - layout.stubsWidth;
}

}  // namespace

std::string ScrolledHead(const DatawhLayout& layout, int firstColumn) {
  static const std::string cross = Gbk("┼");
  size_t drop = 0;
  for (int crossed = 0; crossed < firstColumn; ++crossed) {
    const size_t at = layout.headRule.find(cross, drop);
    if (at == std::string::npos) break;
    drop = at + cross.size();
  }
  return CutHeadLines(catline2(layout.headText, drop));
}

std::string ScrolledStubs(const DatawhLayout& layout, int firstRow, int gridHeight) {
  std::string stubs = lastline(layout.stubText, 2 * firstRow + 1, gridHeight / DatawhLayout::kPixelsPerLine + 2);
  // The LF left by the CR before the first visible row ends no line on the screen.
  if (stubs.starts_with('\n')) stubs.erase(0, 1);
  return stubs;
}

int LinesOf(const std::string& text) { return static_cast<int>(SplitCrLfLines(text).size()); }

int WidestLineBytes(const std::string& text) {
  size_t widest = 0;
  for (const std::string& line : SplitCrLfLines(text)) widest = std::max(widest, line.size());
  return static_cast<int>(widest);
}

std::vector<int> ColumnWidthsOfHeadLine(const std::string& line, int columns, int defaultWidth) {
  static const std::string bar = Gbk("│");
  std::vector<int> widths(std::max(columns, 0), defaultWidth);
  size_t next = 0;
  int units = 0;
  for (size_t i = 0; i < line.size(); i += 2) {
    if (line.compare(i, 2, bar) != 0) {
      ++units;
      continue;
    }
    if (next < widths.size()) widths[next++] = 12 * units + 12;
    units = 0;
  }
  if (next < widths.size()) widths[next] = 12 * units + 6;
  return widths;
}

std::string NumberedStubs(int rows, int digits) {
  static const std::string corner = Gbk("┌");
  static const std::string bar = Gbk("│");
  const std::string blanks(digits, ' ');
  std::string text = blanks + corner;
  for (int row = 1; row <= rows; ++row) {
    if (row > 1) text += "\r\n" + blanks + bar;
    char number[16];
    std::snprintf(number, sizeof number, "%*d", digits, row);
    text += "\r\n" + std::string(number) + bar;
  }
  return text;
}

AppendixBlock AppendixBlockOf(const SubTableLook& table, bool showSupplement) {
  static const std::string words[] = {Gbk("补充资料"), Gbk("注"), Gbk("说明")};
  AppendixBlock block;
  if (table.appendixColumns < 1) return block;
  for (const std::string& word : words) {
    const size_t at = table.notes.find(word);
    if (at == std::string::npos) continue;
    block.shown = true;
    if (!showSupplement) {
      block.height = 42;
      return block;
    }
    block.text = table.notes.substr(at);
    const int labelHeight = LinesOf(block.text) * DatawhLayout::kPixelsPerLine;
    block.height = labelHeight > 104 ? 150 : labelHeight + 45;
    return block;
  }
  return block;
}

DatawhLayout LayOutSubTable(const SubTableLook& table, const LayoutSettings& settings) {
  DatawhLayout layout;
  if (settings.mode <= 1) layout.appendix = AppendixBlockOf(table, settings.showSupplement);
  if (layout.appendix.shown) layout.appendix.height = std::max(layout.appendix.height, settings.appendixMinHeight);

  // Row stubs: the sub-table's own, or generated row numbers.
  const size_t stubWidth = firstline(table.stubs).size();
  const std::string ownStubs = WithoutFirstLine(catline1(table.stubs, stubWidth));
  const std::string generated = NumberedStubs(table.rows, DatawhLayout::kRowNumberDigits);
  layout.stubsShown = ownStubs.empty() ? FirstLines(generated, DatawhLayout::kNumberedLines) : ownStubs;
  layout.stubsWidth = ownStubs.empty() ? 36 : WidestLineBytes(ownStubs) * DatawhLayout::kPixelsPerByte;

  // Heads cut where the stubs end.
  const size_t cut = firstline(layout.stubsShown).size();
  layout.leftHead = catline1(table.heads, cut);
  bool noLeftHead = IsBlank(layout.leftHead);
  layout.leftHead += "\r\n" + line_sc(LastLineOf(layout.leftHead), DrawnLineKind::Cross);
  layout.rightHead = PadLastLine(catline2(table.heads, cut));
  if (settings.mode == 3) layout.rightHead = ColumnQueryHead(settings.query, LinesOf(layout.leftHead));
  layout.headRule = line_sc(LastLineOf(layout.rightHead), DrawnLineKind::Cross);
  // The query by column shows one grid column per unit queried.
  const int columns = settings.mode == 3 ? settings.query.units : table.columns;
  layout.columnWidths = ColumnWidthsOfHeadLine(LastLineOf(layout.rightHead), columns);
  for (int width : layout.columnWidths) layout.columnWidthSum += width;

  layout.headY = settings.headTop;
  layout.rightHeadX = layout.stubsWidth;
  if (settings.mode == 2) {
    layout.leftHead = RowQueryLeftHead(LinesOf(layout.rightHead));
    layout.stubsShown = settings.query.unitStubs;
    layout.stubsWidth = layout.rightHeadX = 192;
    noLeftHead = false;
  }
  if (settings.numberedView) {
    layout.leftHead = "     ";
    noLeftHead = true;
    layout.rightHead = NumberedHead(LastLineOf(layout.rightHead));
    layout.rightHeadX = 30;
    layout.stubsShown = NumberedStubs(table.rows, 3);
    layout.stubsWidth = 30;
    layout.aquaLabels = true;
  } else {
    layout.rightHead += "\r\n" + layout.headRule;
  }

  // Generated numbers begin with a corner line above row 1. Under a left-hand head,
  // whose rule closes the stubs at the top, the corner goes.
  const bool generatedStubs = ownStubs.empty() && settings.mode != 2 && !settings.numberedView;
  bool cornerLine = generatedStubs || settings.numberedView;
  std::string numbers = generated;
  if (!noLeftHead) {
    PadHeads(layout, settings);
    if (cornerLine) {
      layout.stubsShown = WithoutFirstLine(layout.stubsShown);
      numbers = WithoutFirstLine(numbers);
      cornerLine = false;
    }
  }

  // Every row's stub line lies across the middle of its grid row: the grid starts
  // 6 pixels above the right-hand head's bottom and a row is two stub lines high.
  const int rightHeadHeight = LinesOf(layout.rightHead) * DatawhLayout::kPixelsPerLine;
  layout.stubsY = layout.headY + rightHeadHeight - (cornerLine ? DatawhLayout::kPixelsPerLine : 0);
  if (noLeftHead) {
    int lines = 1;
    while (lines * DatawhLayout::kPixelsPerLine < rightHeadHeight - 12) ++lines;
    layout.leftHead = JoinCrLfLines(std::vector<std::string>(lines, std::string(6, ' ')));
  }

  layout.headText = "  \r\n" + layout.rightHead;
  layout.rightHead = CutHeadLines(layout.rightHead);
  // Scrolling cuts the stubs from all the rows' stubs, laid out as shown.
  layout.stubText = generatedStubs ? numbers : layout.stubsShown;
  PlaceGrid(layout, settings);
  return layout;
}

}  // namespace stats
