/*
 * Compares numbers by visiting the table's last row and coming back, so the table's own cursor
 * moves during the call.
 */
#include "stats/NumberedRows.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"

namespace stats {

bool NumberBelowLastRow(korvel::TKORVELTable& table, const std::string& numberField) {
  if (table.IsEmpty() || table.State() == platform::dsInsert) return false;
  const int32_t current = table.FieldByName(numberField)->AsInteger();
  const platform::TBookmark bookmark = table.GetBookmark();
  table.Last();
  const int32_t last = table.FieldByName(numberField)->AsInteger();
  table.GotoBookmark(bookmark);
  // Strict: on row 3 with last 5 true, on the last row itself false.
  return current < last;
}

}  // namespace stats
