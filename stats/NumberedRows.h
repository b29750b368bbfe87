#pragma once
// Tables numbered by a key field (`tb`, `zb`): whether the current row's number is
// below the last row's, which decides whether a grid's Down arrow may move on (it
// never appends a row by the arrow).

#include <string>

namespace korvel {
class TKORVELTable;
}

namespace stats {

// False on an empty table and on a row being inserted; the table returns to its row.
bool NumberBelowLastRow(korvel::TKORVELTable& table, const std::string& numberField);

}  // namespace stats
