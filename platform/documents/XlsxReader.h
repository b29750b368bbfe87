#pragma once
// Reading an .xlsx workbook (libzip and expat) into a Workbook: the sheets in their
// order with their names, the cells (shared, inline and formula texts, numbers), the
// merged ranges as the file lists them, column widths in characters as a spreadsheet
// program shows them, row heights, each cell's frame lines, alignment, wrapping, fill
// and font, hidden sheets, print title rows and the page set-up.
// A workbook comes from elsewhere: every index and cell address is checked, and a
// part larger than the package limit is refused.

#include <optional>
#include <string>

#include "platform/documents/Workbook.h"

namespace platform {

// The workbook at `winPath`; nothing, with a reason in `error`, when the file is no
// readable .xlsx workbook.
std::optional<Workbook> ReadXlsx(const std::string& winPath, std::string* error = nullptr);

}  // namespace platform
