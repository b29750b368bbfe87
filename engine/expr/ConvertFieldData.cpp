/*
 * Rewrites a field value inside its own buffer: the cases that need no conversion are settled
 * first, then the source is copied aside, the buffer is zeroed and the type pair picks the route.
 * Bytes on either side mean a raw copy, text sources go through TextTo, text targets through
 * ValueText and WriteText, and the remaining pairs go to ConvertStoredValue. The helpers rely on
 * the buffer being zeroed beforehand, because several failure paths return false without writing
 * anything. Text that does not read arrives as an EConvertError, which is caught here and becomes
 * a false result.
 */
#include "engine/expr/ConvertFieldData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/EngineBcd.h"
#include "engine/base/EngineValueTexts.h"
#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/StoredValueConversion.h"
#include "engine/expr/StoredValueForms.h"
#include "platform/text/NumberText.h"

namespace korvel {

namespace {

// The second bytes type; every conversion treats it exactly like bytes.
constexpr uint8_t kBytesSecondForm = 15;

bool IsBytesType(uint8_t type) { return type == edtBytes || type == kBytesSecondForm; }

// Asked about the source type only; a target type is judged later by the branch that handles the
// pair.
bool HasConversions(uint8_t type) {
  return type == edtString || type == edtDate || type == edtBoolean || IsNumberType(type) || IsBytesType(type) ||
         type == edtTime || type == edtTimeStamp;
}

void WriteText(std::string_view text, uint8_t* buffer) {
  // One byte is kept back for the closing zero, so in a 251-byte buffer a text longer than 250
  // bytes is cut to 250.
  size_t length = std::min<size_t>(text.size(), kFieldValueRoom - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
}

// The currency value as the shortest decimal text: "12.5", "-0.0001", "3".
std::string CurrencyText(Currency value) {
  // The negation is done in unsigned arithmetic because the lowest Currency value has no positive
  // counterpart, and negating it as a signed number would overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / kCurrencyOne);
  // Adding kCurrencyOne keeps the leading zeros of the fraction, and substr(1) drops the extra 1
  // again: with a unit of 10000, a remainder of 1 becomes "10001" and then "0001". A fraction of
  // zeros only is erased completely, since npos + 1 is 0.
  std::string fraction = std::to_string(magnitude % kCurrencyOne + kCurrencyOne).substr(1);
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return fraction.empty() ? text : text + "." + fraction;
}

// The engine text of a stored value; nothing for a value that has no text (a day
// number outside years 1 to 9999, a time outside the day, a damaged BCD).
std::optional<std::string> ValueText(uint8_t type, const uint8_t* source) {
  // Scratch space whose content is never read: the date and time cases call ConvertStoredValue
  // only for its verdict on whether the value is valid, and then format from the source itself.
  uint8_t converted[kFieldValueRoom] = {};
  switch (type) {
    case edtDate:
      if (!ConvertStoredValue(edtDate, source, edtTimeStamp, 0, converted)) return std::nullopt;
      return DateToEngineText(DayNumberToDateTime(ReadStoredValue<int32_t>(source)));
    case edtTime:
      if (!ConvertStoredValue(edtTime, source, edtTimeStamp, 0, converted)) return std::nullopt;
      return TimeToEngineText(MillisecondsToDateTime(ReadStoredValue<int32_t>(source)), true);
    case edtTimeStamp:
      if (!ConvertStoredValue(edtTimeStamp, source, edtDate, 0, converted)) return std::nullopt;
      // A fraction of a millisecond is rounded away before the value is split into date and time.
      return TimeStampToEngineText(TimeStampValueToDateTime(std::nearbyint(ReadStoredValue<double>(source))), true);
    case edtBoolean: return BooleanToEngineText(ReadStoredValue<uint16_t>(source) != 0);
    case edtSmallInt: return platform::IntToText(ReadStoredValue<int16_t>(source));
    case edtInteger: return platform::IntToText(ReadStoredValue<int32_t>(source));
    case edtWord: return platform::IntToText(ReadStoredValue<uint16_t>(source));
    case edtLargeInt: return platform::IntToText(ReadStoredValue<int64_t>(source));
    case edtFloat: return FloatToEngineText(ReadStoredValue<double>(source));
    case edtBCD:
      try {
        return CurrencyText(BCDToCurrency(source));
      } catch (const platform::EConvertError&) {
        return std::nullopt;
      }
    default: return std::nullopt;
  }
}

// A whole decimal number of at most 32 bits (64 for a large integer), then checked
// against the target type's range.
bool TextToInteger(std::string_view text, uint8_t targetType, uint8_t* buffer) {
  // A failure leaves the buffer as the caller zeroed it, which is the failure value 0.
  std::optional<int64_t> value = platform::TextToInt(text);
  if (!value) return false;
  // This bound is the same for the narrower types: 70000 for a small integer passes here and is
  // refused by ConvertStoredValue below, while 3000000000 stops here.
  if (targetType != edtLargeInt && (*value < std::numeric_limits<int32_t>::min() ||
                                    *value > std::numeric_limits<int32_t>::max()))
    return false;
  uint8_t wide[8];
  WriteStoredValue<int64_t>(wide, *value);
  if (targetType == edtLargeInt) return std::memcpy(buffer, wide, 8), true;
  return ConvertStoredValue(edtLargeInt, wide, targetType, 0, buffer);
}

// What a date, time or timestamp target holds when its text does not read: the
// date-time zero, 1899-12-30 at midnight.
void WriteDateTimeZero(uint8_t targetType, uint8_t* buffer) {
  // A time needs no line of its own, because midnight is 0 milliseconds and the buffer is already
  // zeroed.
  if (targetType == edtDate) WriteStoredValue<int32_t>(buffer, kDateDelta);
  if (targetType == edtTimeStamp) WriteStoredValue<double>(buffer, double(kDateDelta) * kMillisecondsPerDay);
}

// Expects a zeroed buffer. The engine's text readers throw on malformed text, whereas
// TextToInteger reports failure by its return value.
bool TextTo(std::string_view text, uint8_t targetType, uint8_t targetScale, uint8_t* buffer) {
  try {
    switch (targetType) {
      case edtDate: WriteStoredValue<int32_t>(buffer, DateTimeToDayNumber(EngineTextToDate(text))); return true;
      case edtTime: WriteStoredValue<int32_t>(buffer, DateTimeToMilliseconds(EngineTextToTime(text))); return true;
      case edtTimeStamp:
        WriteStoredValue<double>(buffer, DateTimeToTimeStampValue(EngineTextToTimeStamp(text)));
        return true;
      case edtBoolean: WriteStoredValue<uint16_t>(buffer, EngineTextToBoolean(text) ? 1 : 0); return true;
      case edtFloat: WriteStoredValue<double>(buffer, EngineTextToFloat(text)); return true;
      case edtBCD: CurrencyToBCD(targetScale, EngineTextToCurrency(text), buffer); return true;
      case edtSmallInt: case edtInteger: case edtWord: case edtLargeInt:
        return TextToInteger(text, targetType, buffer);
      default: return false;
    }
  } catch (const platform::EConvertError&) {
    // Clears whatever a conversion may have written before it threw, so the failure value does not
    // depend on how far it got.
    std::memset(buffer, 0, kFieldValueRoom);
    WriteDateTimeZero(targetType, buffer);
    return false;
  }
}

}  // namespace

bool ConvertFieldData(uint8_t sourceType, uint8_t sourceSize, uint8_t /*sourceScale*/, uint8_t targetType,
                      uint8_t targetSize, uint8_t targetScale, uint8_t* buffer) {
  // The smallest of the three sizes bounds the string and bytes copies: a 20-byte value going to a
  // 10-byte column keeps 10 bytes.
  const size_t keptBytes = std::min<size_t>({sourceSize, targetSize, kFieldValueRoom});
  if (sourceType == targetType || (IsBytesType(sourceType) && IsBytesType(targetType))) {
    // The fill starts at the closing zero or at the cut, whichever comes first, so "abcdef" for a
    // target of 4 becomes "abcd" and no old bytes remain behind a shorter text.
    if (sourceType == edtString)
      std::fill(buffer + strnlen(reinterpret_cast<char*>(buffer), keptBytes), buffer + kFieldValueRoom, 0);
    else if (IsBytesType(sourceType))
      std::fill(buffer + keptBytes, buffer + kFieldValueRoom, 0);
    return true;
  }
  // Has to stay ahead of the zeroing below, since such a value is handed back unchanged.
  if (!HasConversions(sourceType)) return true;
  if (targetType == edtBlob) {
    if (!IsBytesType(sourceType)) std::memset(buffer, 0, kFieldValueRoom);
    return false;
  }

  // Source and target share one buffer, so the source is moved out before the target is written
  // over it.
  uint8_t source[kFieldValueRoom];
  std::memcpy(source, buffer, kFieldValueRoom);
  std::memset(buffer, 0, kFieldValueRoom);

  // Tested before the string branches, so a string going to bytes, or bytes going to a string, is
  // copied as it stands and not parsed or formatted.
  if (IsBytesType(sourceType) || IsBytesType(targetType)) {
    std::memcpy(buffer, source, keptBytes);
    return true;
  }
  if (sourceType == edtString) {
    const char* text = reinterpret_cast<const char*>(source);
    // The text ends at its closing zero or at the end of the buffer; sourceSize does not limit it
    // here.
    return TextTo(std::string_view(text, strnlen(text, kFieldValueRoom)), targetType, targetScale, buffer);
  }
  if (targetType == edtString) {
    std::optional<std::string> text = ValueText(sourceType, source);
    if (text) WriteText(*text, buffer);
    return text.has_value();
  }
  return ConvertStoredValue(sourceType, source, targetType, targetScale, buffer);
}

}  // namespace korvel
