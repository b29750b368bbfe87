/*
 * Draws a sub-table, whose heads and stubs are text boxes of line-drawing characters, as a sheet
 * with real borders and merged cells. WriteExcelSheet counts the head rows into headLines (H) and
 * then runs the Writer's steps, which share the sheet and the two lists of column widths. Rows 1
 * and 2 hold the title and the unit, rows 3 to H-1 the heads; the figures start in row H and the
 * notes follow them. Stub columns stand to the left of the grid columns, so the grid's offset is
 * the number of stub widths found.
 */
#include "stats/ExcelSheetWriter.h"

#include <algorithm>
#include <charconv>

#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/CellText.h"
#include "stats/DatawhLayout.h"
#include "stats/DatawhText.h"
#include "stats/ExcelText.h"
#include "stats/NotesText.h"

namespace stats {
namespace {

using platform::CellRange;
using platform::Sheet;
using platform::SheetCell;

struct Texts {
  std::string bar = platform::Gbk("│");
  std::string rule = platform::Gbk("─");
  std::string heavyRule = platform::Gbk("━");
  std::vector<std::string> headCrossings = {platform::Gbk("┼"), platform::Gbk("├"), platform::Gbk("┤")};
  std::vector<std::string> stubCrossings = {platform::Gbk("┼"), platform::Gbk("├"), platform::Gbk("┷"),
                                            platform::Gbk("┬")};
  std::string unitLine = platform::Gbk("  填报单位:");
  std::string titleFont = platform::Gbk("宋体");
};
const Texts& T() {
  static const Texts kTexts;
  return kTexts;
}

constexpr double kStubRowHeight = 160.0 / 7;
constexpr double kTitleRowHeight = 30;

enum class Edge { Left, Right, Top, Bottom };

// A rectangle of the sheet as the spreadsheet's range object treats it: frame lines
// and alignment go to every cell of it, a text to its first cell.
class Range {
 public:
  // Rows and columns from 1, as the sheet shows them.
  Range(Sheet& sheet, int firstRow, int firstColumn, int lastRow, int lastColumn)
      : sheet_(sheet), range_{firstRow - 1, firstColumn - 1, lastRow - 1, lastColumn - 1} {}

  bool SingleCell() const { return range_.firstRow == range_.lastRow && range_.firstColumn == range_.lastColumn; }
  void Merge() {
    // A range of one cell has nothing to merge.
    if (!SingleCell()) sheet_.Merge(range_);
  }
  void Borders(int style) {
    // Replaces the four edges of each cell, so Borders(0) followed by Border draws just the chosen
    // edges; the other order would wipe them.
    Each([style](SheetCell& cell) { cell.format.borders = {style, style, style, style}; });
  }
  void Border(Edge edge, int style) {
    Each([edge, style](SheetCell& cell) {
      platform::CellBorders& b = cell.format.borders;
      (edge == Edge::Left ? b.left : edge == Edge::Right ? b.right : edge == Edge::Top ? b.top : b.bottom) = style;
    });
  }
  void Horizontal(platform::HorizontalAlign align) {
    Each([align](SheetCell& cell) { cell.format.horizontal = align; });
  }
  void Vertical(platform::VerticalAlign align) {
    Each([align](SheetCell& cell) { cell.format.vertical = align; });
  }
  void Font(const platform::CellFont& font) {
    Each([&font](SheetCell& cell) { cell.format.font = font; });
  }
  void Text(std::string text) { sheet_.Cell(range_.firstRow, range_.firstColumn).text = std::move(text); }

 private:
  template <typename F>
  void Each(F f) {
    for (int r = range_.firstRow; r <= range_.lastRow; ++r)
      for (int c = range_.firstColumn; c <= range_.lastColumn; ++c) f(sheet_.Cell(r, c));
  }

  Sheet& sheet_;
  CellRange range_;
};

std::string ReplaceEach(std::string text, const std::vector<std::string>& finds, const std::string& replacement) {
  for (const std::string& find : finds) text = ReplaceAll(text, find, replacement);
  return text;
}

// Leading blanks stay, since a merged stub cell shows its indent by them.
std::string TrimRight(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

bool IsBlank(std::string_view text) { return platform::TrimText(text).empty(); }

// Everything the steps share: the sheet, its stub and grid columns, and H.
struct Writer {
  const ExcelSheetSource& source;
  Sheet sheet;
  std::vector<int> stubWidths;  // per stub column, in bytes
  std::vector<int> gridWidths;  // per grid column, in sheet characters
  int headLines = 0;            // H

  int StubColumns() const { return static_cast<int>(stubWidths.size()); }
  // At least 1, so that the title and the unit line have a cell even without columns.
  int LastColumn() const { return std::max(StubColumns() + static_cast<int>(gridWidths.size()), 1); }

  void StubColumnsOf() {
    std::string widest = source.leftHead + "\r\n" + source.stubText;
    const int bars = mywidth(widest);
    for (int k = 0; k < bars; ++k) {
      // The text before each bar is one stub column. With "ab│cd│" the first bar lies at byte 2,
      // giving a stub width of 2 and a sheet width of 3; erasing up to and including that bar puts
      // the next one at 2 again. Text after the last bar makes no column.
      const size_t at = platform::GbkFind(widest, T().bar);
      if (at == std::string::npos) break;
      stubWidths.push_back(static_cast<int>(at));
      widest.erase(0, at + T().bar.size());
      platform::SheetColumn& column = sheet.columns[k];
      column.width = static_cast<double>(at + 1);
      column.format.vertical = platform::VerticalAlign::Center;
      sheet.defaultRowHeight = kStubRowHeight;
    }
  }

  void GridColumns() {
    const int n = StubColumns(), count = static_cast<int>(source.columnWidths.size());
    for (int k = 0; k < count; ++k) {
      gridWidths.push_back(ExcelColumnWidth(source.columnWidths[k]));
      sheet.columns[n + k].width = gridWidths.back();
      // The frame runs from row 1 to the last figure row: with H = 5 and 10 grid rows, to row 14.
      // It also covers the title, unit and head rows, which is why the steps that format those
      // must come later and reset what they do not want.
      Range column(sheet, 1, n + k + 1, source.cells.RowCount() + headLines - 1, n + k + 1);
      column.Vertical(platform::VerticalAlign::Center);
      if (k + 1 < count) {
        column.Borders(1);
        continue;
      }
      // The last column gets no side lines, which leaves the table open on the right.
      column.Borders(0);
      column.Border(Edge::Top, 1);
      column.Border(Edge::Bottom, 1);
    }
  }

  void TitleAndUnit() {
    Range title(sheet, 1, 1, 1, LastColumn());
    title.Merge();
    sheet.rowHeights[0] = kTitleRowHeight;
    title.Borders(0);
    title.Text(source.title);
    title.Horizontal(platform::HorizontalAlign::Center);
    title.Vertical(platform::VerticalAlign::Center);
    title.Font({T().titleFont, true, 15});
    Range unit(sheet, 2, 1, 2, LastColumn());
    unit.Merge();
    unit.Border(Edge::Bottom, 1);
    unit.Text(T().unitLine + source.unit);
  }

  // The lines of the head text that become the head rows.
  std::vector<std::string> HeadRows(size_t& width) const {
    // Drops the first line, takes the width from the second and drops it as well, then drops the
    // last line and the first remaining line that begins with a rule. Seven lines with one such
    // rule among them leave three head rows. The split has to yield at least one line for the
    // first erase. Other lines containing rules stay, as HeadSegment turns those into borders.
    std::vector<std::string> lines = SplitCrLfLines(source.headText);
    lines.erase(lines.begin());
    width = lines.empty() ? 0 : lines.front().size();
    if (!lines.empty()) lines.erase(lines.begin());
    if (!lines.empty()) lines.pop_back();
    const auto ruled = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.starts_with(T().rule); });
    if (ruled != lines.end()) lines.erase(ruled);
    for (std::string& line : lines) line = ReplaceEach(line, T().headCrossings, T().bar);
    return lines;
  }

  void Heads() {
    const int n = StubColumns(), columns = static_cast<int>(gridWidths.size());
    size_t width = 0;
    const std::vector<std::string> lines = HeadRows(width);
    // headLines was set from this same list, so the head rows end at row H-1, directly above the
    // figures. The last of them has the index H-4: with H = 5 the indexes are 0 and 1.
    const int rows = std::min(headLines - 3, static_cast<int>(lines.size()));
    for (int i = 0; i < rows; ++i) {
      const int row = 3 + i;
      const bool lastRow = i == headLines - 4;
      std::string line = lines[i];
      while (line.size() < width) line += "  ";
      int first = 0;
      // Each segment takes the grid columns its byte length covers, and the next one starts right
      // after them. That is why a short line is first padded to the full width.
      for (const BoxSegment& segment : CutBoxSegments(line)) {
        if (first >= columns) break;
        const int last = CoveredColumn(first, segment.text.size(), gridWidths);
        Range range(sheet, row, n + first + 1, row, n + last + 1);
        HeadSegment(range, segment, lastRow);
        first = last + 1;
      }
      // Columns the line's segments did not reach still get a left line in place of the full frame
      // from GridColumns.
      for (; first < columns; ++first) {
        Range rest(sheet, row, n + first + 1, row, n + first + 1);
        rest.Borders(0);
        rest.Border(Edge::Left, 1);
      }
    }
  }

  static void HeadSegment(Range& range, const BoxSegment& segment, bool lastRow) {
    const bool single = range.SingleCell();
    if (single) range.Horizontal(platform::HorizontalAlign::Center);
    else range.Merge();
    // Clears the frame GridColumns drew, so that the edges set below are the ones the text box
    // shows.
    range.Borders(0);
    if (!segment.afterCorner) range.Border(Edge::Left, 1);
    if (lastRow) range.Border(Edge::Top, 1);
    // A segment with a rule in it becomes a bottom line and its characters are not written as
    // text.
    if (platform::GbkContains(segment.text, T().rule)) range.Border(Edge::Bottom, 1);
    else if (!IsBlank(segment.text)) range.Text(single ? std::string(platform::TrimText(segment.text)) : segment.text);
  }

  // The stub lines: the left-hand head and the stubs, without the head's top line;
  // `fromHead` tells how many of them come from the head.
  std::vector<std::string> StubLines(size_t& fromHead) const {
    std::vector<std::string> lines = SplitCrLfLines(source.leftHead);
    // The query by row loses its second line here, before the first line is erased below. A
    // left-hand head of four lines then gives a fromHead of 2 instead of 3.
    if (source.rowQuery && lines.size() > 1) lines.erase(lines.begin() + 1);
    lines.erase(lines.begin());
    fromHead = lines.size();
    for (std::string& line : SplitCrLfLines(source.stubText)) lines.push_back(std::move(line));
    // Crossings become plain bars so that the lines can be cut into segments at them, and heavy
    // rules become light ones so that a single test for the rule finds both.
    for (std::string& line : lines)
      line = ReplaceAll(ReplaceEach(line, T().stubCrossings, T().bar), T().heavyRule, T().rule);
    return lines;
  }

  // A rule line only draws under the line above it, with which it shares a row. Below
  // the head, a line without text (a blank line between two stubs, the row numbers'
  // corner) shares its row in the same way: each stub then stands beside its figures.
  static bool SharesRow(const std::vector<BoxSegment>& segments, bool belowHead) {
    if (!segments.empty() && platform::GbkContains(segments.back().text, T().rule)) return true;
    return belowHead && std::all_of(segments.begin(), segments.end(),
                                    [](const BoxSegment& segment) { return IsBlank(segment.text); });
  }

  void Stubs() {
    size_t fromHead = 0;
    const std::vector<std::string> lines = StubLines(fromHead);
    int j = 0;
    for (size_t number = 0; number < lines.size(); ++number) {
      // The stubs start beside the first figures (row H), also where the left-hand
      // head has another number of lines than the right-hand one (the query by column).
      if (number == fromHead) j = headLines - 3;
      const int row = ++j + 2;
      const std::vector<BoxSegment> segments = CutBoxSegments(lines[number]);
      const bool lastLine = number + 1 == lines.size();
      int first = 0;
      for (const BoxSegment& segment : segments) {
        if (first >= StubColumns()) break;
        const int last = CoveredColumn(first, segment.text.size(), stubWidths);
        StubSegment(row, first + 1, last + 1, segment, lastLine);
        first = last + 1;
      }
      // Giving the row back lets the next line use it. With H = 5 and the lines "a", rule, "b",
      // "a" goes to row 5, the rule is handled as row 6 but draws under row 5, and "b" then takes
      // row 6.
      if (SharesRow(segments, number >= fromHead)) --j;
    }
  }

  void StubSegment(int row, int firstColumn, int lastColumn, const BoxSegment& segment, bool lastLine) {
    Range range(sheet, row, firstColumn, row, lastColumn);
    const bool single = range.SingleCell();
    if (single) range.Horizontal(platform::HorizontalAlign::Center);
    else range.Merge();
    // Resets what an earlier line sharing this row may have set.
    range.Borders(0);
    if (!segment.afterCorner && !lastLine) range.Border(Edge::Right, 1);
    if (platform::GbkContains(segment.text, T().rule)) {
      // The row above has already been written and had its borders cleared, so the line drawn here
      // stays.
      if (row > 1) Range(sheet, row - 1, firstColumn, row - 1, lastColumn).Border(Edge::Bottom, 1);
    } else if (!IsBlank(segment.text)) {
      // A single cell is centred and trimmed on both sides; a merged one keeps its leading blanks.
      range.Text(single ? std::string(platform::TrimText(segment.text)) : TrimRight(segment.text));
    }
  }

  void Figures() {
    const TextGrid& cells = source.cells;
    for (int r = 0; r < cells.RowCount(); ++r)
      for (int k = 0; k < cells.ColCount(); ++k) {
        const std::string& text = cells.Cells(k, r);
        if (text.empty()) continue;
        // The sheet's cells count from 0 here, so grid row 0 lands at index H-1, which is row H as
        // shown.
        SetExcelFigure(sheet.Cell(headLines + r - 1, StubColumns() + k), text);
      }
  }

  void Notes() {
    if (source.notes.empty()) return;
    // The first row below the figures: with H = 5 and 10 grid rows, row 15.
    const int top = source.cells.RowCount() + headLines;
    Range notes(sheet, top, 1, top + LinesOf(source.notes), LastColumn());
    notes.Merge();
    notes.Vertical(platform::VerticalAlign::Top);
    notes.Horizontal(platform::HorizontalAlign::General);
    notes.Font({"", false, 10});
    notes.Text(source.notes);
  }
};

}  // namespace

// The division drops the remainder: 50 pixels give 39 / 6 = 6 characters, and widths of 11 pixels
// or less give 0.
int ExcelColumnWidth(int pixels) { return std::max((pixels - 11) / 6, 0); }

void SetExcelFigure(SheetCell& cell, const std::string& text) {
  cell.text = text;
  double value = 0;
  // The text counts as a number when the parse uses it up to its end. "12.5" and "-3" are numbers;
  // "12a", " 12", "+5" and "1,234" stay text, as does a figure out of double's range. The text
  // itself is kept either way.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  cell.number = !text.empty() && ec == std::errc() && end == text.data() + text.size();
  cell.value = cell.number ? value : 0;
}

platform::Sheet WriteExcelSheet(const ExcelSheetSource& source) {
  Writer writer{source};
  // Rows 1 and 2 are the title's and the unit's, whatever the head holds; every line
  // the head keeps has a row of its own, the column numbers' line ("甲 1 2 3") too when
  // no rule stands above it.
  size_t headWidth = 0;
  // Must be set before GridColumns, Heads, Stubs, Figures and Notes, which place their rows by it.
  // Two head rows give H = 5.
  writer.headLines = 3 + static_cast<int>(writer.HeadRows(headWidth).size());
  // Has to precede the grid columns, whose position depends on the number of stub columns.
  // GridColumns in turn must fill gridWidths before the title, heads and notes ask how far the
  // table reaches.
  writer.StubColumnsOf();
  writer.sheet.name = platform::Gbk("第") + std::to_string(source.number) + platform::Gbk("表");
  writer.GridColumns();
  writer.TitleAndUnit();
  writer.Heads();
  writer.Stubs();
  writer.Figures();
  writer.Notes();
  // A member is not moved by a plain return, so without std::move the whole sheet would be copied.
  return std::move(writer.sheet);
}

std::string ExcelNotes(const std::string& notes, const std::vector<std::string>& appendix,
                       const std::string& remark) {
  // Without notes the remark is left out too.
  if (notes.empty()) return {};
  std::string rest = notes;
  std::string shown = TakeFilledNotes(rest, [&](int column) {
    // A blank value, or a column the appendix does not have, shows as five spaces: with the values
    // "5" and "", column 0 gives "5" while columns 1 and 7 give blanks.
    const std::string cell = static_cast<size_t>(column) < appendix.size() ? mytrim(appendix[column]) : std::string();
    return cell.empty() ? std::string(5, ' ') : cell;
  });
  // Appended after the call, since TakeFilledNotes works on `rest` itself.
  shown += rest;
  if (!remark.empty()) shown += "\r\n" + remark;
  return shown;
}

}  // namespace stats
