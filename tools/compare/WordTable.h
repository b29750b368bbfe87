#pragma once
// WordTable: a table of a WordSelection's document as the report writers drive it.
// The table-wide settings (cells' vertical alignment, font, paragraph alignment, line
// spacing) apply to the cells there are and carry on to rows added later, which copy
// the last row's format. Rows, columns and cells count from 1, as Word's do; a cell
// is counted in its row, so after a merge the cells right of it move one place left.

#include <cstddef>
#include <string>

#include "platform/documents/DocxWriter.h"

namespace tools::compare {

class WordTable {
 public:
  WordTable(platform::DocxDocument& document, size_t bodyIndex) : document_(&document), index_(bodyIndex) {}

  size_t BodyIndex() const { return index_; }
  platform::DocxFormattedTable& Table();
  size_t RowCount() { return Table().rows.size(); }

  // Word's values: 0 top, 1 centred, 3 bottom.
  void SetCellsVerticalAlignment(int wordValue);
  void SetFont(const std::string& gbkName, int points, bool bold);
  void SetParagraphAlignment(int wordAlignment);
  void SetLineSpacingExactly(double points);
  void SetColumnWidth(int column, double points);
  // Border items: -1 top, -2 left, -3 bottom, -4 right, -5 inside horizontal, -6
  // inside vertical; line style 0 none, 1 single.
  void SetBorder(int wordBorder, int lineStyle);
  // A new last row, formatted as the last one, its cells empty.
  void AddRow();
  platform::DocxCell& Cell(int row, int column);
  // Cell (row, column) merged with the cell (row, other) right of it: one cell over
  // both columns, holding the texts of both.
  void Merge(int row, int column, int other);

 private:
  platform::DocxDocument* document_;
  size_t index_;
};

// The settings of a cell's range (all its paragraphs, runs and marks), as WordWriteCell
// makes them. Setting the text replaces the cell's content, keeping the format of its
// first paragraph; a line end in the text starts a new paragraph.
void SetCellText(platform::DocxCell& cell, const std::string& gbk);
void SetCellAlignment(platform::DocxCell& cell, int wordAlignment);
void SetCellFontName(platform::DocxCell& cell, const std::string& gbk);
void SetCellFontSize(platform::DocxCell& cell, int points);
void SetCellBold(platform::DocxCell& cell, bool bold);
void SetCellColor(platform::DocxCell& cell, int wordColor);

}  // namespace tools::compare
