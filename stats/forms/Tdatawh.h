#pragma once
// Tdatawh: the entry form ("录改"): one sub-table of one reporting unit as a grid
// under its box-drawn head, with the row stubs at its left and the appendix row below.
// Typing, row and column formulas, inserting and deleting rows, moving between the
// selected sub-tables and units (each move saves and checks in entry mode), save and
// exit, and abandon. The main window positions `data` and `zb` and sets the mode.

#include <QColor>
#include <QDialog>
#include <functional>
#include <string>

#include "stats/DatawhLayout.h"
#include "stats/DatawhCaption.h"
#include "stats/ExcelSheetWriter.h"
#include "stats/EntryCheck.h"

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QFrame;

namespace korvel {
class TKORVELTable;
}

namespace stats {

struct QueryPrintSource;
class BoxTextLabel;
class ProfGrid;
class Tbbmemo;
class Tcxdh;
class Texcel;
class Terrorinfo;
class TmainData;
struct SubTableGrids;

class Tdatawh : public QDialog {
 public:
  explicit Tdatawh(TmainData& main, QWidget* parent = nullptr);

  // 0 entry, 1 query, 2 query by row, 3 query by column; back to 1 after each showing.
  int mode = 1;
  bool showSupplement = true;  // from the settings at each showing
  QColor gridColor = Qt::white;
  // The client area the form lays itself out in; empty (as made): the screen's
  // available area with the window's frame inside it, followed when the frame or the
  // screen changes. Tests give a fixed area.
  QRect screenArea;

  QLabel* Panel1 = nullptr;
  BoxTextLabel* Label1 = nullptr;
  BoxTextLabel* Label2 = nullptr;
  BoxTextLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  ProfGrid* ProfGrid1 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  ProfGrid* StringGrid2 = nullptr;
  QFrame* Bevel1 = nullptr;
  QWidget* Panel2 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr,
              *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  Tbbmemo* bbmemo = nullptr;
  // The number dialog of the queries (the program's one, set by the forms' owner).
  Tcxdh* cxdh = nullptr;
  // The workbook export, which saves the queries (set by the forms' owner).
  Texcel* excel = nullptr;
  // The check of the sub-table and the report window (the program's ones, set by the
  // forms' owner); without a check the form only saves.
  EntryCheck* check = nullptr;
  Terrorinfo* errorinfo = nullptr;
  // Prints the query shown (modes 2 and 3); set by the forms' owner.
  std::function<void(const QueryPrintSource&)> printQuery;
  // The query shown, as printing takes it over.
  QueryPrintSource QueryPrint() const;

  void my_save_or_load(bool save);
  // True: the table grid into the visible grid; false: the visible grid into the table grid.
  void gridtogrid(bool toVisible);
  void showbb();
  const DatawhLayout& Layout() const { return layout_; }

  void Button1Click();  // direction
  void Button2Click();  // insert
  void Button3Click();  // delete
  void Button4Click();  // check
  void Button5Click();  // save and exit
  void Button6Click();  // previous sub-table
  void Button7Click();  // next sub-table
  void Button8Click();  // previous unit; in the queries: print
  void Button9Click();  // next unit
  void Button10Click(); // abandon
  // Asks before changed figures are dropped (放弃, the close box, Esc).
  void reject() override;
  void CopyCells();
  void CutCells();
  void PasteCells();
  void EditRemark();
  void ImportWorkbook();  // Excel 数据导入
  // Scrolling: the head and stubs follow the grid's first visible column and row.
  void GridScrolled();
  // The pop-up's exports of the grid's cells (TdatawhExport.cpp).
  void ExportCellsToExcel();
  void ExportCellsToWord();
  // The query as the workbook export writes it: the view laid out as shown, in the
  // normal view, without notes. Its unit line names the unit only when the query
  // shows one unit.
  ExcelSheetSource QuerySheetSource();
  // The name the query's workbook is offered under: the one unit it shows, or the
  // sub-table's title for a query over several units.
  std::string QueryExportName() const;

 protected:
  void showEvent(QShowEvent* event) override;
  // Every way of closing switches the filters of data and zb off and leaves mode 1.
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool GridKey(int key, Qt::KeyboardModifiers modifiers);
  bool AppendixKey(int key);
  void EnterOrTab(bool tab, bool backTab);
  void RunFormula();
  void ApplyModeControls();
  void PlaceButtons();
  void ApplyLayout();
  // The sub-table laid out again in a client area of another size (the window's
  // frame arrived, or the screen changed), the cells kept.
  void FitToArea(const QRect& client);
  LayoutSettings CurrentLayoutSettings();
  void ClampStubs();
  void SetCaption(CaptionSource source);
  // The grids saved and checked; a report the check gives goes to the report window.
  CheckOutcome SaveAndCheck(CheckSender sender);
  // In entry mode: save, check quietly and, after a hard failure, ask; false to stay.
  bool SaveBeforeMove();
  bool QueryMode() const { return mode == 2 || mode == 3; }
  // Query modes: the chosen number one lower or higher, or chosen again.
  void StepQuery(int step);
  void ChooseQueryAgain();
  void MoveSubTable(bool next);
  void MoveUnit(bool next);
  void AppendixToGrids();
  void GridsToAppendix();
  void MarkCurrentCell(int row, int column, int previousRow, int previousColumn);
  void AddExportActions();
  void SaveQueryToExcel();
  std::vector<int> ShownColumnWidths() const;

  TmainData& main_;
  korvel::TKORVELTable& data_;
  korvel::TKORVELTable& zb_;
  SubTableGrids& grids_;
  // The units the query shows: its grid rows by row, its grid columns by column.
  int QueryUnitCount() const;
  DatawhLayout layout_;
  SubTableLook look_;
  QueryHeads query_;
  QRect area_;  // the client area laid out for
};

}  // namespace stats
