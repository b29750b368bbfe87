#pragma once
// The spreadsheet templates the cover and register tool ships in WebPumpOut, designed
// here: the print workbook (the cover and both registers), the two register workbooks
// of 另存为Xls and the address book. The tools fill their cells and grow their data rows
// by copying the last designed one, so every designed row carries the full format.
// All print on A4 landscape; register sheets repeat their column titles on every page.

#include "platform/documents/Workbook.h"

namespace tools::cover_register {

// Template 1: sheets "封面", "省部级离休干部登记表" and "省部级退休干部登记表".
platform::Workbook PrintTemplateWorkbook();
// Template 2: the 离休 register workbook, sheet "省部级离休干部登记表".
platform::Workbook LxRegisterTemplateWorkbook();
// Template 3: the 退休 register workbook, sheet "省部级退休干部登记表".
platform::Workbook TxRegisterTemplateWorkbook();
// Template 7: the address book, sheet "中直".
platform::Workbook AddressBookTemplateWorkbook();

}  // namespace tools::cover_register
