// Field values in record buffers: defaults of every type, the text rules (case,
// trailing blanks, empty text, length), and the order of the validity checks.

#include <cmath>
#include <optional>

#include "engine/base/EngineBcd.h"
#include "engine/expr/CurrentStoredDateTime.h"
#include "engine/storage/tests/RecordsFixture.h"
#include "platform/text/Gbk.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// Checks how field values land in a record buffer, byte for byte and as text, and which error a
// bad record raises. Each test describes fields, creates a table from them, opens a cursor and
// works through a RecordBuffer made for that cursor. The defaults are read back raw and compared
// with images built by the Bytes helpers, while the text rules are checked by writing a string and
// reading it again. Field numbers passed to the cursor and the buffer start at 1, so case i
// belongs to field i + 1.
std::vector<uint8_t> Bytes(const void* value, size_t size) {
  const auto* p = static_cast<const uint8_t*>(value);
  return std::vector<uint8_t>(p, p + size);
}

// The image has the width of T and the machine's byte order, so callers spell the type out:
// uint16_t{1} gives two bytes, where a plain 1 would give four.
template <typename T>
std::vector<uint8_t> Bytes(T value) {
  return Bytes(&value, sizeof(T));
}

constexpr int32_t kDay20150305 = 735662;  // 0001-01-01 is day 1
// 14:05:09 is 50,709 seconds, so 50,709,000 milliseconds since midnight.
constexpr int32_t kMs140509 = (14 * 3600 + 5 * 60 + 9) * 1000;

struct DefaultCase {
  const char* name;
  TFieldDescriptor field;
  const char* defaultText;
  bool isNull;
  std::vector<uint8_t> stored;  // the value bytes after the null flag
};

// Works on its own copy of the descriptor, so it can wrap a Field call inside the case table.
TFieldDescriptor Sized(TFieldDescriptor field, uint8_t scale) {
  field.Scale = scale;
  return field;
}

class FieldValueTest : public RecordsTest {};

// The string image is seven bytes: six for the declared size and a closing zero, with the
// default's two trailing blanks gone. A timestamp is one double, the day number times 86,400,000
// plus the milliseconds of the day. For the decimal, 12.345 at scale 2 becomes 12.35, given to
// CurrencyToBCD as 123500 ten-thousandths.
TEST_F(FieldValueTest, EachTypeStoresItsDefault) {
  const std::vector<DefaultCase> cases = {
      {"string", Field("S", edtString, 6), "abc  ", false, {'a', 'b', 'c', 0, 0, 0, 0}},
      {"date", Field("D", edtDate), "2015-03-05", false, Bytes(kDay20150305)},
      {"time", Field("T", edtTime), "14:05:09", false, Bytes(kMs140509)},
      {"timestamp", Field("TS", edtTimeStamp), "2015-03-05 14:05:09", false,
       Bytes(double{kDay20150305} * 86400000.0 + kMs140509)},
      {"boolean", Field("B", edtBoolean), "true", false, Bytes(uint16_t{1})},
      {"small integer", Field("SI", edtSmallInt), "-12", false, Bytes(int16_t{-12})},
      {"integer", Field("I", edtInteger), "123456", false, Bytes(int32_t{123456})},
      {"word", Field("W", edtWord), "65535", false, Bytes(uint16_t{65535})},
      {"large integer", Field("L", edtLargeInt), "-9000000000", false, Bytes(int64_t{-9000000000LL})},
      {"float", Field("F", edtFloat), "2.5", false, Bytes(2.5)},
      {"bcd rounded to its scale", Sized(Field("M", edtBCD), 2), "12.345", false,
       Bytes(CurrencyToBCD(2, 123500).data(), kPackedDecimalSize)},
      {"bytes: not null, all zero", Field("Y", edtBytes, 3), "x", false, {0, 0, 0}},
      {"blob stays null", Field("O", edtBlob, 0, edsMemo), "x", true, {0, 0, 0, 0}},
  };
  std::vector<TFieldDescriptor> fields;
  for (const DefaultCase& c : cases) {
    fields.push_back(c.field);
    fields.back().DefaultValue = c.defaultText;
  }
  Create("Defaults", Definition(fields));
  TDataCursor& cursor = Open("Defaults");
  // Nothing is written to the record before it is read, so the values found are the defaults.
  RecordBuffer record(cursor);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Starts as zeros for every field, so bytes left by the previous case cannot satisfy the
    // comparison.
    std::vector<uint8_t> value(256, 0);
    bool isNull = false;
    cursor.GetFieldData(static_cast<int>(i + 1), record.data(), isNull, value.data());
    EXPECT_EQ(isNull, cases[i].isNull);
    // Only the expected length is compared; the rest of the scratch buffer is dropped.
    value.resize(cases[i].stored.size());
    EXPECT_EQ(value, cases[i].stored);
  }
}

TEST_F(FieldValueTest, CurrentKeywordsTakeTheClock) {
  // The third field is named T but is a timestamp, so it shows what a time keyword gives in a type
  // that also holds a date.
  std::vector<TFieldDescriptor> fields = {Field("D", edtDate), Field("TS", edtTimeStamp), Field("T", edtTimeStamp)};
  fields[0].DefaultValue = "current_date";
  fields[1].DefaultValue = "CURRENT_DATE";
  fields[2].DefaultValue = "Current_Time";
  Create("Clock", Definition(fields));
  TDataCursor& cursor = Open("Clock");
  // Read before the record is made, so the default date cannot be earlier. The upper bound of one
  // day more allows for midnight passing in between.
  const StoredDateTime before = CurrentStoredDateTime();
  RecordBuffer record(cursor);
  uint8_t value[8] = {};
  bool isNull = true;
  cursor.GetFieldData(1, record.data(), isNull, value);
  EXPECT_FALSE(isNull);
  EXPECT_GE(GetI32(value), before.Date);
  EXPECT_LE(GetI32(value), before.Date + 1);
  double stamp = 0;
  cursor.GetFieldData(2, record.data(), isNull, value);
  std::memcpy(&stamp, value, 8);
  EXPECT_EQ(std::fmod(stamp, 86400000.0), 0.0);  // midnight of today
  cursor.GetFieldData(3, record.data(), isNull, value);
  std::memcpy(&stamp, value, 8);
  // A time of day on 30 December 1899, the date-time value zero (day 693594).
  EXPECT_GE(stamp, 693594.0 * 86400000.0);
  EXPECT_LT(stamp, 693595.0 * 86400000.0);
}

struct TextCase {
  const char* name;
  uint8_t size;
  // 0 leaves the text as written, 1 makes it lower case, 2 upper case.
  uint8_t charCase;
  std::string written;
  std::string stored;  // "<null>" for a null field
};

// The cut comes before the trimming, and the null test last: "abc de" in size 4 is cut to "abc "
// and stored as "abc", and "  x" in size 2 leaves two blanks, hence null. A cut never splits a GBK
// pair: five bytes in size 4 keep three, not four.
TEST_F(FieldValueTest, TextRules) {
  const std::string gbkTrail = {static_cast<char>(0xB0), 'a'};  // a GBK character whose trail byte is 'a'
  const std::string gbkAh = {static_cast<char>(0xB0), static_cast<char>(0xA1)};
  const std::vector<TextCase> cases = {
      {"trailing blanks removed", 10, 0, "ab  ", "ab"},
      {"leading blanks kept", 10, 0, "  ab", "  ab"},
      {"empty text is null", 10, 0, "", "<null>"},
      {"blanks only are null", 10, 0, "   ", "<null>"},
      {"upper case", 10, 2, "abc", "ABC"},
      {"lower case", 10, 1, "AbC", "abc"},
      {"GBK trail byte kept by upper case", 10, 2, gbkTrail + "x", gbkTrail + "X"},
      {"GBK trail byte kept by lower case", 10, 1, gbkTrail + "X" + std::string{static_cast<char>(0xB0), 'A'},
       gbkTrail + "x" + std::string{static_cast<char>(0xB0), 'A'}},
      {"cut to the declared size", 3, 0, "abcdef", "abc"},
      {"cut keeps whole characters", 4, 0, "a" + gbkAh + gbkAh, "a" + gbkAh},
      {"whole characters filling the size kept", 3, 0, "a" + gbkAh, "a" + gbkAh},
      {"a lone lead byte ending a short text kept", 4, 0, "ab" + gbkAh.substr(0, 1), "ab" + gbkAh.substr(0, 1)},
      {"blanks at the cut removed", 4, 0, "abc de", "abc"},
      {"blanks only after the cut are null", 2, 0, "  x", "<null>"},
  };
  std::vector<TFieldDescriptor> fields;
  // Size and letter case belong to the field, so every case gets a field of its own.
  for (size_t i = 0; i < cases.size(); ++i) {
    fields.push_back(Field(("F" + std::to_string(i)).c_str(), edtString, cases[i].size));
    fields.back().CharCase = cases[i].charCase;
  }
  Create("Texts", Definition(fields));
  TDataCursor& cursor = Open("Texts");
  RecordBuffer record(cursor);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    record.SetText(static_cast<int>(i + 1), cases[i].written);
    EXPECT_EQ(record.Text(static_cast<int>(i + 1)), cases[i].stored);
  }
}

// An empty optional leaves its field unset, and expected 0 means that no error is raised.
struct CheckCase {
  const char* name;
  std::vector<std::optional<int32_t>> values;  // of fields A (required, 5..10) and B (at most 3)
  int expected;
};

// Fields are checked in table order and the first failure decides: with A null and B at 9, the
// error is A's missing value, not B's maximum. Limits are inclusive, and a null skips them.
TEST_F(FieldValueTest, ValidityChecksInFieldOrder) {
  std::vector<TFieldDescriptor> fields = {Field("A", edtInteger), Field("B", edtInteger), Field("S", edtString, 5)};
  fields[0].Required = 1;
  fields[0].MinValue = "5";
  fields[0].MaxValue = "10";
  fields[1].MaxValue = "3";
  fields[1].MinValue = "1";
  fields[2].MinValue = "b";
  Create("Checks", Definition(fields));
  TDataCursor& cursor = Open("Checks");
  const std::vector<CheckCase> cases = {
      {"all within", {7, 2}, 0},
      {"required and null", {std::nullopt, 2}, KORVEL_REQDERR},
      {"below the minimum", {4, 2}, KORVEL_MINVALERR},
      {"above the maximum", {11, 2}, KORVEL_MAXVALERR},
      {"equal to the limits", {5, 3}, 0},
      {"null without required passes the limits", {10, std::nullopt}, 0},
      {"first field first", {std::nullopt, 9}, KORVEL_REQDERR},
      {"second field", {6, 9}, KORVEL_MAXVALERR},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordBuffer record(cursor);
    for (size_t i = 0; i < c.values.size(); ++i) {
      if (c.values[i]) record.SetInt(static_cast<int>(i + 1), *c.values[i]);
    }
    // "c" lies above the minimum "b" of S, so only A and B decide the outcome.
    record.SetText(3, "c");
    EXPECT_EQ(RaisedCode([&] { cursor.ValidateRecord(record.data()); }), c.expected);
    // Appending must raise the same code as validating alone; records that pass do enter the
    // table.
    EXPECT_EQ(RaisedCode([&] { cursor.AppendRecord(record.data(), false); }), c.expected);
  }
  RecordBuffer record(cursor);
  record.SetInt(1, 6);
  // With A valid and B null, the third field is reached, and "a" sorts below its minimum "b".
  record.SetText(3, "a");
  EXPECT_EQ(RaisedCode([&] { cursor.ValidateRecord(record.data()); }), KORVEL_MINVALERR);
  // Run after both refused and accepted appends, so a refused record that left traces in the table
  // would show here.
  EXPECT_EQ(Consistency("Checks"), "");
}

}  // namespace
