#pragma once
// PageRenderer: makes the printed pages of the selected units' sub-tables. It joins a
// sub-table's box-drawn heads and stubs (its `zb` row) with one unit's cells (loaded
// as the entry form loads them) into the text of a page, cuts wide and long tables
// into several pages, spaces the lines to fill the sheet and has the page drawn on a
// canvas. The preview and printing drive it page by page; the entry form's row and
// column queries print through it too.
//
// A run over the selection: set the device values of `state` (scale, offsets, footer,
// sheet bottom, page number and its place, start page, print kind, width budget, page
// height, orientation), BeginRun, then NeedData until it reports the last page. A
// sheet is finished when `state.ContinueSheet` is clear after a call, or at the last
// page; AdvancePageNumber then gives the next sheet its number. A call may finish the
// sheet without drawing: the page due would not fit below the tables on it, and the
// next call draws it at the top of a new sheet. A query: the entry form's
// grids hold the query, frominit takes its view, then NeedData as in a run.

#include <optional>
#include <string>
#include <vector>

#include "stats/DatawhLayout.h"
#include "stats/PageCanvas.h"
#include "stats/PageDrawing.h"
#include "stats/PageLayoutState.h"

namespace stats {

class TmainData;
struct SubTableGrids;

// The query view the entry form shows in its row (mode 2) or column (mode 3) query,
// as printing takes it over.
struct QueryPrintSource {
  int mode = 2;
  int chosen = 1;                 // the queried row or column, from 1
  std::string leftHead;           // the head above the stubs (Label1)
  std::string headText;           // a blank line and the head above the cells
  std::string stubText;           // the stubs as laid out
  std::vector<int> columnWidths;  // the entry grid's column widths in pixels
};

// The query view of the entry form's layout in mode 2 or 3, for printing.
QueryPrintSource QueryPrintSourceOf(const DatawhLayout& layout, int mode, int chosen);

// One page as composed: its text and how many of its lines are head and body.
struct ComposedPage {
  std::string text;
  int headCount = 0;  // lines of the head minus 1
  int bodyCount = 0;  // lines of the page body plus 1
};

class PageRenderer {
 public:
  // `main`: the tables zb and data (filtered to the selection) and the settings;
  // `grids`: the entry form's hidden grids, which loading fills.
  PageRenderer(TmainData& main, SubTableGrids& grids);

  PageLayoutState state;

  // Starts a run: the tables on their first selected rows, a new sub-table due,
  // nothing continued, the top of the sheet at 0, tables printed (not a query).
  void BeginRun();

  // Makes the next page and draws it on `canvas` (the preview's page image when
  // `toPreview`, else the printer's page). True when it was the run's last page.
  // The tables' failures (a data table not rebuilt after a definition change) reach
  // the caller as the dataset's exceptions.
  bool NeedData(PageCanvas& canvas, bool toPreview);
  // Composes one page of the current sub-table (loading it first when one is due);
  // draws it on `canvas` when `draw`, else keeps it for the all-blocks mode. True
  // when it was the run's last page.
  bool NeedDatas(PageCanvas* canvas, bool toPreview, bool draw);
  // Loads the sub-table at the current `zb` row for the unit at the current `data`
  // row, then advances the tables.
  void load_data();
  // Takes the entry form's row or column query as the one table to print; gives the
  // title suffix the entry form also shows ("(第一表,第3行)").
  std::string frominit(const QueryPrintSource& query);

  // After a finished sheet: the next sheet's number, the start page again when the
  // loader has moved on to the next unit.
  void AdvancePageNumber();

  // The last page composed (drawn or kept).
  const ComposedPage& LastPage() const { return lastPage_; }

 private:
  // The grid columns of a page: the first and last shown (from 0), the columns left
  // over after a full block, and the bytes of each page line they take (from 1).
  struct PageColumns {
    int first = 0, last = -1, leftOver = 0;
    int from = 1, count = 0;
  };

  void CutIntoBlocks(int rows, int columns);
  PageColumns ColumnsOfPage() const;
  bool IsLastPageOfTable(const PageColumns& page) const;
  std::string BlockHeading(bool facingFirst) const;
  std::string FilledNotes();
  void DropLastStubColumn(std::string& head, std::string& stub) const;
  void SpaceLines(int lines);
  void SpaceShortTable(int lines);
  double CharWidthFor(const std::string& text) const;
  bool AllBlocksPage(PageCanvas& canvas, bool toPreview);
  bool AdvanceBlock(const PageColumns& page);
  bool PlacePage(PageCanvas* canvas, bool toPreview, bool draw, int lines, bool done);
  bool FitsBelow(bool toPreview) const;
  bool PlaceHeldPage(PageCanvas& canvas, bool toPreview);

  // A page composed for a sheet it did not fit on: drawn by the next call at the top
  // of a new sheet, with the run's flags it had.
  struct HeldPage {
    int lines = 0;
    bool done = false, loadNext = false;
  };
  std::optional<HeldPage> heldPage_;

  TmainData& main_;
  SubTableGrids& grids_;
  ComposedPage lastPage_;
};

}  // namespace stats
