#pragma once
// The three writers of the Word reports. Texts and font names are GBK; alignment,
// colour and size in Word's terms (see WordSelection).
//
// WordWriteLine types the text and a line end, formats what it typed (alignment, font
// name, size, bold, colour) and moves behind it. WordWriteRun types the text without a
// line end and sets the colour only after the move, so its colour is the typing colour
// of what follows while its own text keeps the colour the writer before it left; a
// run and the line after it share one paragraph. WordWriteCell replaces a table
// cell's text and formats the whole cell.

#include <string>

#include "platform/documents/DocxWriter.h"
#include "tools/compare/WordSelection.h"

namespace tools::compare {

void WordWriteLine(WordSelection& selection, int alignment, int color, const std::string& text, bool bold, int size,
                   const std::string& font);
void WordWriteRun(WordSelection& selection, int alignment, int color, const std::string& text, bool bold, int size,
                  const std::string& font);
void WordWriteCell(platform::DocxCell& cell, int alignment, int color, const std::string& text, bool bold, int size,
                   const std::string& font);

}  // namespace tools::compare
