/*
 * Checks texts by converting them and dropping the result. Integer kinds share one range test on a
 * 64-bit number; the other kinds run the engine's own readers and take an EConvertError as a no,
 * so a text passes exactly when its EngineTextTo function accepts it. ParseDateTimeField uses the
 * date and time readers too, but stores the result over the text it has read.
 */
#include "engine/base/EngineTextValidators.h"

#include <optional>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineDates.h"
#include "engine/base/EngineValueTexts.h"
#include "platform/text/NumberText.h"

namespace korvel {

namespace {

bool IsIntegerTextWithin(std::string_view text, int64_t lowest, int64_t highest) {
  std::optional<int64_t> value = platform::TextToInt(text);
  return value && *value >= lowest && *value <= highest;
}

// True when the conversion raises no conversion error.
template <typename Conversion>
bool Converts(Conversion conversion, std::string_view text) {
  // Only EConvertError means an invalid text; any other exception passes on to the caller.
  try {
    conversion(text);
    return true;
  } catch (const platform::EConvertError&) {
    return false;
  }
}

}  // namespace

bool IsValidWordText(std::string_view text) { return IsIntegerTextWithin(text, 0, 65535); }
bool IsValidIntegerText(std::string_view text) { return IsIntegerTextWithin(text, INT32_MIN, INT32_MAX); }
bool IsValidSmallIntText(std::string_view text) { return IsIntegerTextWithin(text, -32768, 32767); }
bool IsValidLargeIntText(std::string_view text) { return platform::TextToInt(text).has_value(); }
bool IsValidBooleanText(std::string_view text) { return Converts(EngineTextToBoolean, text); }
bool IsValidFloatText(std::string_view text) { return Converts(EngineTextToFloat, text); }
bool IsValidCurrencyText(std::string_view text) { return Converts(EngineTextToCurrency, text); }
bool IsValidDateText(std::string_view text) { return Converts(EngineTextToDate, text); }
bool IsValidTimeStampText(std::string_view text) { return Converts(EngineTextToTimeStamp, text); }
bool IsValidTimeText(std::string_view text) { return Converts(EngineTextToTime, text); }

bool ParseDateTimeField(uint8_t* buffer, size_t capacity, int fieldType) {
  TDateTime (*reader)(std::string_view) = nullptr;
  size_t valueSize = 4;
  switch (fieldType) {
    case 2: reader = EngineTextToDate; break;
    case 10: reader = EngineTextToTime; break;
    case 11: reader = EngineTextToTimeStamp; valueSize = 8; break;
    default: return true;
  }
  // The terminator may be missing: a text that fills the buffer ends at its capacity.
  const void* end = std::memchr(buffer, 0, capacity);
  const std::string_view text(reinterpret_cast<const char*>(buffer),
                              end ? static_cast<const uint8_t*>(end) - buffer : capacity);
  TDateTime value = 0;
  bool parsed = true;
  // The text is a view into the buffer, so reading must be finished before the first byte of the
  // value is stored.
  try {
    value = reader(text);
  } catch (const platform::EConvertError&) {
    parsed = false;
  }
  // Comes before every store: a timestamp needs 8 bytes, a date or time 4.
  if (capacity < valueSize) return false;
  switch (fieldType) {
    case 2: PutI32(buffer, DateTimeToDayNumber(value)); break;
    case 10: PutI32(buffer, DateTimeToMilliseconds(value)); break;
    default: PutDouble(buffer, DateTimeToTimeStampValue(value));
  }
  return parsed;
}

}  // namespace korvel
