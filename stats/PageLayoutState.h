#pragma once
// The page renderer's layout state: what it knows about the loaded sub-table, the
// page being made and the sheet it goes on. Widths are bytes; heights and positions
// are layout units (1430 of them span the paper's width) unless marked as device
// pixels. The preview and printing set the device values before a run; the state
// lives on between runs.

#include <string>
#include <vector>

namespace stats {

struct PageLayoutState {
  // The loaded sub-table and how it is cut into pages.
  int PageRows = 0;      // 页行数; 0 means 表行数
  int PageCols = 0;      // columns per page from 页栏数 (1: all columns on one page)
  int RowsPerPage = 0;
  int RowBlocks = 1;
  int ColsPerPage = 0;
  int ColBlocks = 1;
  int RowBlock = 1;      // the next page's row block, from 1
  int ColBlock = 1;      // the next page's column block, from 1
  bool Facing = false;   // facing pages: the table on two pages side by side
  std::string HeadLeft;  // the part of 宾栏 above the stub
  std::string HeadRight; // the part of 宾栏 above the cell columns
  std::string StubText;  // the row stubs
  std::string StubFirstLine;
  std::string BodyText;  // the unit's cells laid out in the column widths
  std::string NotesText; // 注释, consumed while the appendix values go in
  std::string NotesSource;  // 注释 as loaded: whether the table has notes at all
  std::string TableTitle;
  std::string UnitName;
  std::string DateText;
  std::string TitleNumber;
  std::string Heading;    // the table number with block and check-status suffixes
  std::string RangeText;  // query printing: pages "－" this page
  int TableStatus = 0;    // the unit's 表N标志 for the sub-table
  int TableNumber = 0;    // the sub-table's 编号
  std::vector<int> ColumnWidths;  // pixel widths of the entry grid's columns
  int GridRows = 0;               // rows of the table grid

  // Spacing of the page being drawn.
  double CharWidth = 0;  // width of a two-byte character and height of a line
  double RowGap = 0;     // extra height of every body line
  double TopY = 0;       // top of the current table on the sheet
  double CurY = 0;       // drawing position, device pixels
  int WidthBudget = 2260;
  int PageHeight = 720;
  int HeadLineCount = 0;  // lines of the page head minus 1

  // Set by the preview and by printing.
  int PrintKind = 0;  // 0 ordinary, 1 analysis system, 2 report sets 9 and 10
  double PageScale = 1;  // device pixels per layout unit
  int FrontLeft = 0, BackLeft = 0, FooterY = 0;  // device pixels
  // The lowest device pixel a table may reach: the foot of the preview's page image,
  // or of the printed sheet's printable area. A short table that would reach below it
  // (or below the page number's line) does not go under the one before, but starts
  // the next sheet.
  double SheetBottom = 846;
  int PageNumber = 1;
  int PageNumberPlace = 4;  // 0 左边, 1 右边, 2 中间, 3 左右, 4 不打印
  int StartPage = 1;        // 起始页码: the first sheet of every unit carries it
  bool Portrait = false;    // the printer's orientation
  bool FirstPreviewPage = false;  // the next page is a preview run's first

  // Where the run stands.
  bool LoadNext = true;     // the next page starts a new sub-table
  bool MoreTables = true;   // selected sub-tables or units remain
  bool UnitChanged = false; // the loader moved on to the next unit
  bool ContinueSheet = false;  // the next page goes on the same sheet, below
  bool FacingSecondPage = false;  // the page being drawn is a facing table's second

  // Read from the main window and the entry form for each page.
  bool AnalysisSystem = false;  // the current system's name holds "分析"
  int EntryMode = 1;            // the entry form's mode: 2 and 3 print a query
};

}  // namespace stats
