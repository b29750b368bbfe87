#pragma once
// Writing a Workbook as an .xlsx file (libxlsxwriter). Texts become UTF-8 and line
// breaks LF; numeric cells are written as numbers; every cell keeps its own format,
// also inside a merged range, so a merged range shows the frame lines of its cells.

#include <optional>
#include <string>

#include "platform/documents/Workbook.h"

namespace platform {

// Writes `workbook` at `winPath`, aside first and then over any old file, so a
// failure leaves the old file as it was. False, with a reason in `error`, when the
// workbook has no sheet or no sheet shown, a sheet name is refused, a page set-up is
// out of range, a text is too long for a cell or the file cannot be written.
bool WriteXlsx(const Workbook& workbook, const std::string& winPath, std::string* error = nullptr);

// The bytes of the .xlsx file of `workbook`, as they would be written; nothing, with a
// reason in `error`, when WriteXlsx would refuse the workbook.
std::optional<std::string> XlsxBytes(const Workbook& workbook, std::string* error = nullptr);

}  // namespace platform
