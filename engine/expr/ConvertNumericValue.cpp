/*
 * Lets ConvertStoredValue see only the pairs that IsNumericValuePair accepts; a refused pair
 * returns before output is touched.
 */
#include "engine/expr/ConvertNumericValue.h"

#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/StoredValueConversion.h"

namespace korvel {

bool IsNumericValuePair(uint8_t sourceType, uint8_t targetType) {
  // Equal types count as no pair, so a caller must use such a value directly and not read the
  // false as a failure.
  if (sourceType == targetType) return false;
  return (IsNumberType(sourceType) && IsNumberType(targetType)) ||
         (sourceType == edtTimeStamp && targetType == edtDate) || (sourceType == edtDate && targetType == edtTimeStamp);
}

bool ConvertNumericValue(uint8_t sourceType, const uint8_t* sourceValue, uint8_t targetType, uint8_t targetScale,
                         uint8_t* output) {
  return IsNumericValuePair(sourceType, targetType) &&
         ConvertStoredValue(sourceType, sourceValue, targetType, targetScale, output);
}

}  // namespace korvel
