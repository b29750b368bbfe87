/*
 * Checks a text against a numeric field type code by handing it to that type's validator, after
 * trying the CURRENT_ keywords for dates, times and timestamps. An empty text passes before the
 * type is looked at.
 */
#include "engine/expr/FieldValueConversion.h"

#include "engine/base/EngineTextValidators.h"
#include "platform/Gbk.h"

namespace korvel {
namespace {
bool Is(std::string_view text, std::string_view keyword) { return platform::GbkSameTextIgnoreAsciiCase(text, keyword); }
}  // namespace

bool IsValidFieldValueText(std::string_view text, uint8_t fieldType) {
  if (text.empty()) return true;
  switch (fieldType) {
    case 2:
      return Is(text, "CURRENT_DATE") || IsValidDateText(text);
    case 4:
      return IsValidBooleanText(text);
    case 5:
      return IsValidSmallIntText(text);
    case 6:
      return IsValidIntegerText(text);
    case 7:
      return IsValidFloatText(text);
    case 8:
      return IsValidCurrencyText(text);
    case 10:
      return Is(text, "CURRENT_TIME") || IsValidTimeText(text);
    // A timestamp takes a date or a time alone as well, so CURRENT_DATE passes here and for type
    // 2, but not as a keyword for type 10.
    case 11:
      return Is(text, "CURRENT_TIMESTAMP") || Is(text, "CURRENT_DATE") || Is(text, "CURRENT_TIME") ||
             IsValidDateText(text) || IsValidTimeStampText(text) || IsValidTimeText(text);
    case 12:
      return IsValidWordText(text);
    case 18:
      return IsValidLargeIntText(text);
    default:
      return true;
  }
}

}  // namespace korvel
