#pragma once
// The question for an Excel workbook to import, as the import commands ask it: the
// file dialog starts in "c:\" (a drive of the drive settings) with the caller's
// filter, and a name typed without "." gets ".XLS". The name is then found without
// regard to case, as every path is.

#include <optional>
#include <string>

namespace stats {

// The chosen workbook (Windows form), nothing when none was chosen.
std::optional<std::string> ChooseXlsWorkbook(const std::string& filter);

// `winPath` with ".XLS" added when its file name has no ".".
std::string WithXlsExtension(const std::string& winPath);

}  // namespace stats
