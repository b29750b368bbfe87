#pragma once
// The sub-table definitions `zb` of a report set (<exeDir>data\<set>\zb): creating
// the table and moving a definition between its current row and a BdyRow.

#include <string>

#include "stats/BdyText.h"

namespace korvel {
class TKORVELTable;
}

namespace stats {

// Creates <exeDir>data\ and <exeDir>data\<setNo>\ (existing folders are no error),
// points `zb` at the set's folder, defines and creates the table (fields in order,
// primary index on 编号) and opens it. Raises what the table raises.
void CreateZbTable(korvel::TKORVELTable& zb, const std::string& exeDir, const std::string& setNo);

// The definition of the current row (texts, page sizes and counts as stored).
BdyRow ReadZbRow(korvel::TKORVELTable& zb);
// Stores an imported definition into the current row and posts it; 编号 stays.
void StoreZbRow(korvel::TKORVELTable& zb, const BdyRow& row);

}  // namespace stats
