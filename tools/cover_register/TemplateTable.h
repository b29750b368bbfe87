#pragma once
// WebPumpOut, the table of spreadsheet templates in the working file and its blank
// copy: the seven rows by number, name and 备注, and the workbooks the tools design
// for their own rows. A template is used by saving its workbook bytes to a file.

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"

namespace tools::cover_register {

// Template numbers the cover and register tool looks up.
enum TemplateId { kPrintTemplate = 1, kLxRegisterTemplate = 2, kTxRegisterTemplate = 3, kAddressBookTemplate = 7 };

// Writes what the table lacks: a missing row with its number, name and 备注, and the
// designed workbook of a row that has none. A workbook already there is kept. All in
// one transaction. The numbers of the rows written to, in order.
std::vector<int> CompleteTemplateTable(platform::access::TADOConnection& connection);

// The workbook bytes of the template row `id` as "Select * From WebPumpOut Where
// TemplateID=<id>" reads them; empty when the row is missing or holds none. The
// database layer's error reaches the caller.
std::string TemplateBytes(platform::access::TADOConnection& connection, int id);

}  // namespace tools::cover_register
