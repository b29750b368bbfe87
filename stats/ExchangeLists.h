#pragma once
// ExchangeLists: what the selection forms of the exchange functions list: the units
// of a data table or of a batch, the sets of a manifest or of a DOS set list, the
// sub-tables of a set, and which of them a search finds.

#include <string>
#include <utility>
#include <vector>

#include "engine/sql/TKORVELTable.h"

namespace stats {

// Every row of an open table with 编号 and 单位, as its number and "<编号>.<单位>", in
// table order, its filter switched off.
std::vector<std::pair<int, std::string>> UnitItemsOf(korvel::TKORVELTable& table);
// The report sets of a system in the catalogue (归口 = the system number) as
// "<编号>.<名称>"; the catalogue is left unfiltered.
std::vector<std::string> SetItemsOfSystem(korvel::TKORVELTable& tb, const std::string& systemNumber);
// Every row of a set's zb as "<编号>.<表名>".
std::vector<std::string> SubTableItemsOf(korvel::TKORVELTable& zb);
// Every record of a DOS set list tb<m>.dbf as "<目录>.<表名>"; empty when the reader
// refuses it.
std::vector<std::string> DosSetItemsOf(const std::string& winPath);

// The items of the units a search text finds: by numbers when the text, its ranges
// expanded (searfx) and trimmed, starts with a digit, else the items containing the
// text (all for an empty one).
std::vector<std::string> FindUnitItems(const std::vector<std::pair<int, std::string>>& units,
                                       const std::string& input);

}  // namespace stats
