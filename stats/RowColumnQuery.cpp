/*
 * Cuts one row or one column of a sub-table out of the text stored for each unit and lays the
 * units side by side in a grid, with head lines drawn in text. A stored text holds cells split by
 * "," and rows each closed by ";", up to a remark marker. my_svld1 first gathers the units, then
 * passes each text to StoredRowCells or StoredColumnCells. By row it collects stub lines, by
 * column it grows the head lines in step with the grid columns.
 */
#include "stats/RowColumnQuery.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/CellText.h"
#include "stats/DataTableLayout.h"
#include "stats/DatawhText.h"
#include "stats/GbkLineColumns.h"
#include "stats/SubTableRecord.h"
#include "stats/SubTableText.h"

namespace stats {
namespace {

using platform::Gbk;

// Equals five two-byte GBK characters, so the five line pieces that Append draws per unit are as
// wide as its name piece.
constexpr size_t kPieceBytes = 10;

// Without a marker find gives npos and the whole text counts as cells. The view points into the
// caller's text.
std::string_view CellsOf(std::string_view tableText) { return tableText.substr(0, tableText.find(kRemarkMarker)); }

// The pieces of a by-column head for one unit, and what joins it to the next.
struct HeadLines {
  std::string top, names[3], filler, rule, number;

  void Append(std::string_view name, int k) {
    static const std::string heavy = Gbk("━"), light = Gbk("─");
    const std::vector<std::string> pieces = UnitNamePieces(name);
    top += Repeat(heavy, 5);
    for (int i = 0; i < 3; ++i) names[i] += pieces[i];
    filler += std::string(kPieceBytes, ' ');
    rule += Repeat(light, 5);
    number += "     " + FitToWidth(std::to_string(k), 5);
  }
  // Each joint is two bytes wide on every line, also after the last unit, which keeps the lines
  // equally long.
  void Join(bool last) {
    static const std::string topJoin = Gbk("┯"), ruleJoin = Gbk("┼"), bar = Gbk("│"), heavy = Gbk("━"),
                             light = Gbk("─");
    top += last ? heavy : topJoin;
    rule += last ? light : ruleJoin;
    for (std::string* line : {&names[0], &names[1], &names[2], &filler, &number}) *line += last ? "  " : bar;
  }
};

}  // namespace

// Skips `chosen` - 1 closing ";" and splits what stands before the next: "1,2;3,4;" with chosen 2
// gives "3" and "4". A chosen below 1 reads the first row.
std::vector<std::string> StoredRowCells(std::string_view tableText, int chosen, int columns) {
  std::vector<std::string> cells(std::max(columns, 0));
  std::string_view text = CellsOf(tableText);
  for (int skipped = 1; skipped < chosen; ++skipped) {
    const size_t end = text.find(';');
    if (end == std::string_view::npos) return cells;
    text.remove_prefix(end + 1);
  }
  const size_t end = text.find(';');
  if (end == std::string_view::npos) return cells;  // the row is not stored
  const std::vector<std::string> stored = SplitOn(text.substr(0, end), ",");
  // Surplus stored cells are dropped; missing ones stay empty.
  for (size_t c = 0; c < stored.size() && c < cells.size(); ++c) cells[c] = mytrim(stored[c]);
  return cells;
}

// From "1,2;3,4;" chosen 2 takes "2" and "4". A row too short for the column, or a chosen below 1,
// leaves its cell empty, so later rows keep their places.
std::vector<std::string> StoredColumnCells(std::string_view tableText, int chosen, int rows) {
  std::vector<std::string> cells(std::max(rows, 0));
  std::vector<std::string> stored = SplitOn(CellsOf(tableText), ";");
  stored.pop_back();  // what follows the last ";" is no row
  for (size_t r = 0; r < stored.size() && r < cells.size(); ++r) {
    const std::vector<std::string> rowCells = SplitOn(stored[r], ",");
    if (chosen >= 1 && static_cast<size_t>(chosen) <= rowCells.size()) cells[r] = mytrim(rowCells[chosen - 1]);
  }
  return cells;
}

// Two blanks and 28 bytes of name equal the fifteen two-byte rule characters, which puts the bar
// right above the cross.
std::string UnitStubLines(std::string_view name) {
  static const std::string bar = Gbk("│"), rule = Repeat(Gbk("─"), 15) + Gbk("┼");
  return "  " + FitToWidth(name, 28) + bar + "\r\n" + rule + "\r\n";
}

// With one single-byte character before seven two-byte ones, byte 10 falls inside a character: the
// first piece takes 9 bytes and is padded to 10, the second takes the other 6. Blank pieces then
// go in front, so short names sit at the bottom.
std::vector<std::string> UnitNamePieces(std::string_view name) {
  std::vector<std::string> pieces;
  std::string_view rest = name;
  while (!rest.empty() && pieces.size() < 3) {
    const std::string piece = CutToWidth(rest, kPieceBytes);
    // A cut before a two-byte character leaves that character for the next piece.
    const size_t taken = rest.size() <= kPieceBytes ? rest.size() : GbkCharStart(rest, kPieceBytes);
    pieces.push_back(FitToWidth(piece, kPieceBytes));
    rest.remove_prefix(taken);
  }
  while (pieces.size() < 3) pieces.insert(pieces.begin(), std::string(kPieceBytes, ' '));
  return pieces;
}

// `zb` has to stand on the wanted sub-table, as its number and size are read from the current row.
// `data` is left behind its last unit.
QueryHeads my_svld1(korvel::TKORVELTable& data, korvel::TKORVELTable& zb, TextGrid& tableGrid, int chosen,
                    bool byColumn) {
  const int number = zb.FieldByName(Gbk("编号"))->AsInteger();
  const SubTableSize size = ReadSubTableSize(zb);
  const std::string field = TableTextFieldName(number), nameField = Gbk("单位");
  std::vector<std::pair<std::string, std::string>> units;  // name, table text
  for (data.First(); !data.Eof(); data.Next())
    units.emplace_back(data.FieldByName(nameField)->AsString(), data.FieldByName(field)->AsString());

  QueryHeads heads;
  const int count = static_cast<int>(units.size());
  // The grid is sized by columns, then rows; the unit count is needed here, hence the units are
  // gathered beforehand.
  tableGrid.Resize(byColumn ? count : size.columns, byColumn ? size.rows : count);
  tableGrid.Clear();
  HeadLines lines;
  for (int k = 0; k < count; ++k) {
    const auto& [name, text] = units[k];
    if (!byColumn) {
      heads.unitStubs += UnitStubLines(name);
      const std::vector<std::string> cells = StoredRowCells(text, chosen, size.columns);
      for (int c = 0; c < size.columns; ++c) tableGrid.Cells(c, k) = cells[c];
      continue;
    }
    const std::vector<std::string> cells = StoredColumnCells(text, chosen, size.rows);
    for (int r = 0; r < size.rows; ++r) tableGrid.Cells(k, r) = cells[r];
    lines.Append(name, k + 1);
    lines.Join(k + 1 == count);
  }
  // Without units the head texts stay empty, not bare line breaks.
  if (byColumn && count > 0) {
    heads.headBlock = lines.top + "\r\n" + lines.names[0] + "\r\n" + lines.names[1] + "\r\n" + lines.names[2];
    heads.filler = lines.filler;
    heads.numberBlock = lines.rule + "\r\n" + lines.number;
    heads.units = count;
  }
  return heads;
}

}  // namespace stats
