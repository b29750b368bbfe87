/*
 * Checks conversions between field values, texts, variants and stored bytes. The field tests use
 * the dataset from MakeAllTypes: a value goes in through one accessor and comes out through
 * another, or as the raw bytes that GetData copies. Other tests call Variant and the date-time
 * functions directly, covering day numbers, calendar limits and the packed form. Refusals are
 * checked by exception type, by the details they carry or by the message ErrorOf returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/tests/DataSetFixture.h"
#include "platform/errors/EConvertError.h"
#include "platform/errors/LayerFault.h"
#include "platform/errors/RefusalText.h"
#include "platform/text/Gbk.h"

using namespace platform;
using namespace platform::testing;

namespace {

// Returns an open dataset standing on a newly appended record. SetFieldData refuses data fields
// outside an editing state, so the setters in the tests depend on this Append. The record is not
// posted, so a test that wants it among the rows must call Post itself.
std::unique_ptr<MemoryDataSet> MakeAllTypes() {
  // The third value is a byte length for STR, FIX, BYTES and VARB, a character count for WIDE and
  // the number of decimal places for BCD, which is why 3.14159 is kept as 3.14.
  auto ds = std::make_unique<MemoryDataSet>(std::vector<Column>{
      {"STR", ftString, 5},     {"FIX", ftFixedChar, 3}, {"SMALL", ftSmallint}, {"INT", ftInteger},
      {"WORD", ftWord},         {"AUTO", ftAutoInc},     {"BIG", ftLargeint},   {"FLOAT", ftFloat},
      {"CUR", ftCurrency},      {"BCD", ftBCD, 2},       {"BOOL", ftBoolean},   {"DATE", ftDate},
      {"TIME", ftTime},         {"DT", ftDateTime},      {"BYTES", ftBytes, 3}, {"VARB", ftVarBytes, 4},
      {"WIDE", ftWideString, 3},
  });
  ds->Open();
  ds->Append();
  return ds;
}

}  // namespace

TEST(FieldConversions, TextInTextOut) {
  struct Case {
    const char* field;
    std::string text;
    std::string expected;  // the field's text afterwards, or the error text
  };
  const std::string gbk = Gbk("中文字");  // 6 bytes
  // STR holds 5 bytes: three two-byte characters are cut to two, 4 bytes, while a leading "a" plus
  // two characters fills the 5 exactly. BCD rounds halves away from zero, so -0.005 becomes -0.01.
  // BYTES pads "ab" with a zero byte to its fixed 3, but VARB keeps the length it was given.
  const Case cases[] = {
      {"STR", "abc", "abc"},
      {"STR", "abcdefg", "abcde"},
      {"STR", gbk, Gbk("中文")},  // cut at 5 bytes without splitting 字
      {"STR", "a" + gbk, "a" + Gbk("中文")},
      {"FIX", "xyzw", "xyz"},
      {"WIDE", gbk, gbk},  // a wide string's size counts characters
      {"WIDE", gbk + Gbk("中"), gbk + Gbk("中")},  // one more kept, for a dataset to refuse
      {"WIDE", gbk + gbk, gbk + Gbk("中")},
      {"SMALL", "-32768", "-32768"},
      {"SMALL", "40000", "40000 is not a valid value for field 'SMALL'. The allowed range is -32768 to 32767"},
      {"WORD", "65535", "65535"},
      {"WORD", "-1", "-1 is not a valid value for field 'WORD'. The allowed range is 0 to 65535"},
      {"INT", " 42 ", "42"},
      {"INT", "4x", "'4x' is not a valid integer value"},
      {"INT", "", ""},
      {"AUTO", "7", "7"},
      {"BIG", "-9000000000", "-9000000000"},
      {"FLOAT", "1.5", "1.5"},
      {"FLOAT", "0.1", "0.1"},
      {"FLOAT", "1e3", "1000"},
      {"FLOAT", "1,5", "'1,5' is not a valid floating point value"},
      {"CUR", "12.25", "12.25"},
      {"BCD", "3.14159", "3.14"},
      {"BCD", "-0.005", "-0.01"},
      {"BCD", "x", "'x' is not a valid floating point value"},
      {"BOOL", "true", "True"},
      {"BOOL", "FALSE", "False"},
      {"BOOL", "yes", "'yes' is not a valid boolean value"},
      {"DATE", "2024-3-7", "2024-3-7"},
      {"DATE", "2024-03-07", "2024-3-7"},
      {"DATE", "2024-2-30", "'2024-2-30' is not a valid date"},
      {"TIME", "9:05:00", "9:05:00"},
      {"TIME", "13:45", "13:45:00"},
      {"TIME", "25:00", "'25:00' is not a valid time"},
      {"DT", "2024-3-7 13:45:10", "2024-3-7 13:45:10"},
      {"DT", "2024-3-7", "2024-3-7"},
      {"DT", "1899-12-29 6:00:00", "1899-12-29 6:00:00"},
      {"DT", "now", "'now' is not a valid date and time"},
      {"BYTES", "ab", std::string("ab\0", 3)},
      {"VARB", "ab", "ab"},
  };
  for (const Case& c : cases) {
    // A new dataset for each case keeps one case's value from showing up in the next.
    auto ds = MakeAllTypes();
    TField* field = ds->FieldByName(c.field);
    // An empty error means the text was accepted, and then the field's own text is compared, so
    // one expected column serves both outcomes.
    const std::string error = ErrorOf([&] { field->SetText(c.text); });
    EXPECT_EQ(error.empty() ? field->Text() : error, c.expected) << c.field << " <- " << c.text;
    EXPECT_EQ(field->DisplayText(), field->Text());
  }
}

// A text a number field cannot take is refused naming the field and the text, so that
// the program's message says which field and what was typed.
TEST(FieldConversions, ANumberFieldsRefusalNamesTheFieldAndTheText) {
  for (const char* name : {"INT", "SMALL", "FLOAT"}) {
    auto ds = MakeAllTypes();
    // The label differs from the column name, which proves that the refusal carries the label.
    ds->FieldByName(name)->SetDisplayLabel(Gbk("人数"));
    try {
      ds->FieldByName(name)->SetText("abc");
      // Without this a setter that accepted the text would skip the catch block and the test would
      // pass.
      ADD_FAILURE() << name << " took abc";
    } catch (const EFieldConvertError& error) {
      EXPECT_EQ(error.Fault().kind, FaultKind::NotANumber) << name;
      EXPECT_EQ(error.Fault().field, Gbk("人数")) << name;
      EXPECT_EQ(error.Fault().value, "abc") << name;
      // The label is GBK while the expected literal is UTF-8, so the text is converted first. Just
      // its first line is compared.
      const std::string text = GbkToUtf8(RefusalText("", error));
      EXPECT_EQ(text.substr(0, text.find('\n')), "字段“人数”的值“abc”不是有效的数。") << name;
    }
  }
}

// GetData copies the stored bytes without converting them, so the expected values here are the
// storage layout itself. Each receiving buffer must hold the field's full data size, such as 34
// bytes for BCD.
TEST(FieldConversions, StoredFormsAreTheEngines) {
  auto ds = MakeAllTypes();
  ds->FieldByName("DATE")->SetAsString("2024-3-7");
  ds->FieldByName("TIME")->SetAsString("13:45:10");
  ds->FieldByName("DT")->SetAsString("2024-3-7 13:45:10");
  ds->FieldByName("BOOL")->SetAsBoolean(true);
  ds->FieldByName("BCD")->SetAsString("-12.5");
  ds->FieldByName("STR")->SetAsString("ab");
  int32_t day = 0, ms = 0;
  double stamp = 0;
  int16_t flag = 0;
  uint8_t bcd[34] = {};
  // Filled with x so that the zero after "ab" can only have come from the field.
  char text[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  ASSERT_TRUE(ds->FieldByName("DATE")->GetData(&day));
  ASSERT_TRUE(ds->FieldByName("TIME")->GetData(&ms));
  ASSERT_TRUE(ds->FieldByName("DT")->GetData(&stamp));
  ASSERT_TRUE(ds->FieldByName("BOOL")->GetData(&flag));
  ASSERT_TRUE(ds->FieldByName("BCD")->GetData(bcd));
  ASSERT_TRUE(ds->FieldByName("STR")->GetData(text));
  EXPECT_EQ(day, 738952);  // 0001-01-01 is day 1
  EXPECT_EQ(ms, (13 * 3600 + 45 * 60 + 10) * 1000);
  // A date-time is stored as milliseconds: the day number times 86400000, plus the time of day,
  // here 49510000.
  EXPECT_EQ(stamp, 738952.0 * 86400000 + ms);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(bcd[0], 32);    // precision
  // The high bit is the sign and the low bits hold the number of places.
  EXPECT_EQ(bcd[1], 0x82);  // negative, two places
  // Two digits share a byte and the number is right-aligned in the 16 bytes after the two header
  // bytes. With two places -12.5 has the digits 1250, so the last two bytes are 12 and 50.
  EXPECT_EQ(bcd[2 + 14], 0x12);
  EXPECT_EQ(bcd[2 + 15], 0x50);
  EXPECT_EQ(std::string(text, 3), std::string("ab\0", 3));
  // The variant of a date counts days from 1899-12-30.
  EXPECT_EQ(ds->FieldByName("DATE")->AsVariant().Type(), VarType::DateTime);
  // Day 738952 less 693594, the day number of 1899-12-30, is 45358.
  EXPECT_EQ(ds->FieldByName("DATE")->AsVariant().AsDateTime(), 45358.0);
  // Currency is an integer count of ten-thousandths, so -12.5 is -125000.
  EXPECT_EQ(ds->FieldByName("BCD")->AsCurrency(), -125000);
}

TEST(FieldConversions, AccessorsBetweenKinds) {
  auto ds = MakeAllTypes();
  TField* i = ds->FieldByName("INT");
  TField* f = ds->FieldByName("FLOAT");
  TField* s = ds->FieldByName("STR");
  TField* b = ds->FieldByName("BOOL");
  EXPECT_TRUE(i->IsNull());
  // AsInteger gives 0 for a null field, so IsNull or the variant is needed to tell null from a
  // real 0.
  EXPECT_EQ(i->AsInteger(), 0);
  EXPECT_TRUE(i->AsVariant().IsNull());
  f->SetAsFloat(2.5);
  // Halves round away from zero in both directions: 2.5 gives 3 and -2.5 gives -3.
  EXPECT_EQ(f->AsInteger(), 3);
  i->SetAsFloat(-2.5);
  EXPECT_EQ(i->AsInteger(), -3);
  i->SetAsVariant(Variant("17"));
  EXPECT_EQ(i->AsFloat(), 17.0);
  // Assigning a null variant clears the field instead of storing 0.
  i->SetAsVariant(Variant());
  EXPECT_TRUE(i->IsNull());
  s->SetAsInteger(123);
  EXPECT_EQ(s->AsInteger(), 123);
  s->SetAsString("1.25");
  EXPECT_EQ(s->AsFloat(), 1.25);
  EXPECT_EQ(s->AsCurrency(), 12500);
  // "False" is exactly the 5 bytes that STR can hold.
  s->SetAsBoolean(false);
  EXPECT_EQ(s->AsString(), "False");
  EXPECT_EQ(ErrorOf([&] { b->AsInteger(); }), "Cannot access field 'BOOL' as type Integer");
  EXPECT_EQ(ErrorOf([&] { b->SetAsDateTime(1); }), "Cannot access field 'BOOL' as type DateTime");
  ds->FieldByName("CUR")->SetAsCurrency(123456);
  EXPECT_EQ(ds->FieldByName("CUR")->AsFloat(), 12.3456);
  // The zero at the end and the high bytes show that the length is stored with the value and that
  // the bytes are not treated as text.
  ds->FieldByName("VARB")->SetAsBytes({0xFF, 0xFE, 0x00});
  EXPECT_EQ(ds->FieldByName("VARB")->AsBytes(), (std::vector<uint8_t>{0xFF, 0xFE, 0x00}));
  // Values in fields of one row survive posting and reading back.
  i->SetAsInteger(5);
  ds->Post();
  EXPECT_EQ(ds->FieldByName("INT")->AsInteger(), 5);
  EXPECT_EQ(ds->FieldByName("VARB")->AsBytes(), (std::vector<uint8_t>{0xFF, 0xFE, 0x00}));
}

TEST(FieldConversions, VariantTexts) {
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(0.1).AsString(), "0.1");
  EXPECT_EQ(Variant::FromCurrency(-5).AsString(), "-0.0005");
  EXPECT_EQ(Variant::FromDateTime(45358.5).AsString(), "2024-3-7 12:00:00");
  EXPECT_EQ(Variant("2024-3-7").AsDateTime(), 45358.0);
  // 12.34567 is 123456.7 ten-thousandths, which rounds to 123457.
  EXPECT_EQ(Variant("12.34567").AsCurrency(), 123457);
  EXPECT_EQ(ErrorOf([] { Variant("x").AsFloat(); }), "'x' is not a valid floating point value");
  EXPECT_EQ(Variant(std::vector<Variant>{1, "a"}), Variant(std::vector<Variant>{1, "a"}));
  // Equality needs the same type as well as the same number.
  EXPECT_FALSE(Variant(1) == Variant(1.0));
}

TEST(FieldConversions, DayNumbersOfTheCalendar) {
  struct Case {
    const char* text;
    int32_t dayNumber;
  };
  // The texts have no leading zeros because the result of DateToText is compared with them
  // literally. 1900-3-1 is 61 days after 1899-12-30, which leaves no room for a 29 February in
  // 1900, while 2000 does have one.
  const Case cases[] = {{"1-1-1", 1},          {"1899-12-30", 693594}, {"1900-3-1", 693655},
                        {"2000-2-29", 730179}, {"2024-3-7", 738952},   {"9999-12-31", 3652059}};
  for (const Case& c : cases) {
    const DateTimeParts parts = SplitDateTime(TextToDate(c.text));
    EXPECT_EQ(parts.dayNumber, c.dayNumber) << c.text;
    EXPECT_EQ(DateToText(JoinDateTime(c.dayNumber, 0)), c.text);
  }
  EXPECT_EQ(ErrorOf([] { TextToDate("0-1-1"); }), "'0-1-1' is not a valid date");
  EXPECT_EQ(ErrorOf([] { TextToDate("1900-2-29"); }), "'1900-2-29' is not a valid date");
}

// A date-time outside 0001-01-01 .. 9999-12-31 (as a file from elsewhere may hold)
// is no date: splitting, showing or storing it refuses it, by one rule.
TEST(FieldConversions, DateTimesBeyondTheCalendarAreRefused) {
  // In a negative date-time the whole part names the day and the fraction adds time to it. Half a
  // day below the first value is therefore noon of the first day and still in range, while a whole
  // day below is not.
  const double inside[] = {kFirstDateTime, kFirstDateTime - 0.5, 0, kLastDateTime, kLastDateTime + 0.5};
  for (double value : inside) {
    EXPECT_TRUE(IsDateTimeInRange(value)) << value;
    EXPECT_NO_THROW(DateTimeToText(value)) << value;
  }
  // NaN compares false with both limits, so the range check has to ask whether a value lies inside
  // them, not whether it lies outside.
  const double outside[] = {1e300, -1e300, kFirstDateTime - 1, kLastDateTime + 1, std::nan(""), HUGE_VAL};
  for (double value : outside) {
    EXPECT_FALSE(IsDateTimeInRange(value)) << value;
    EXPECT_THROW(SplitDateTime(value), EConvertError) << value;
    EXPECT_THROW(DateTimeToText(value), EConvertError) << value;
    EXPECT_THROW(DateTimeToTimeStamp(value), EConvertError) << value;
  }
  // A stored timestamp beyond every day number.
  for (double stamp : {1e300, -1e300, std::nan(""), HUGE_VAL}) EXPECT_THROW(TimeStampToDateTime(stamp), EConvertError);
  auto ds = MakeAllTypes();
  EXPECT_THROW(ds->FieldByName("DT")->SetAsDateTime(1e300), EConvertError);
}

// A change log holds its values packed: every kind comes back equal and of its kind,
// numbers to the bit, texts and bytes of every length (zero bytes among them), arrays
// within arrays, one value after another; each value's bytes are passed over as a whole.
TEST(FieldConversions, PackedVariantsComeBackAsTheyWere) {
  const std::string zeros("a\0b\0", 4);
  // The integer is one beyond 2^53, so a detour through double would change it. An empty text must
  // stay distinct from null, and a length of 20000 does not fit in one byte.
  const std::vector<Variant> values{
      Variant(),
      Variant(true),
      Variant(false),
      Variant(int64_t{-9007199254740993}),
      Variant(-0.0),
      Variant(std::nan("")),
      Variant(1e-300),
      Variant::FromCurrency(-123456789),
      Variant::FromDateTime(45358.75),
      Variant(std::string()),
      Variant(Gbk("姓名") + zeros),
      Variant(std::string(200, 'x')),
      Variant(std::string(20000, 'y')),
      Variant::FromBytes({0, 255, 0, 7}),
      Variant(std::vector<Variant>{}),
      Variant(std::vector<Variant>{1, "a", Variant(std::vector<Variant>{Variant(), 2.5})}),
  };
  std::string packed;
  for (const Variant& value : values) value.AppendPacked(packed);
  // TakePacked moves this view past the value it reads. The view points into packed, which must
  // not change while it is in use.
  std::string_view rest = packed;
  for (const Variant& value : values) {
    const Variant back = Variant::TakePacked(rest);
    ASSERT_EQ(back.Type(), value.Type()) << value.AsString();
    // Doubles are compared by their bytes, because NaN is not equal to itself and -0.0 equals 0.0,
    // so a lost sign would go unnoticed.
    if (value.Type() == VarType::Double) {
      const double a = value.AsFloat(), b = back.AsFloat();
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a;
    } else {
      EXPECT_TRUE(back == value) << value.AsString();
    }
  }
  EXPECT_TRUE(rest.empty());
  rest = packed;
  for (const Variant& value : values) {
    std::string alone;
    value.AppendPacked(alone);
    // The bytes passed over must equal the value packed alone, so the form does not depend on what
    // comes before it.
    EXPECT_EQ(Variant::TakePackedBytes(rest), alone) << value.AsString();
  }
  EXPECT_TRUE(rest.empty());
}
