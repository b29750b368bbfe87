// The entry form's exports: the pop-up's "Excel 数据导出" and "Word 数据导出" of the
// grid's cells, and the queries' "&G.Excel", which hands the query view to the
// workbook export.
#include <QAction>
#include <QMenu>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/ExcelExport.h"
#include "stats/ExportDelivery.h"
#include "stats/GridExport.h"
#include "stats/SubTableGrids.h"
#include "stats/forms/ProfGrid.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/Texcel.h"

namespace stats {

// Builds the two export entries and slots them between the actions already in PopupMenu1, found by
// object name, so those must exist before this runs.
void Tdatawh::AddExportActions() {
  const auto named = [this](const char* name) -> QAction* {
    for (QAction* action : PopupMenu1->actions())
      if (action->objectName() == name) return action;
    return nullptr;
  };
  const auto add = [this](const char* caption, const char* keys, const char* name, QAction* before, auto run) {
    auto* action = new QAction(platform::ToQString(platform::Gbk(caption)), PopupMenu1);
    action->setShortcut(QKeySequence(keys));
    // The object name set here lets a later lookup find the new action as well.
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, run);
    // With no action to stand before, insertAction appends at the menu's end, so a null result
    // from either search still leaves a usable entry.
    PopupMenu1->insertAction(before, action);
    // Adding the action to the form too lets its shortcut work while the pop-up is closed.
    addAction(action);
  };
  const QList<QAction*> actions = PopupMenu1->actions();
  QAction* afterPaste = nullptr;
  // Takes the action that follows Paste; when Paste is last the pointer stays null.
  for (qsizetype i = 0; i + 1 < actions.size(); ++i)
    if (actions[i]->objectName() == "Paste") afterPaste = actions[i + 1];
  add("Excel 数据导出", "Ctrl+O", "ExcelExport", afterPaste, [this] { ExportCellsToExcel(); });
  add("Word 数据导出", "Ctrl+R", "WordExport", named("Remark"), [this] { ExportCellsToWord(); });
}

std::vector<int> Tdatawh::ShownColumnWidths() const {
  std::vector<int> widths;
  for (int c = 0; c < ProfGrid1->columnCount(); ++c) widths.push_back(ProfGrid1->columnWidth(c));
  return widths;
}

void Tdatawh::ExportCellsToExcel() {
  TextGrid cells;
  ProfGrid1->SaveTo(cells);
  platform::Workbook workbook;
  // For sub-table number 5 the sheet is named 第5表.
  const std::string name = platform::Gbk("第") + std::to_string(look_.number) + platform::Gbk("表");
  workbook.sheets.push_back(GridSheet(cells, ShownColumnWidths(), name));
  SaveWorkbook(workbook, ExportUnitName(main_));
}

void Tdatawh::ExportCellsToWord() {
  TextGrid cells;
  ProfGrid1->SaveTo(cells);
  SaveDocument(GridDocument(cells, ShownColumnWidths()), ExportUnitName(main_));
}

// Lays the view out anew from default settings plus the current mode and query, instead of reusing
// layout_.
ExcelSheetSource Tdatawh::QuerySheetSource() {
  LayoutSettings settings;
  settings.mode = mode;
  settings.query = query_;
  TextGrid cells;
  ProfGrid1->SaveTo(cells);
  // After the query's walk `data` stands on its last unit, which names only a query of
  // that one unit.
  const std::string unit = QueryUnitCount() == 1 ? ExcelUnitName(main_) : std::string();
  ExcelSheetSource source = SheetSourceOf(look_, LayOutSubTable(look_, settings), cells, unit, mode == 2);
  // Replaces the widths in the source with those the grid has on screen now.
  source.columnWidths = ShownColumnWidths();
  return source;
}

// Mode 2 has one unit per grid row; any other mode is counted by columns, so the result has
// meaning in the query modes alone.
int Tdatawh::QueryUnitCount() const {
  return mode == 2 ? grids_.StringGrid1.RowCount() : grids_.StringGrid1.ColCount();
}

std::string Tdatawh::QueryExportName() const {
  return QueryUnitCount() == 1 ? ExportUnitName(main_) : look_.title;
}

// Does nothing until the forms' owner has set excel.
void Tdatawh::SaveQueryToExcel() {
  if (excel) excel->savefromtoexcel(*this);
}

}  // namespace stats
