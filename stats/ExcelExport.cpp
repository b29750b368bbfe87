/*
 * Turns a unit's sub-tables into the sheets of a workbook. Run walks zb, and for each row
 * SheetOfCurrentTable loads the shared grids, lays the sub-table out, gathers the heads, cells and
 * notes into an ExcelSheetSource and hands that to WriteExcelSheet. The grids are overwritten by
 * each sub-table, so a sheet has to be finished before zb moves on.
 */
#include "stats/ExcelExport.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/CoverText.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableLookRecord.h"
#include "stats/SubTableRecord.h"
#include "stats/TmainData.h"

namespace stats {
namespace {

constexpr int kDefaultColumnPixels = 50;

}  // namespace

ExcelSheetSource SheetSourceOf(const SubTableLook& look, const DatawhLayout& layout, const TextGrid& cells,
                               const std::string& unit, bool rowQuery) {
  ExcelSheetSource source;
  source.number = look.number;
  source.title = look.title;
  source.unit = unit;
  source.leftHead = layout.leftHead;
  source.headText = layout.headText;
  source.stubText = layout.stubText;
  // One width per grid column; a column the head does not reach has the grid's default.
  source.columnWidths = layout.columnWidths;
  // Cuts surplus widths as well as filling missing ones: three widths for a grid of five columns
  // become five, the last two 50 pixels.
  source.columnWidths.resize(static_cast<size_t>(cells.ColCount()), kDefaultColumnPixels);
  source.cells = cells;
  source.rowQuery = rowQuery;
  return source;
}

std::string ExcelUnitName(TmainData& main) {
  return CoverUnitLine(ExportUnitName(main), main.settings().reportUnit);
}

std::string ExportUnitName(TmainData& main) {
  static const std::string kUnit = platform::Gbk("单位");
  return main.data.FieldByName(kUnit)->AsString();
}

ExcelExport::ExcelExport(TmainData& main, SubTableGrids& grids) : main_(main), grids_(grids) {}

// Moves `data` to its first row, so that row's unit is the one exported. zb is left where the loop
// ended: past its last row, or on the sub-table at which goOn returned false.
platform::Workbook ExcelExport::Run(const Progress& goOn) {
  static const std::string kUnit = platform::Gbk("单位"), kOpen = platform::Gbk("《"), kClose = platform::Gbk("》");
  platform::Workbook workbook;
  main_.data.First();
  int sheet = 0;
  for (main_.zb.First(); !main_.zb.Eof(); main_.zb.Next(), ++sheet) {
    const std::string label = main_.data.FieldByName(kUnit)->AsString() + kOpen +
                              main_.zb.FieldByName(platform::Gbk("表名"))->AsString() + kClose;
    if (!goOn(sheet, label)) break;
    workbook.sheets.push_back(SheetOfCurrentTable());
  }
  return workbook;
}

platform::Sheet ExcelExport::SheetOfCurrentTable() {
  my_svld(main_.data, main_.zb, false, grids_);
  const SubTableLook look = ReadSubTableLook(main_.zb);
  // Laid out in the normal view whatever the entry form shows: the numbered view has
  // no head rows, so the figures would cover the unit line.
  LayoutSettings settings;
  settings.mode = 1;
  settings.numberedView = false;
  const DatawhLayout layout = LayOutSubTable(look, settings);
  ExcelSheetSource source = SheetSourceOf(look, layout, grids_.StringGrid1, ExcelUnitName(main_), false);
  std::vector<std::string> appendix;
  // The position in this list is the column number by which ExcelNotes looks a value up.
  for (int c = 0; c < grids_.StringGrid2.ColCount(); ++c) appendix.push_back(grids_.StringGrid2.CellOrEmpty(c, 1));
  source.notes = ExcelNotes(look.notes, appendix, grids_.remark);
  return WriteExcelSheet(source);
}

}  // namespace stats
