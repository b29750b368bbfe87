#pragma once
// Workbook printing: prints the shown sheets of a Workbook as a spreadsheet program
// prints them: column widths and row heights, merged ranges, frame lines, fills,
// fonts, alignment and wrapping, the print title rows on every page, each sheet's
// paper, orientation, margins, centring and scale (pages laid out by WorkbookPages).
// Hidden sheets are left out. Texts overflow into empty neighbours as on screen.

#include <QWidget>

#include <string>

#include "platform/documents/Workbook.h"

namespace platform {

// The number of pages the workbook prints on.
int WorkbookPageCount(const Workbook& book);

// Prints the workbook on the program's printer (SuitePrinter) as the job `title`; each
// sheet sets the page layout of its pages, and the printer's own layout is put back
// afterwards. False when there is no shown sheet or the print cannot start.
bool PrintWorkbook(const Workbook& book, const std::string& title);

// Shows the print preview of `book` on the program's printer (SuitePrinter), from which
// the user prints or closes it. The printer's page layout is put back afterwards.
void PreviewWorkbook(const Workbook& book, const std::string& title, QWidget* parent);

}  // namespace platform
