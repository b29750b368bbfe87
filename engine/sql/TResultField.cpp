/*
 * Maps aggregate operators to result kinds and fills in a select item's names.
 */
#include "engine/sql/TResultField.h"

#include "engine/expr/ExpTokenCodes.h"

namespace korvel {

uint8_t ResultAggregateKindOf(uint8_t op) {
  switch (op) {
    case eoSum: return rakSum;
    case eoRunSum: return rakRunSum;
    case eoMin: return rakMin;
    case eoMax: return rakMax;
    case eoAvg: return rakAvg;
    case eoCount: return rakCount;
    default: return rakNone;
  }
}

void TResultField::SetName(const std::string& name) {
  ColumnName = name;
  // A display name set earlier stays: SetName("A") and then SetName("B") leave ColumnName "B" but
  // DisplayName "A".
  if (DisplayName.empty() && name != "*") DisplayName = name;
}

}  // namespace korvel
