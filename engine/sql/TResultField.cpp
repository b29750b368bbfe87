#include "engine/sql/TResultField.h"

namespace korvel {

void TResultField::SetName(const std::string& name) {
  ColumnName = name;
  if (DisplayName.empty() && name != "*") DisplayName = name;
}

}  // namespace korvel
