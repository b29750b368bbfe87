#pragma once
// Prints the check report on the program-wide printer, laid out for the printer's
// page width (see stats/CheckReportPages.h).

#include <string>

namespace stats {

// False when the printer could not start the print.
bool PrintCheckReport(const std::string& report);

}  // namespace stats
