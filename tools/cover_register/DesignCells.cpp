/*
 * Makes cell formats and writes formatted text into a sheet, for the code that draws forms.
 * DesignPut converts its text to GBK and passes it to DesignPutText, which expects GBK already.
 * Ranges are 0-based with both ends included.
 */
#include "tools/cover_register/DesignCells.h"

#include "platform/text/Gbk.h"

namespace tools::cover_register {

platform::CellFormat DesignLook(const char* font, double size, bool bold, platform::HorizontalAlign horizontal,
                                bool framed) {
  platform::CellFormat format;
  format.font = {platform::Gbk(font), bold, size};
  format.horizontal = horizontal;
  format.vertical = platform::VerticalAlign::Center;
  if (framed) format.borders = {1, 1, 1, 1};
  return format;
}

void DesignPutText(platform::Sheet& sheet, const platform::CellRange& range, const std::string& text,
                   const platform::CellFormat& format) {
  // The format goes to every cell of the range, not just the one with the text, so that a merged
  // area is framed on all its sides.
  for (int row = range.firstRow; row <= range.lastRow; ++row)
    for (int column = range.firstColumn; column <= range.lastColumn; ++column) sheet.Cell(row, column).format = format;
  sheet.Cell(range.firstRow, range.firstColumn).text = text;
  // A range of one cell is not merged.
  if (range.lastRow > range.firstRow || range.lastColumn > range.firstColumn) sheet.Merge(range);
}

void DesignPut(platform::Sheet& sheet, const platform::CellRange& range, const char* text,
               const platform::CellFormat& format) {
  DesignPutText(sheet, range, platform::Gbk(text), format);
}

}  // namespace tools::cover_register
