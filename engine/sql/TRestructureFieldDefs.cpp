/*
 * Finds a field number by scanning the items in list order, so the first of several equal names
 * answers and a miss raises.
 */
#include "engine/sql/TRestructureFieldDefs.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Gbk.h"

namespace korvel {

int TRestructureFieldDefs::FieldNumber(std::string_view name) const {
  for (const TRestructureFieldDef& item : items_)
    if (platform::GbkSameTextIgnoreAsciiCase(item.Name, name)) return item.FieldNo;
  platform::DatabaseErrorFmt(platform::dbtext::kFieldNotFound, {name}, &table_);
}

}  // namespace korvel
