/*
 * Converts a stored value by reading it into a wider intermediate, range-checking that and writing
 * the target's form. Integers pass through a 64-bit value, BCD through Currency, a whole number of
 * ten-thousandths, and timestamps through whole milliseconds. ConvertStoredValue chooses the route
 * from the pair of types and calls one of the helpers above it, which report a refusal as false or
 * an empty optional. The helpers write into a local buffer, copied to the caller's once the
 * conversion has succeeded. Nothing is kept between calls.
 */
#include "engine/expr/StoredValueConversion.h"

#include <cmath>
#include <limits>
#include <optional>

#include "platform/errors/EConvertError.h"
#include "engine/base/EngineBcd.h"
#include "engine/base/EngineDates.h"
#include "engine/expr/ConvertFieldData.h"
#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/StoredValueForms.h"

namespace korvel {

namespace {

// 2^63 is exact as a double, while the largest int64_t is not and would round up to it. Upper
// bounds against this constant are therefore strict.
constexpr double kTwoTo63 = 9223372036854775808.0;

// A day of the years 1 to 9999.
bool IsValidDayNumber(int32_t day) {
  int year = 0, month = 0, dayOfMonth = 0;
  return DecodeDayNumber(day, year, month, dayOfMonth);
}

bool IsValidTimeOfDay(int64_t milliseconds) { return milliseconds >= 0 && milliseconds < kMillisecondsPerDay; }

// An integer source as a 64-bit value: signed types sign-extended, the word
// zero-extended.
bool IsIntegerType(uint8_t type) {
  return type == edtSmallInt || type == edtInteger || type == edtWord || type == edtLargeInt;
}

// An empty result doubles as the type test: ConvertStoredValue then goes on to the float and BCD
// routes.
std::optional<int64_t> ReadInteger(uint8_t type, const uint8_t* source) {
  switch (type) {
    case edtSmallInt: return ReadStoredValue<int16_t>(source);
    case edtInteger: return ReadStoredValue<int32_t>(source);
    case edtWord: return ReadStoredValue<uint16_t>(source);
    case edtLargeInt: return ReadStoredValue<int64_t>(source);
    default: return std::nullopt;
  }
}

template <typename T>
bool WriteInRange(int64_t value, uint8_t* target) {
  // The limits of T widen to 64 bits before the comparison, so the test precedes any narrowing:
  // 40000 fits a word but is refused as a small integer.
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return false;
  WriteStoredValue<T>(target, static_cast<T>(value));
  return true;
}

bool WriteInteger(int64_t value, uint8_t targetType, uint8_t* target) {
  switch (targetType) {
    case edtSmallInt: return WriteInRange<int16_t>(value, target);
    case edtInteger: return WriteInRange<int32_t>(value, target);
    case edtWord: return WriteInRange<uint16_t>(value, target);
    case edtLargeInt: return WriteInRange<int64_t>(value, target);
    default: return false;
  }
}

// A float truncated toward zero; nothing for a value beyond 64 bits, infinities and NaN.
std::optional<int64_t> TruncatedFloat(double value) {
  double whole = std::trunc(value);
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The test
  // must come before the cast, which is undefined for a double outside the 64-bit range.
  if (!(whole >= -kTwoTo63 && whole < kTwoTo63)) return std::nullopt;
  return static_cast<int64_t>(whole);
}

bool WriteBCD(Currency value, uint8_t targetScale, uint8_t* target) {
  try {
    CurrencyToBCD(targetScale, value, target);
    return true;
  } catch (const platform::EConvertError&) {
    return false;
  }
}

bool WriteIntegerAsBCD(int64_t value, uint8_t targetScale, uint8_t* target) {
  Currency currency = 0;
  // Scaling by 10,000 can overflow: 922,337,203,685,477 still fits, one more is refused.
  if (__builtin_mul_overflow(value, kCurrencyOne, &currency)) return false;
  return WriteBCD(currency, targetScale, target);
}

// value * 10,000 rounded, halves to the even neighbour.
bool WriteFloatAsBCD(double value, uint8_t targetScale, uint8_t* target) {
  // nearbyint follows the current rounding mode; halves go to even under the default one. 0.03125
  // gives 312.5 and becomes 312, 0.09375 gives 937.5 and becomes 938.
  double scaled = std::nearbyint(value * kCurrencyOne);
  if (!(scaled >= -kTwoTo63 && scaled < kTwoTo63)) return false;
  return WriteBCD(static_cast<Currency>(scaled), targetScale, target);
}

bool ReadBCD(const uint8_t* source, Currency& value) {
  try {
    value = BCDToCurrency(source);
    return true;
  } catch (const platform::EConvertError&) {
    return false;
  }
}

bool IntegerTo(int64_t value, uint8_t targetType, uint8_t targetScale, uint8_t* target) {
  switch (targetType) {
    // A large integer beyond 2^53 may lose its low digits here and is still accepted:
    // 9007199254740993 becomes 9007199254740992.
    case edtFloat: WriteStoredValue<double>(target, static_cast<double>(value)); return true;
    case edtBCD: return WriteIntegerAsBCD(value, targetScale, target);
    default: return WriteInteger(value, targetType, target);
  }
}

bool FloatTo(double value, uint8_t targetType, uint8_t targetScale, uint8_t* target) {
  if (targetType == edtBCD) return WriteFloatAsBCD(value, targetScale, target);
  std::optional<int64_t> whole = TruncatedFloat(value);
  // The range is tested after truncation, so 32767.9 fits a small integer as 32767 and -0.5 fits a
  // word as 0.
  return whole && WriteInteger(*whole, targetType, target);
}

bool BCDTo(const uint8_t* source, uint8_t targetType, uint8_t* target) {
  Currency value = 0;
  if (!ReadBCD(source, value)) return false;
  if (targetType == edtFloat) {
    // The cast comes before the division to keep the fraction: 15000 gives 1.5, where the integer
    // division below gives 1.
    WriteStoredValue<double>(target, static_cast<double>(value) / kCurrencyOne);
    return true;
  }
  return WriteInteger(value / kCurrencyOne, targetType, target);
}

bool TimeStampTo(double value, uint8_t targetType, uint8_t* target) {
  // Rounding to a whole millisecond before the split lets a fraction carry into the next day:
  // 172,799,999.7 becomes day 2 at midnight, not the last millisecond of day 1.
  std::optional<int64_t> milliseconds = TruncatedFloat(std::nearbyint(value));
  if (!milliseconds || *milliseconds < 0) return false;
  int64_t day = *milliseconds / kMillisecondsPerDay;
  // The day is checked even when just the time is wanted, so a value below 86,400,000, which is
  // day 0, yields no time either. The limit test guards the narrowing cast.
  if (day > std::numeric_limits<int32_t>::max() || !IsValidDayNumber(static_cast<int32_t>(day))) return false;
  int32_t part = targetType == edtDate ? static_cast<int32_t>(day)
                                       : static_cast<int32_t>(*milliseconds % kMillisecondsPerDay);
  WriteStoredValue<int32_t>(target, part);
  return true;
}

bool WriteTimeStamp(int32_t day, int64_t milliseconds, uint8_t* target) {
  if (!IsValidDayNumber(day) || !IsValidTimeOfDay(milliseconds)) return false;
  // The product is formed in double because it outgrows 32 bits within a month of days; for valid
  // days it stays below 2^53 and is exact.
  WriteStoredValue<double>(target, static_cast<double>(day) * kMillisecondsPerDay + static_cast<double>(milliseconds));
  return true;
}

}  // namespace

bool IsNumberType(uint8_t type) {
  switch (type) {
    case edtSmallInt: case edtInteger: case edtFloat: case edtBCD: case edtWord: case edtLargeInt: return true;
    default: return false;
  }
}

bool ConvertStoredValue(uint8_t sourceType, const uint8_t* source, uint8_t targetType, uint8_t targetScale,
                        uint8_t* target) {
  uint8_t converted[kFieldValueRoom] = {};
  bool done = false;
  // Equal types give false just as a refused value does, so a caller has to copy such a value
  // itself.
  if (targetType == sourceType) return false;
  if (IsNumberType(sourceType) && IsNumberType(targetType)) {
    if (std::optional<int64_t> value = ReadInteger(sourceType, source))
      done = IntegerTo(*value, targetType, targetScale, converted);
    else if (sourceType == edtFloat)
      done = FloatTo(ReadStoredValue<double>(source), targetType, targetScale, converted);
    else
      done = BCDTo(source, targetType, converted);
  } else if (targetType == edtBoolean && (sourceType == edtSmallInt || sourceType == edtWord)) {
    WriteStoredValue<uint16_t>(converted, NormalizeBoolean(ReadStoredValue<uint16_t>(source)));
    done = true;
  } else if (sourceType == edtBoolean && (IsIntegerType(targetType) || targetType == edtBCD)) {
    // A boolean has no route to float; that pair matches no branch and leaves `done` false.
    done = IntegerTo(NormalizeBoolean(ReadStoredValue<uint16_t>(source)), targetType, targetScale, converted);
  } else if (sourceType == edtDate && targetType == edtTimeStamp) {
    done = WriteTimeStamp(ReadStoredValue<int32_t>(source), 0, converted);
  } else if (sourceType == edtTime && targetType == edtTimeStamp) {
    // A time has no day of its own and gets kDateDelta; converting the timestamp back to a time
    // drops it again.
    done = WriteTimeStamp(kDateDelta, ReadStoredValue<int32_t>(source), converted);
  } else if (sourceType == edtTimeStamp && (targetType == edtDate || targetType == edtTime)) {
    done = TimeStampTo(ReadStoredValue<double>(source), targetType, converted);
  }
  // Every read of `source` is finished by now, so `target` may be the same buffer. The branches
  // that set `done` have fixed-size targets, for which StoredValueSize is not 0.
  if (done) std::memcpy(target, converted, StoredValueSize(targetType));
  return done;
}

}  // namespace korvel
