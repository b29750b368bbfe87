/*
 * Checks the conversion of single field values between stored types by running tables of source
 * and expected values through ConvertFieldData and ConvertNumericValue. Small builder functions
 * turn plain numbers and texts into a Value, which couples the stored bytes with the type, size
 * and scale that the converters take as arguments. ConvertFieldData works in place, so its test
 * copies the source into a buffer and compares that whole buffer afterwards; ConvertNumericValue
 * reads one buffer and writes another. Each case also states the expected return value, and a
 * refused conversion has an expected buffer too, which need not be all zeros.
 */
#include "engine/expr/ConvertFieldData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/EngineBcd.h"
#include "engine/expr/ConvertNumericValue.h"
#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/StoredValueForms.h"

namespace korvel {
namespace {

// A value in its stored form, as it sits in the 251-byte conversion buffer.
struct Value {
  // Kept as a plain number, so that cases can also use codes such as 13 and 15, which have no edt
  // name in these tests.
  uint8_t type = 0;
  // Stored length in bytes. For strings it counts the closing zero, so "ab" has size 3; for raw
  // bytes it is the bare length.
  uint8_t size = 0;
  uint8_t scale = 0;
  // Zeroed from the start, which supplies the closing zero of a text and a defined tail after each
  // value. The comparisons of whole buffers rely on that tail.
  std::array<uint8_t, kFieldValueRoom> bytes{};
};

// The size follows from T, so callers name T explicitly: a plain int deduced for edtSmallInt would
// give 4 bytes in place of 2.
template <typename T>
Value Stored(uint8_t type, T value) {
  Value v{type, static_cast<uint8_t>(sizeof(T))};
  WriteStoredValue<T>(v.bytes.data(), value);
  return v;
}

// Copies the characters only; the closing zero comes from the zeroed array and is counted in the
// size. The text must be shorter than the array.
Value Text(std::string_view text) {
  Value v{edtString, static_cast<uint8_t>(text.size() + 1)};
  std::memcpy(v.bytes.data(), text.data(), text.size());
  return v;
}
// Reuses Text for the copy, then sets the size back to the bare length. A literal passed here
// becomes a string_view that ends at its first zero byte, so the raw values in the tables contain
// none.
Value Bytes(std::string_view raw, uint8_t type = edtBytes) {
  Value v = Text(raw);
  v.type = type;
  v.size = static_cast<uint8_t>(raw.size());
  return v;
}
Value Date(int32_t day) { return Stored<int32_t>(edtDate, day); }
Value Time(int32_t ms) { return Stored<int32_t>(edtTime, ms); }
Value Stamp(double ms) { return Stored<double>(edtTimeStamp, ms); }
// Takes a whole word and not a bool, so that cases can store 7 or 2 as a true value that is not
// yet normalized.
Value Bool(uint16_t word) { return Stored<uint16_t>(edtBoolean, word); }
Value Small(int16_t n) { return Stored<int16_t>(edtSmallInt, n); }
Value Int(int32_t n) { return Stored<int32_t>(edtInteger, n); }
Value Word(uint16_t n) { return Stored<uint16_t>(edtWord, n); }
Value Large(int64_t n) { return Stored<int64_t>(edtLargeInt, n); }
Value Float(double x) { return Stored<double>(edtFloat, x); }
// The value counts ten-thousandths whatever the scale: Bcd(12346, 4) is 1.2346 and Bcd(12300, 2)
// is 1.23.
Value Bcd(Currency value, uint8_t scale) {
  Value v{edtBCD, kPackedDecimalSize, scale};
  CurrencyToBCD(scale, value, v.bytes.data());
  return v;
}
// The all-zero value of a type: what a refused conversion leaves.
Value Zero(uint8_t type, uint8_t size = 4, uint8_t scale = 0) { return Value{type, size, scale}; }
// Changes the type code but keeps bytes and size, for sources that must pass through as they are
// and for a target that must keep its bytes.
Value Untyped(uint8_t type, Value v) {
  v.type = type;
  return v;
}

// Day numbers as date.toordinal() gives them.
constexpr int32_t kDay_0001_01_01 = 1;
// Day that is left in the buffer when a text can't be read as a date: the conversion returns
// false, yet the result is this day and not 0.
constexpr int32_t kDay_1899_12_30 = 693594;
constexpr int32_t kDay_2000_02_29 = 730179;
constexpr int32_t kDay_2005_01_01 = 731947;
constexpr int32_t kDay_2015_03_05 = 735662;
constexpr int32_t kDay_9999_12_31 = 3652059;
// 10 * 3600000 + 30 * 60000 + 15 * 1000 + 250, the milliseconds since midnight.
constexpr int32_t kTime_10_30_15_250 = 37815250;
// Timestamps count milliseconds on the same day scale: 735662 * 86400000 gives the midnight of
// that day.
constexpr double kStamp_2015_03_05 = 63561196800000.0;
constexpr double kStamp_2015_03_05_10_30_15_250 = 63561234615250.0;
// 693594 * 86400000. A time converts to a timestamp on this day, and a text that is no timestamp
// leaves this value behind.
constexpr double kStampZero = 59926521600000.0;  // 1899-12-30 00:00

// One row of the matrix: source is converted to the type, size and scale of expected, and
// converted is the return value the row asks for.
struct Case {
  const char* name;
  Value source;
  Value expected;  // its type, size and scale are the target's
  bool converted;
  // String targets given as 10 need it, because expected.size follows the actual text and is 3 for
  // "ab". A negative value selects expected.size.
  int targetSize = -1;  // when the target size differs from the expected value's
};

// Rows are grouped by source type and mix accepted with refused targets. A return of true doesn't
// imply changed bytes: a blob source, or one of unknown type, passes through as it is. A return of
// false doesn't imply zeros either: bytes aimed at a blob keep their content.
TEST(ConvertFieldData, TypeMatrix) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  // Many rows stand on either side of a limit. Large integer 922337203685478 times 10000 is
  // 9223372036854780000, above the 64-bit maximum of 9223372036854775807, so it has no currency
  // form and is refused as a BCD. On the way to a whole number, floats and BCD values lose their
  // fraction toward zero, so -2.9 gives -2, while a float going to a BCD of scale 4 is rounded:
  // 1.23456 gives 1.2346. The range is that of the target: 40000.5 fails as a small integer but
  // gives 40000 as a word.
  const std::vector<Case> cases = {
      // Same type: strings and bytes are cut, anything else stays.
      {"string cut to size 10", Text(thirty), Text("abcdefghij"), true, 10},
      {"short string kept whole", Text("ab"), Text("ab"), true, 10},
      {"bytes cut", Bytes("\x01\x02\x03"), Bytes("\x01\x02"), true},
      {"bytes to second bytes form", Bytes("\x01\x02\x03"), Bytes("\x01\x02", 15), true},
      {"integer unchanged", Int(7), Int(7), true},
      {"blob source left alone", Untyped(edtBlob, Text("memo")), Text("memo"), true},
      {"unknown source type left alone", Untyped(13, Int(9)), Int(9), true},
      {"unknown target type", Int(9), Zero(13), false},

      // From strings.
      {"text to date", Text("2005-01-01"), Date(kDay_2005_01_01), true},
      {"text to date, short parts", Text("2015-3-5"), Date(kDay_2015_03_05), true},
      {"first day", Text("0001-01-01"), Date(kDay_0001_01_01), true},
      {"last day", Text("9999-12-31"), Date(kDay_9999_12_31), true},
      {"leap day", Text("2000-02-29"), Date(kDay_2000_02_29), true},
      {"month 13", Text("2005-13-01"), Date(kDay_1899_12_30), false},
      {"29 February of a common year", Text("2001-02-29"), Date(kDay_1899_12_30), false},
      {"slashes", Text("2015/03/05"), Date(kDay_1899_12_30), false},
      {"text to boolean", Text("true"), Bool(1), true},
      {"text to boolean false", Text("FALSE"), Bool(0), true},
      {"not a boolean", Text("yes"), Bool(0), false},
      {"text to small integer", Text("-32768"), Small(-32768), true},
      {"70000 is no small integer", Text("70000"), Small(0), false},
      {"text to integer", Text("2147483647"), Int(2147483647), true},
      {"12a is no integer", Text("12a"), Int(0), false},
      {"beyond 32 bits", Text("2147483648"), Int(0), false},
      {"text to word", Text("65535"), Word(65535), true},
      {"-1 is no word", Text("-1"), Word(0), false},
      {"text to large integer", Text("9223372036854775807"), Large(std::numeric_limits<int64_t>::max()), true},
      {"beyond 64 bits", Text("9223372036854775808"), Large(0), false},
      {"text to float", Text("2.5"), Float(2.5), true},
      {"not a float", Text("abc"), Float(0), false},
      {"text to BCD of scale 4", Text("1.23456"), Bcd(12346, 4), true},
      {"text to BCD of scale 2", Text("1.23456"), Bcd(12300, 2), true},
      {"not a BCD", Text("x"), Zero(edtBCD, kPackedDecimalSize, 2), false},
      {"text to bytes", Text("abc"), Bytes("ab"), true},
      {"text to second bytes form", Text("abc"), Bytes("abc", 15), true},
      {"text to time", Text("10:30:15.250"), Time(kTime_10_30_15_250), true},
      {"hour 25", Text("25:00"), Time(0), false},
      {"text to timestamp", Text("2015-03-05 10:30:15.250"), Stamp(kStamp_2015_03_05_10_30_15_250), true},
      {"date text to timestamp", Text("2015-03-05"), Stamp(kStamp_2015_03_05), true},
      {"not a timestamp", Text("garbage"), Stamp(kStampZero), false},
      {"text to blob", Text("abc"), Zero(edtBlob), false},

      // From dates.
      {"date to text", Date(kDay_2015_03_05), Text("2015-03-05"), true},
      {"first day to text", Date(kDay_0001_01_01), Text("0001-01-01"), true},
      {"day 0 has no text", Date(0), Text(""), false},
      {"date to timestamp", Date(kDay_2015_03_05), Stamp(kStamp_2015_03_05), true},
      {"day 0 has no timestamp", Date(0), Stamp(0), false},
      {"date to bytes", Date(0x04030201), Bytes("\x01\x02"), true},
      {"date to time", Date(kDay_2015_03_05), Time(0), false},
      {"date to integer", Date(kDay_2015_03_05), Int(0), false},

      // From booleans.
      {"true to text", Bool(1), Text("True"), true},
      {"any non-zero word is true", Bool(7), Text("True"), true},
      {"false to text", Bool(0), Text("False"), true},
      {"boolean to small integer", Bool(7), Small(1), true},
      {"boolean to integer", Bool(0), Int(0), true},
      {"boolean to word", Bool(2), Word(1), true},
      {"boolean to large integer", Bool(1), Large(1), true},
      {"boolean to BCD", Bool(1), Bcd(10000, 2), true},
      {"boolean to float", Bool(1), Float(0), false},
      {"boolean to bytes", Bool(1), Bytes("\x01"), true},

      // From small integers.
      {"small integer to text", Small(-5), Text("-5"), true},
      {"small integer to boolean", Small(-5), Bool(1), true},
      {"zero to boolean", Small(0), Bool(0), true},
      {"small integer to integer", Small(-5), Int(-5), true},
      {"small integer to large integer", Small(-5), Large(-5), true},
      {"small integer to word", Small(5), Word(5), true},
      {"negative small integer is no word", Small(-5), Word(0), false},
      {"small integer to float", Small(-5), Float(-5), true},
      {"small integer to BCD", Small(-5), Bcd(-50000, 1), true},
      {"small integer to date", Small(5), Date(0), false},
      {"small integer to blob", Small(5), Zero(edtBlob), false},

      // From integers.
      {"integer to text", Int(123456), Text("123456"), true},
      {"integer to small integer", Int(-32768), Small(-32768), true},
      {"integer beyond a small integer", Int(123456), Small(0), false},
      {"integer to word", Int(65535), Word(65535), true},
      {"integer beyond a word", Int(65536), Word(0), false},
      {"integer to large integer", Int(-123456), Large(-123456), true},
      {"integer to float", Int(123456), Float(123456), true},
      {"integer to BCD", Int(123456), Bcd(1234560000, 0), true},
      {"integer to boolean", Int(1), Bool(0), false},
      {"integer to time", Int(1), Time(0), false},

      // From floats.
      {"float to text", Float(2.5), Text("2.5"), true},
      {"float truncated", Float(2.9), Int(2), true},
      {"negative float truncated", Float(-2.9), Int(-2), true},
      {"float to small integer", Float(2.9), Small(2), true},
      {"float beyond a small integer", Float(40000.5), Small(0), false},
      {"float to word", Float(40000.5), Word(40000), true},
      {"float to large integer", Float(-5e9), Large(-5000000000), true},
      {"float beyond 64 bits", Float(1e19), Large(0), false},
      {"not a number", Float(std::nan("")), Int(0), false},
      {"float to BCD rounded", Float(1.23456), Bcd(12346, 4), true},
      {"float beyond the currency range", Float(1e30), Zero(edtBCD, kPackedDecimalSize, 2), false},
      {"float to boolean", Float(1), Bool(0), false},
      {"float to timestamp", Float(1), Stamp(0), false},

      // From BCD.
      {"BCD to text", Bcd(12345678, 4), Text("1234.5678"), true},
      {"negative BCD to text", Bcd(-5000, 4), Text("-0.5"), true},
      {"whole BCD to text", Bcd(30000, 2), Text("3"), true},
      {"BCD truncated", Bcd(12345678, 4), Int(1234), true},
      {"negative BCD truncated", Bcd(-12345678, 4), Int(-1234), true},
      {"BCD to small integer", Bcd(12345678, 4), Small(1234), true},
      {"BCD beyond a small integer", Bcd(400000000, 0), Small(0), false},
      {"BCD to word", Bcd(400000000, 0), Word(40000), true},
      {"BCD to large integer", Bcd(-12345678, 4), Large(-1234), true},
      {"BCD to float", Bcd(12345678, 4), Float(1234.5678), true},
      {"BCD to boolean", Bcd(10000, 0), Bool(0), false},

      // From bytes: raw bytes to any type but blobs.
      {"bytes to integer", Bytes("\x01\x02\x03\x04"), Int(0x04030201), true},
      {"bytes to text", Bytes("\x01\x02"), Text("\x01\x02"), true, 10},
      {"second bytes form to date", Bytes("\x01\x02\x03\x04", 15), Date(0x04030201), true},
      {"bytes to blob stay", Bytes("\x01\x02"), Untyped(edtBlob, Bytes("\x01\x02")), false},

      // From times.
      {"time to text", Time(kTime_10_30_15_250), Text("10:30:15.250"), true},
      {"time to timestamp", Time(kTime_10_30_15_250), Stamp(kStampZero + kTime_10_30_15_250), true},
      {"time outside the day has no text", Time(-1), Text(""), false},
      {"time outside the day has no timestamp", Time(86400000), Stamp(0), false},
      {"time to date", Time(kTime_10_30_15_250), Date(0), false},
      {"time to integer", Time(1), Int(0), false},

      // From timestamps.
      {"timestamp to text", Stamp(kStamp_2015_03_05_10_30_15_250), Text("2015-03-05 10:30:15.250"), true},
      {"timestamp to date", Stamp(kStamp_2015_03_05_10_30_15_250), Date(kDay_2015_03_05), true},
      {"timestamp to time", Stamp(kStamp_2015_03_05_10_30_15_250), Time(kTime_10_30_15_250), true},
      {"timestamp rounded to milliseconds", Stamp(kStamp_2015_03_05_10_30_15_250 - 0.4), Time(kTime_10_30_15_250),
       true},
      {"negative timestamp", Stamp(-5), Date(0), false},
      {"timestamp to integer", Stamp(kStamp_2015_03_05), Int(0), false},

      // From words.
      {"word to text", Word(65535), Text("65535"), true},
      {"word to boolean", Word(65535), Bool(1), true},
      {"word to small integer", Word(32767), Small(32767), true},
      {"word beyond a small integer", Word(65535), Small(0), false},
      {"word to integer", Word(65535), Int(65535), true},
      {"word to large integer", Word(65535), Large(65535), true},
      {"word to float", Word(65535), Float(65535), true},
      {"word to BCD", Word(2), Bcd(20000, 2), true},

      // From large integers.
      {"large integer to text", Large(-5000000000), Text("-5000000000"), true},
      {"large integer to integer", Large(-7), Int(-7), true},
      {"large integer beyond 32 bits", Large(5000000000), Int(0), false},
      {"large integer to small integer", Large(-7), Small(-7), true},
      {"negative large integer is no word", Large(-7), Word(0), false},
      {"large integer to float", Large(5000000000), Float(5e9), true},
      {"large integer to BCD", Large(-7), Bcd(-70000, 2), true},
      {"large integer beyond the currency range", Large(922337203685478), Zero(edtBCD, kPackedDecimalSize, 2),
       false},
      {"large integer to boolean", Large(1), Bool(0), false},
  };

  for (const Case& c : cases) {
    // Adds the row's name to a failure message, since all rows share the same two checks.
    SCOPED_TRACE(c.name);
    // A copy, because the conversion overwrites its input. The full array leaves room for results
    // longer than the source: the 2-byte word 65535 becomes a text of 5 characters and a zero.
    std::array<uint8_t, kFieldValueRoom> buffer = c.source.bytes;
    const uint8_t targetSize = c.targetSize >= 0 ? static_cast<uint8_t>(c.targetSize) : c.expected.size;
    EXPECT_EQ(ConvertFieldData(c.source.type, c.source.size, c.source.scale, c.expected.type, targetSize,
                               c.expected.scale, buffer.data()),
              c.converted);
    // Compares all bytes and not only those of the result, so leftovers of a longer source count
    // as failures. Integer -32768 is stored as 00 80 FF FF; as a small integer only 00 80 may
    // remain, followed by zeros.
    EXPECT_EQ(buffer, c.expected.bytes);
  }
}

// A non-zero word counts as true and comes back as exactly 1, even with all bits set.
TEST(ConvertFieldData, NormalizeBoolean) {
  EXPECT_EQ(NormalizeBoolean(0), 0);
  EXPECT_EQ(NormalizeBoolean(1), 1);
  EXPECT_EQ(NormalizeBoolean(0xFFFF), 1);
}

// This converter takes no sizes and only the target's scale. It also refuses time to timestamp, a
// pair that succeeds in the matrix above.
TEST(ConvertNumericValue, PairsOfTheTypeRules) {
  struct NumericCase {
    const char* name;
    Value source;
    Value expected;
    bool converted;
  };
  // BCD amounts are again ten-thousandths: 29000 is 2.9 and truncates to 2, and integer 3 becomes
  // 30000, which is 3.00 at scale 2. Refused rows name their target through Zero, which also
  // states the output they must leave.
  const std::vector<NumericCase> cases = {
      {"timestamp to its day", Stamp(kStamp_2015_03_05_10_30_15_250), Date(kDay_2015_03_05), true},
      {"date to its midnight", Date(kDay_2015_03_05), Stamp(kStamp_2015_03_05), true},
      {"float truncated to a small integer", Float(-2.9), Small(-2), true},
      {"BCD truncated to an integer", Bcd(29000, 4), Int(2), true},
      {"integer to BCD of the operand's scale", Int(3), Bcd(30000, 2), true},
      {"float to BCD rounded", Float(1.23456), Bcd(12346, 4), true},
      {"large integer to float", Large(5000000000), Float(5e9), true},
      {"word to large integer", Word(65535), Large(65535), true},
      {"70000 is no small integer", Int(70000), Zero(edtSmallInt, 2), false},
      {"-1 is no word", Int(-1), Zero(edtWord, 2), false},
      {"not a pair of the type rules", Int(1), Zero(edtBoolean, 2), false},
      {"time is not converted", Time(1), Zero(edtTimeStamp, 8), false},
  };
  for (const NumericCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as zeros, so that the bytes behind a written value are defined when the whole array
    // is compared.
    std::array<uint8_t, kFieldValueRoom> output{};
    // The source's scale is not an argument, so the packed bytes alone must tell where the decimal
    // point of a BCD source stands.
    EXPECT_EQ(ConvertNumericValue(c.source.type, c.source.bytes.data(), c.expected.type, c.expected.scale,
                                  output.data()),
              c.converted);
    EXPECT_EQ(output, c.expected.bytes);
  }
}

}  // namespace
}  // namespace korvel
