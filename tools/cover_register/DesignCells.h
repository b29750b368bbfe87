#pragma once

#include <string>

#include "platform/documents/Workbook.h"

namespace tools::cover_register {

// The font of a template's body text.
inline constexpr const char* kBodyFont = "宋体";

// The look of a designed template cell: a font, vertically centred, framed on all four
// sides when asked.
platform::CellFormat DesignLook(const char* font, double size, bool bold, platform::HorizontalAlign horizontal,
                                bool framed = false);

// Writes `text` (already GBK) at the range's first cell; a range of more than one cell
// is merged and every cell of it takes the format, so frame lines show along the whole
// merged range. Rows and columns count from 0.
void DesignPutText(platform::Sheet& sheet, const platform::CellRange& range, const std::string& text,
                   const platform::CellFormat& format);

// The same for a UTF-8 source literal.
void DesignPut(platform::Sheet& sheet, const platform::CellRange& range, const char* text,
               const platform::CellFormat& format);

}  // namespace tools::cover_register
