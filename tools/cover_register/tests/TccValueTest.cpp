/*
 * Tests a value that keeps its content as text and converts it when it is read or written as
 * another type. Text that can't be converted raises EConvertError, while an access the type
 * doesn't support raises an error naming the value and the type. The last test covers the change
 * event and the edit mask, which alters only the displayed text.
 */
#include "tools/cover_register/TccValue.h"

#include <gtest/gtest.h>

#include "platform/errors/EConvertError.h"

using namespace tools;
using namespace tools::cover_register;

namespace {

TEST(TccValueTest, StringValueConvertsItsText) {
  TccStringValue value;
  EXPECT_EQ(value.DataType(), TccValue::kStringType);
  value.SetAsString("42");
  EXPECT_EQ(value.GetAsInteger(), 42);
  value.SetAsString("2.5");
  EXPECT_DOUBLE_EQ(value.GetAsFloat(), 2.5);
  // Currency is a whole number of ten-thousandths: 2.5 * 10000 = 25000.
  EXPECT_EQ(value.GetAsCurrency(), 25000);
  EXPECT_EQ(value.GetAsBCD(), "2.5");
  value.SetAsFloat(0.25);
  EXPECT_EQ(value.GetAsString(), "0.25");  // "." whatever the process locale
  value.SetAsInteger(-7);
  EXPECT_EQ(value.GetAsString(), "-7");
  EXPECT_EQ(value.GetAsVariant().AsString(), "-7");
}

TEST(TccValueTest, TextsThatDoNotConvertRaiseTheConversionError) {
  TccStringValue value;
  // "2.5" is refused rather than cut to 2, and 99999999999 doesn't fit into 32 bits.
  for (const char* text : {"", "abc", "2.5", "99999999999"}) {
    value.SetAsString(text);
    EXPECT_THROW(value.GetAsInteger(), platform::EConvertError) << text;
  }
  value.SetAsString("x");
  EXPECT_THROW(value.GetAsFloat(), platform::EConvertError);
  EXPECT_THROW(value.GetAsDateTime(), platform::EConvertError);
}

TEST(TccValueTest, Booleans) {
  TccStringValue value;
  value.SetAsBoolean(true);
  EXPECT_TRUE(value.GetAsBoolean());
  EXPECT_EQ(value.GetAsString(), "T");
  value.SetAsBoolean(false);
  EXPECT_EQ(value.GetAsString(), "F");
  // Case doesn't matter, and other text counts as false without an error, even "1".
  const std::pair<const char*, bool> cases[] = {{"yes", true}, {"t", true}, {"Y", true}, {"", false}, {"no", false}, {"1", false}};
  for (const auto& [text, expected] : cases) {
    value.SetAsString(text);
    EXPECT_EQ(value.GetAsBoolean(), expected) << text;
  }
}

TEST(TccValueTest, AccessErrorsNameTheType) {
  // Returns the error text so that it can be compared. "no error" makes a call that didn't throw
  // fail the comparison.
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  TccStringValue text;
  EXPECT_EQ(message([&] { text.SetAsVariant(platform::Variant("x")); }), "Cannot access Value '' as type Variant");
  EXPECT_EQ(message([&] { text.GetAsByteArray(); }), "Cannot access Value '' as type ByteArray");
  // The base class supports none of these accesses itself, so even reading it as a string fails.
  TccValue bare;
  EXPECT_EQ(message([&] { bare.GetAsString(); }), "Cannot access Value '' as type String");
  EXPECT_EQ(message([&] { bare.GetDataSize(); }), "Cannot access Value '' as type GetDataSize");
  bare.DisplayName = "v";
  EXPECT_EQ(message([&] { bare.GetAsBoolean(); }), "Cannot access Value 'v' as type Boolean");
}

TEST(TccValueTest, DisplayTextAndChangeEvent) {
  TccStringValue value;
  int changes = 0;
  value.OnChange = [&](TccValue& sender) {
    EXPECT_EQ(&sender, &value);
    ++changes;
  };
  value.SetAsString("201409");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(value.GetText(true), "201409");  // no mask: unchanged
  // The 0 in the second part of the mask keeps the dash out of the stored text: 201409 is shown as
  // 2014-09 but stays 201409.
  value.EditMask = "0000-00;0;_";
  EXPECT_EQ(value.GetText(true), "2014-09");
  EXPECT_EQ(value.GetText(false), "201409");
  std::string stored;
  EXPECT_TRUE(value.GetValue(stored));
  EXPECT_EQ(stored, "201409");
}

}  // namespace
