#pragma once
// Starting a print on the program-wide printer, as every print of the programs starts:
// with no printer to print on, the user is told so and may print into a PDF file
// instead (the file chosen last is offered again); a printer or file that cannot
// start is reported in the programs' words. The caller draws on the printer's canvas
// and ends the job (a SuitePrintJob ends it on every path).

#include <string>

namespace platform {

// True when the job runs.
bool StartPrint(const std::string& title);

}  // namespace platform
