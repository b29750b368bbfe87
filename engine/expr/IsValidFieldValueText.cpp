/*
 * Decides whether a text can stand as a value of a field type: the type selects one validator, and
 * date and time types first compare the text with their keywords, ignoring ASCII case. Nothing is
 * converted or stored; the answer is only yes or no.
 */
#include "engine/expr/IsValidFieldValueText.h"

#include "engine/base/EngineTextValidators.h"
#include "engine/base/FieldTypes.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {
bool Is(std::string_view text, std::string_view keyword) { return platform::GbkSameTextIgnoreAsciiCase(text, keyword); }
}  // namespace

bool IsValidFieldValueText(std::string_view text, uint8_t fieldType) {
  if (text.empty()) return true;
  switch (fieldType) {
    case edtDate:
      return Is(text, "CURRENT_DATE") || IsValidDateText(text);
    case edtBoolean:
      return IsValidBooleanText(text);
    case edtSmallInt:
      return IsValidSmallIntText(text);
    case edtInteger:
      return IsValidIntegerText(text);
    case edtFloat:
      return IsValidFloatText(text);
    case edtBCD:
      return IsValidCurrencyText(text);
    case edtTime:
      return Is(text, "CURRENT_TIME") || IsValidTimeText(text);
    // The widest case: any of the three keywords, or a date, timestamp or time text, is enough.
    // "current_time" passes here and for edtTime, while edtDate leaves it to IsValidDateText.
    case edtTimeStamp:
      return Is(text, "CURRENT_TIMESTAMP") || Is(text, "CURRENT_DATE") || Is(text, "CURRENT_TIME") ||
             IsValidDateText(text) || IsValidTimeStampText(text) || IsValidTimeText(text);
    case edtWord:
      return IsValidWordText(text);
    case edtLargeInt:
      return IsValidLargeIntText(text);
    // Types without a case, strings among them, accept any text.
    default:
      return true;
  }
}

}  // namespace korvel
