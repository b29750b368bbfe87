/*
 * Types or replaces text first and formats it afterwards, because the settings act on what the
 * text call has just selected or built.
 */
#include "tools/compare/WordWriters.h"

#include "tools/compare/WordTable.h"

namespace tools::compare {

void WordWriteLine(WordSelection& selection, int alignment, int color, const std::string& text, bool bold, int size,
                   const std::string& font) {
  selection.SetText(text + "\r\n");
  selection.SetAlignment(alignment);
  selection.SetFontName(font);
  selection.SetFontSize(size);
  selection.SetBold(bold);
  selection.SetColor(color);
  // Ends the selection, so that the next writer's text does not replace this line.
  selection.MoveRight();
}

void WordWriteRun(WordSelection& selection, int alignment, int color, const std::string& text, bool bold, int size,
                  const std::string& font) {
  selection.SetText(text);
  selection.SetAlignment(alignment);
  selection.SetFontName(font);
  selection.SetFontSize(size);
  selection.SetBold(bold);
  selection.MoveRight();
  selection.SetColor(color);
}

void WordWriteCell(platform::DocxCell& cell, int alignment, int color, const std::string& text, bool bold, int size,
                   const std::string& font) {
  // Must come first: it rebuilds the paragraphs and leaves at least one, which the font setters
  // below need.
  SetCellText(cell, text);
  SetCellAlignment(cell, alignment);
  SetCellFontName(cell, font);
  SetCellFontSize(cell, size);
  SetCellBold(cell, bold);
  SetCellColor(cell, color);
}

}  // namespace tools::compare
