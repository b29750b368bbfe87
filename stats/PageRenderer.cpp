#include "stats/PageRenderer.h"

#include <algorithm>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/CellText.h"
#include "stats/DataTableLayout.h"
#include "stats/DatawhLoad.h"
#include "stats/DatawhText.h"
#include "stats/NotesText.h"
#include "stats/PageTableTexts.h"
#include "stats/PageText.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableLookRecord.h"
#include "stats/TmainData.h"

namespace stats {
namespace {

using platform::Gbk;

constexpr int kAllBlocks = 99;

int CeilDiv(int total, int part) { return part > 0 ? std::max(1, (total + part - 1) / part) : 1; }

int IntegerField(korvel::TKORVELTable& table, const char* utf8Name) {
  return table.FieldByName(Gbk(utf8Name))->AsInteger();
}

std::string LastLineOf(const std::string& text) { return SplitCrLfLines(text).back(); }

std::string WithoutFirstLine(const std::string& text) {
  const size_t at = text.find("\r\n");
  return at == std::string::npos ? std::string() : text.substr(at + 2);
}

std::string WithoutLastLine(const std::string& text) {
  std::vector<std::string> lines = SplitCrLfLines(text);
  lines.pop_back();
  return JoinCrLfLines(lines);
}

// Applies `change` to every line of a text.
template <typename Change>
std::string EachLine(const std::string& text, Change change) {
  std::vector<std::string> lines = SplitCrLfLines(text);
  for (std::string& line : lines) line = change(line);
  return JoinCrLfLines(lines);
}

std::string ReplaceInLine(std::string line, const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [find, replacement] : changes) line = ReplaceAll(line, find, replacement);
  return line;
}

// The first or last line of a text changed.
std::string ChangeFirstLine(const std::string& text, const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> lines = SplitCrLfLines(text);
  lines.front() = ReplaceInLine(lines.front(), changes);
  return JoinCrLfLines(lines);
}
std::string ChangeLastLine(const std::string& text, const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> lines = SplitCrLfLines(text);
  lines.back() = ReplaceInLine(lines.back(), changes);
  return JoinCrLfLines(lines);
}

std::string StatusSuffix(int status) {
  static const std::string inTable = Gbk("仅通过表内校"), failed = Gbk("未通过表内校"), unchecked = Gbk("未校核");
  switch (status) {
    case 1: return inTable;
    case 2: return failed;
    case 9: return unchecked;
    default: return std::string();
  }
}

// The first page of a facing table closes its right edge: the crossings of its last
// column become corners and tees.
std::string CloseRightEdge(const std::string& text) {
  static const std::vector<std::pair<std::string, std::string>> closing = {
      {Gbk("┼"), Gbk("┤")}, {Gbk("┯"), Gbk("┑")}, {Gbk("┷"), Gbk("┙")}};
  return EachLine(text, [](const std::string& line) {
    const size_t split = line.size() >= 2 ? line.size() - 2 : 0;
    return line.substr(0, split) + ReplaceInLine(line.substr(split), closing);
  });
}

// The unit's name on the page: the summary unit under the reporting organisation's
// name, nobody's name without one.
std::string PrintedUnitName(const std::string& unit, const std::string& reportUnit) {
  static const std::string summary = Gbk("统计汇总");
  if (reportUnit.empty()) return std::string();
  if (platform::TrimText(unit) == summary) return reportUnit + "(" + summary + ")";
  return unit;
}

}  // namespace

QueryPrintSource QueryPrintSourceOf(const DatawhLayout& layout, int mode, int chosen) {
  return QueryPrintSource{mode, chosen, layout.leftHead, layout.headText, layout.stubText, layout.columnWidths};
}

PageRenderer::PageRenderer(TmainData& main, SubTableGrids& grids) : main_(main), grids_(grids) {}

void PageRenderer::BeginRun() {
  heldPage_.reset();
  state.LoadNext = state.MoreTables = true;
  state.ContinueSheet = false;
  state.TopY = 0;
  state.EntryMode = 1;
  main_.zb.First();
  main_.data.First();
}

void PageRenderer::CutIntoBlocks(int rows, int columns) {
  PageLayoutState& s = state;
  s.RowsPerPage = std::min(s.PageRows, rows);
  s.RowBlocks = CeilDiv(rows, s.RowsPerPage);
  s.ColsPerPage = s.PageCols > 1 ? s.PageCols : columns;
  s.ColBlocks = CeilDiv(columns, s.ColsPerPage);
}

void PageRenderer::load_data() {
  static const std::string analysis = Gbk("分析");
  PageLayoutState& s = state;
  korvel::TKORVELTable& zb = main_.zb;
  korvel::TKORVELTable& data = main_.data;
  const SubTableLook look = ReadSubTableLook(zb);
  const int pageRows = IntegerField(zb, "页行数"), pageColumns = IntegerField(zb, "页栏数");
  s.TableNumber = look.number;
  s.TableStatus = data.FieldByName(StatusFieldName(look.number))->AsInteger();
  s.RowBlock = s.ColBlock = 1;
  s.PageRows = pageRows == 0 ? look.rows : pageRows;
  s.PageCols = pageColumns == 0 ? 1 : pageColumns;
  s.Facing = pageColumns >= 81 && pageColumns <= 89;
  if (s.Facing) s.PageCols = pageColumns - 80;
  s.NotesText = s.NotesSource = look.notes;
  CutIntoBlocks(look.rows, look.columns);

  s.ColumnWidths = loadbb(data, zb, grids_);
  s.GridRows = grids_.StringGrid1.RowCount();
  s.TableTitle = look.title;
  s.UnitName = PrintedUnitName(data.FieldByName(Gbk("单位"))->AsString(), main_.settings().reportUnit);

  const std::string stubs = StubsOrRowNumbers(look.stubs, s.GridRows);
  s.StubFirstLine = firstline(stubs);
  s.StubText = WithoutFirstLine(stubs);
  const std::vector<bool> blankAfterRows = BlankAfterRows(s.StubText);
  if (platform::GbkContains(main_.systemName(), analysis)) s.StubText = AnalysisStubs(s.StubText);
  const TableHeads heads = SplitHeads(look.heads, firstline(s.StubText).size());
  s.HeadLeft = heads.left;
  s.HeadRight = heads.right;
  const std::string firstHeadLine = firstline(look.heads);
  s.DateText = HeadingDate(firstHeadLine, main_.settings(), false);
  s.TitleNumber = TitleNumberOf(firstHeadLine, look.number);
  s.BodyText = LayOutBody(grids_.StringGrid1, s.ColumnWidths, blankAfterRows, heads);

  zb.Next();
  if (!zb.Eof()) return;
  data.Next();
  if (data.Eof()) {
    s.MoreTables = false;
    return;
  }
  s.UnitChanged = true;
  zb.First();
}

std::string PageRenderer::frominit(const QueryPrintSource& query) {
  static const std::string row = Gbk("行)"), column = Gbk("列)"), at = Gbk(",第");
  PageLayoutState& s = state;
  korvel::TKORVELTable& zb = main_.zb;
  const SubTableLook look = ReadSubTableLook(zb);
  const TextGrid& grid = grids_.StringGrid1;
  heldPage_.reset();
  s.RowBlock = s.ColBlock = 1;
  s.TopY = 0;
  s.Facing = s.FacingSecondPage = false;
  s.EntryMode = query.mode;
  s.TableNumber = look.number;
  s.TableStatus = 0;
  s.PageRows = query.mode == 2 ? 20 : IntegerField(zb, "页行数");
  s.PageCols = query.mode == 2 ? IntegerField(zb, "页栏数") : 12;
  if (s.PageRows == 0) s.PageRows = grid.RowCount();
  if (s.PageCols == 0) s.PageCols = 1;
  CutIntoBlocks(grid.RowCount(), grid.ColCount());
  s.TableTitle = look.title;
  s.UnitName.clear();
  // A query is no unit's table: it has no notes to fill.
  s.NotesText.clear();
  s.NotesSource.clear();

  std::string stubs = query.stubText;
  if (query.mode == 2) stubs = stubs.substr(0, stubs.size() >= 2 ? stubs.size() - 2 : 0);
  s.StubFirstLine = LastLineOf(query.leftHead);
  const TableHeads heads = QueryPrintHeads(query.leftHead, query.headText.substr(std::min<size_t>(4, query.headText.size())));
  s.HeadLeft = heads.left;
  s.HeadRight = heads.right;
  s.StubText = WithoutLastLine(stubs) + "\r\n" + line_sc(LastLineOf(WithoutLastLine(heads.left)), DrawnLineKind::Bottom);
  const std::string firstHeadLine = firstline(look.heads);
  s.DateText = HeadingDate(firstHeadLine, main_.settings(), true);
  s.TitleNumber = TitleNumberOf(firstHeadLine, look.number);
  s.ColumnWidths = query.columnWidths;
  s.GridRows = grid.RowCount();
  s.BodyText = LayOutBody(grid, s.ColumnWidths, {}, heads);

  s.MoreTables = false;
  s.LoadNext = false;
  const std::string suffix = "(" + s.TitleNumber + at + std::to_string(query.chosen) + (query.mode == 2 ? row : column);
  s.TableTitle += suffix;
  return suffix;
}

bool PageRenderer::NeedData(PageCanvas& canvas, bool toPreview) {
  PageLayoutState& s = state;
  korvel::TKORVELTable& zb = main_.zb;
  if (heldPage_) return PlaceHeldPage(canvas, toPreview);
  if (s.LoadNext && (zb.Eof() || main_.data.Eof())) {
    lastPage_ = ComposedPage{};
    return true;
  }
  if (!s.LoadNext || IntegerField(zb, "页栏数") != kAllBlocks) return NeedDatas(&canvas, toPreview, true);
  return AllBlocksPage(canvas, toPreview);
}

// A table whose row blocks all go side by side on one sheet, each with its stubs.
bool PageRenderer::AllBlocksPage(PageCanvas& canvas, bool toPreview) {
  static const std::string analysis = Gbk("分析");
  PageLayoutState& s = state;
  const int pageRows = IntegerField(main_.zb, "页行数");
  const int blocks = pageRows > 0 ? CeilDiv(IntegerField(main_.zb, "表行数"), pageRows) : 1;
  // The blocks side by side fill a sheet of their own: a sheet with a table on it
  // ends first.
  if (s.ContinueSheet) {
    s.ContinueSheet = false;
    s.TopY = 0;
    lastPage_ = ComposedPage{};
    return false;
  }
  bool done = false, unitChanged = false;
  std::string joined;
  int firstBodyCount = 0;
  for (int block = 0; block < blocks; ++block) {
    done = NeedDatas(&canvas, toPreview, false);
    unitChanged = unitChanged || s.UnitChanged;
    joined = block == 0 ? lastPage_.text : mystrjoin1(joined, lastPage_.text);
    if (block == 0) firstBodyCount = lastPage_.bodyCount;
    if (done || s.LoadNext) break;
  }
  const bool nextContinues = s.ContinueSheet && !unitChanged;
  s.UnitChanged = unitChanged;

  s.CharWidth = CharWidthFor(joined);
  const double lines = linejs(joined);
  const double height = s.PageHeight;
  s.RowGap = height / lines - s.CharWidth;
  if (!(s.RowGap > 0))
    s.RowGap = (height - s.CharWidth * s.HeadLineCount) / (lines - s.HeadLineCount) - s.CharWidth;
  s.TopY = 75;
  const bool numberless = platform::GbkContains(main_.systemName(), analysis) && s.PrintKind != 2;
  s.Heading = (numberless ? std::string() : s.TitleNumber) + StatusSuffix(s.TableStatus);
  s.ContinueSheet = false;
  p_image(s, canvas, joined, s.HeadLineCount, toPreview, firstBodyCount);
  s.ContinueSheet = nextContinues;
  s.TopY = 0;
  lastPage_ = ComposedPage{joined, s.HeadLineCount, firstBodyCount};
  return done;
}

double PageRenderer::CharWidthFor(const std::string& text) const {
  const size_t width = firstline(text).size();
  return width == 0 ? 30.0 : std::min(30.0, static_cast<double>(state.WidthBudget) / static_cast<double>(width));
}

// The grid columns a page shows and the bytes of the page lines they take.
PageRenderer::PageColumns PageRenderer::ColumnsOfPage() const {
  const PageLayoutState& s = state;
  const int columnCount = grids_.StringGrid1.ColCount();
  auto columnBytes = [&](int column) {
    return ColumnBytes(static_cast<size_t>(column) < s.ColumnWidths.size() ? s.ColumnWidths[column] : 0);
  };
  PageColumns page;
  page.first = (s.ColBlock - 1) * s.ColsPerPage;
  page.leftOver = s.ColsPerPage == kAllBlocks ? 4 : columnCount - page.first - s.ColsPerPage;
  // The last block takes the columns left over; fewer than three never make a page.
  const bool takeRest = (s.Facing && s.ColBlock > 1) || page.leftOver < 3;
  const int shown = takeRest ? s.ColsPerPage + page.leftOver : s.ColsPerPage;
  page.last = std::min(page.first + shown, columnCount) - 1;
  page.from = 1;
  for (int column = 0; column < page.first; ++column) page.from += columnBytes(column);
  page.count = 0;
  for (int column = page.first; column <= page.last; ++column) page.count += columnBytes(column);
  page.count += page.last == columnCount - 1 ? 2 : -2;
  if (s.Facing && s.ColBlock == 1) page.count += 2;
  return page;
}

bool PageRenderer::IsLastPageOfTable(const PageColumns& page) const {
  const PageLayoutState& s = state;
  if (s.Facing && s.FacingSecondPage) return true;
  if (s.RowBlock < s.RowBlocks) return false;
  return !(s.ColBlock < s.ColBlocks && page.leftOver != 1 && page.leftOver != 2);
}

std::string PageRenderer::BlockHeading(bool facingFirst) const {
  static const std::string of = Gbk("之");
  const PageLayoutState& s = state;
  if (s.Facing) return facingFirst ? std::string() : s.TitleNumber + StatusSuffix(s.TableStatus);
  std::string heading = s.TitleNumber;
  const bool rowsSplit = s.RowBlocks > 1, columnsSplit = s.ColBlocks > 1;
  if (rowsSplit && columnsSplit)
    heading += of + ChineseNumber(s.RowBlock) + "(" + std::to_string(s.ColBlock) + ")";
  else if (rowsSplit)
    heading += of + ChineseNumber(s.RowBlock);
  else if (columnsSplit)
    heading += of + ChineseNumber(s.ColBlock);
  return heading + StatusSuffix(s.TableStatus);
}

// The notes under the table: every "<...>" placeholder of 注释 replaced by the next
// appendix value, an empty one by "0" (report sets 9 and 10) or five blanks.
std::string PageRenderer::FilledNotes() {
  PageLayoutState& s = state;
  const TextGrid& appendix = grids_.StringGrid2;
  const std::string filled = TakeFilledNotes(s.NotesText, [&](int column) {
    const std::string value = mytrim(appendix.CellOrEmpty(column, 1));
    return !value.empty() ? value : s.PrintKind == 2 ? std::string("0") : std::string(5, ' ');
  });
  return filled + s.NotesText + "\r\n";
}

// The extra height of the body lines that fills the sheet below the table's top.
void PageRenderer::SpaceLines(int lines) {
  PageLayoutState& s = state;
  if (s.ContinueSheet) {
    if (s.PrintKind == 2) s.CurY += 30 * s.PageScale;
    s.TopY = s.CurY / s.PageScale - 150 + (s.Portrait ? 120 : 0);
  }
  const double room = s.PageHeight - s.TopY, head = s.HeadLineCount;
  const double extra = s.ContinueSheet && lines > 50 ? 3 : 0;
  s.RowGap = room / (lines + extra) - s.CharWidth;
  if (!(s.RowGap > 0)) s.RowGap = (room - s.CharWidth * head) / (lines - head + extra) - s.CharWidth;
  if (s.PrintKind != 2) s.RowGap = std::min({s.RowGap, 2 * s.CharWidth, 30.0});
}

// A table shorter than its page rows: the gap that suits the report sets' short
// tables, or one that keeps the table in the sheet's upper half.
void PageRenderer::SpaceShortTable(int lines) {
  static const std::string partyTitle = Gbk("城市街道和居委会中建立党的基层组织情况");
  PageLayoutState& s = state;
  const std::string& set = main_.setNo();
  const int number = s.TableNumber;
  const bool narrow = s.PrintKind == 2 || s.Portrait;
  if (set == "28" && (number == 2 || number == 3))
    s.RowGap = 2;
  else if (set == "3")
    s.RowGap = 2;
  else if (set == "13" && number == 5)
    s.RowGap = 6;
  else if (narrow && number >= 44 && number <= 46)
    s.RowGap = -1;
  else if (narrow && s.TableTitle == partyTitle)
    s.RowGap = 6;
  else if (narrow)
    s.RowGap = s.PageRows <= 4 ? 17 : s.PageRows <= 6 ? 11 : s.PageRows <= 10 ? 0.2 : -4;
  else {
    const double half = s.PageHeight / 2 - s.TopY;
    s.RowGap = half * 1.8 / lines - s.CharWidth > 0 ? half / lines - s.CharWidth
                                                     : (s.PageHeight - 70 - s.TopY) / lines - s.CharWidth;
  }
  if (s.PrintKind != 2) s.RowGap = std::min({s.RowGap, s.CharWidth, 15.0});
}

bool PageRenderer::NeedDatas(PageCanvas* canvas, bool toPreview, bool draw) {
  static const std::string analysis = Gbk("分析");
  static const std::vector<std::pair<std::string, std::string>> heavyTop = {{Gbk("─"), Gbk("━")}, {Gbk("┬"), Gbk("┯")}},
                                                                    heavyBottom = {{Gbk("─"), Gbk("━")}, {Gbk("┴"), Gbk("┷")}};
  PageLayoutState& s = state;
  s.UnitChanged = false;
  s.AnalysisSystem = platform::GbkContains(main_.systemName(), analysis);
  if (s.LoadNext) {
    load_data();
    s.LoadNext = false;
  }

  const PageColumns page = ColumnsOfPage();
  std::string head = ChangeFirstLine(mystrjoin(s.HeadLeft, mystrcat(s.HeadRight, page.from, page.count), true), heavyTop);
  const int skip = (s.RowBlock - 1) * s.RowsPerPage * 2, take = s.RowsPerPage * 2 - 1;
  std::string stub = ChangeLastLine(mystrcat1(s.StubText, skip, take), heavyBottom);
  const bool facingFirst = s.Facing && s.ColBlock == 1;
  s.FacingSecondPage = s.Facing && s.ColBlock > 1;
  if (s.FacingSecondPage) ++s.ColBlock;
  if (s.AnalysisSystem) DropLastStubColumn(head, stub);
  std::vector<std::string> headLines = SplitCrLfLines(head);
  const size_t stubWidth = firstline(stub).size();
  headLines.back().replace(0, std::min(stubWidth, headLines.back().size()), s.StubFirstLine.substr(0, stubWidth));
  head = JoinCrLfLines(headLines);

  const std::string body = mystrcat(mystrcat1(s.BodyText, skip, take), page.from, page.count);
  std::string pageBody;
  if (s.FacingSecondPage) {
    head = EachLine(head, [&](const std::string& line) { return line.size() > stubWidth ? line.substr(stubWidth) : ""; });
    pageBody = body;
  } else {
    pageBody = mystrjoin(stub, body, true);
  }
  s.CharWidth = CharWidthFor(head);
  if (s.EntryMode > 1)
    s.RangeText = std::to_string(s.RowBlocks * s.ColBlocks) + Gbk("－") +
                  std::to_string((s.ColBlock - 1) * s.RowBlocks + s.RowBlock);
  s.Heading = BlockHeading(facingFirst);

  const bool lastPage = IsLastPageOfTable(page);
  std::string notes;
  const bool notesHere = s.Facing ? facingFirst : lastPage;
  if (notesHere && !s.NotesSource.empty()) notes = FilledNotes();
  if (lastPage && s.EntryMode <= 1 && !grids_.remark.empty()) notes += "\r\n" + grids_.remark;
  head = ReplaceAll(head, Gbk("│─"), Gbk("├─"));
  const std::string text = facingFirst ? CloseRightEdge(head + "\r\n" + pageBody) + "\r\n" + notes
                                       : head + "\r\n" + pageBody + "\r\n" + notes;

  s.HeadLineCount = linejs(head) - 1;
  lastPage_ = ComposedPage{text, s.HeadLineCount, linejs(pageBody) + 1};
  const bool done = AdvanceBlock(page);
  return PlacePage(canvas, toPreview, draw, linejs(text), done);
}

// The next page's block, or the next sub-table when this page was its table's last;
// true when the run is done.
bool PageRenderer::AdvanceBlock(const PageColumns& page) {
  PageLayoutState& s = state;
  if (IsLastPageOfTable(page)) {
    if (!s.MoreTables) return true;
    s.LoadNext = true;
  } else if (s.RowBlock < s.RowBlocks) {
    ++s.RowBlock;
  } else {
    s.RowBlock = 1;
    ++s.ColBlock;
  }
  return false;
}

// Spaces the page composed last (`lines` long) for the sheet and draws it when
// `draw`: at the top of a new sheet, or under the table before it while the sheet
// holds it whole. A page that does not fit there is held: the sheet ends without it
// and the next call draws it on a new sheet.
bool PageRenderer::PlacePage(PageCanvas* canvas, bool toPreview, bool draw, int lines, bool done) {
  PageLayoutState& s = state;
  SpaceLines(lines);
  const bool shortTable = s.GridRows < s.PageRows;
  if (shortTable) SpaceShortTable(lines);

  const bool newSheet = !s.ContinueSheet || s.FirstPreviewPage;
  if (newSheet) {
    if (toPreview && canvas) canvas->Erase(0, 0, 1199, 845);
    s.TopY = 75;
  } else {
    s.TopY = s.CurY / s.PageScale + 70;
  }
  if (draw && canvas) {
    if (!newSheet && !FitsBelow(toPreview)) {
      heldPage_ = HeldPage{lines, done, s.LoadNext};
      // The sheet ends here; the page held loads nothing more when it is drawn.
      s.LoadNext = false;
      s.ContinueSheet = false;
      s.TopY = 0;
      return false;
    }
    p_image(s, *canvas, lastPage_.text, lastPage_.headCount, toPreview, lastPage_.bodyCount);
  }

  // The next page goes on under this one only after a short table of the same unit,
  // while there is room; a new sheet starts at its top.
  s.ContinueSheet = shortTable && !(s.LoadNext && platform::GbkContains(s.Heading, Gbk("之"))) && !(s.TopY > 620) &&
                    !s.UnitChanged;
  if (!s.ContinueSheet) s.TopY = 0;
  return done;
}

// Whether the page composed last, placed under the table before it, stays above the
// sheet's bottom and the page number's line.
bool PageRenderer::FitsBelow(bool toPreview) const {
  const PageLayoutState& s = state;
  double floor = s.SheetBottom;
  const double numberLine = PageNumberY(s);
  const bool numbered = s.PageNumberPlace >= 0 && s.PageNumberPlace <= 3;
  if (numbered && numberLine > s.TopY * s.PageScale) floor = std::min(floor, numberLine);
  return PageTextBottom(s, lastPage_.text, lastPage_.headCount, toPreview, lastPage_.bodyCount) <= floor;
}

// The page held back from the sheet before, drawn at the top of this one.
bool PageRenderer::PlaceHeldPage(PageCanvas& canvas, bool toPreview) {
  const HeldPage held = *heldPage_;
  heldPage_.reset();
  state.LoadNext = held.loadNext;
  return PlacePage(&canvas, toPreview, true, held.lines, held.done);
}

// Analysis systems print the stubs without their last column, in the stubs and in
// the head above them; the head's two last lines go too.
void PageRenderer::DropLastStubColumn(std::string& head, std::string& stub) const {
  std::vector<std::string> headLines = SplitCrLfLines(head);
  headLines.resize(headLines.size() > 2 ? headLines.size() - 2 : 1);
  head = JoinCrLfLines(headLines);
  const std::string firstStubLine = firstline(stub);
  const size_t bar = SecondBarFromRight(firstStubLine);
  if (bar == std::string::npos) return;
  const size_t keep = bar + 2, fullWidth = firstStubLine.size();
  stub = EachLine(stub, [&](const std::string& line) { return CutToWidth(line, keep); });
  head = EachLine(head, [&](const std::string& line) {
    const std::string right = line.size() > fullWidth ? line.substr(fullWidth) : std::string();
    return mystrjoin(CutToWidth(line, keep), right, true);
  });
}

void PageRenderer::AdvancePageNumber() {
  state.PageNumber = state.UnitChanged ? state.StartPage : state.PageNumber + 1;
}

}  // namespace stats
