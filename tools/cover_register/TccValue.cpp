/*
 * Offers one value through typed getters and setters, with text as the only stored form. In the
 * base class an accessor either throws its access error or passes the call on to a neighbouring
 * type: text to string, BCD to currency, currency to float. The string class converts its text on
 * each read, and its setters turn their argument into text and end in SetValue, which stores it
 * and then notifies OnChange. Accessors the string class does not override keep the base
 * behaviour, so byte arrays and setting a variant still throw.
 */
#include "tools/cover_register/TccValue.h"

#include <stdexcept>

#include "platform/dataset/CurrencyText.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/errors/EConvertError.h"
#include "platform/text/MessageFormat.h"
#include "platform/text/NumberText.h"

namespace tools::cover_register {

// Returns the error instead of throwing it, so callers write "throw AccessError(...)" and an
// accessor with a result type needs no return statement after it.
std::runtime_error TccValue::AccessError(const std::string& typeName) const {
  return std::runtime_error("Cannot access Value '" + DisplayName + "' as type " + typeName);
}

int TccValue::GetDataSize() { throw AccessError("GetDataSize"); }
std::string TccValue::GetText(bool) { return GetAsString(); }
// OnChange may be unset; calling an empty std::function would throw, hence the test.
void TccValue::Change() {
  if (OnChange) OnChange(*this);
}
// Goes through the virtual GetAsCurrency, which itself goes through GetAsFloat. A subclass that
// overrides just GetAsFloat therefore gets currency and BCD as well, and on the plain base class
// the error names Float, not BCD.
std::string TccValue::GetAsBCD() { return platform::CurrencyToText(GetAsCurrency()); }
bool TccValue::GetAsBoolean() { throw AccessError("Boolean"); }
std::vector<uint8_t> TccValue::GetAsByteArray() { throw AccessError("ByteArray"); }
int64_t TccValue::GetAsCurrency() { return platform::FloatToCurrency(GetAsFloat()); }
double TccValue::GetAsDateTime() { throw AccessError("DateTime"); }
double TccValue::GetAsFloat() { throw AccessError("Float"); }
int32_t TccValue::GetAsInteger() { throw AccessError("Integer"); }
double TccValue::GetAsSQLTimeStamp() { throw AccessError("SQLTimeStamp"); }
std::string TccValue::GetAsString() { throw AccessError("String"); }
platform::Variant TccValue::GetAsVariant() { throw AccessError("Variant"); }
void TccValue::SetAsBCD(const std::string& value) { SetAsCurrency(platform::TextToCurrency(value)); }
void TccValue::SetAsBoolean(bool) { throw AccessError("Boolean"); }
void TccValue::SetAsByteArray(const std::vector<uint8_t>&) { throw AccessError("ByteArray"); }
// The argument counts ten-thousandths, so 12500 reaches SetAsFloat as 1.25.
void TccValue::SetAsCurrency(int64_t value) { SetAsFloat(static_cast<double>(value) / 10000.0); }
void TccValue::SetAsDateTime(double) { throw AccessError("DateTime"); }
void TccValue::SetAsFloat(double) { throw AccessError("Float"); }
void TccValue::SetAsInteger(int32_t) { throw AccessError("Integer"); }
void TccValue::SetAsSQLTimeStamp(double) { throw AccessError("SQLTimeStamp"); }
void TccValue::SetAsString(const std::string&) { throw AccessError("String"); }
void TccValue::SetAsVariant(const platform::Variant&) { throw AccessError("Variant"); }

TccStringValue::TccStringValue() { SetDataType(kStringType); }

bool TccStringValue::GetValue(std::string& text) const {
  text = text_;
  return true;
}

// The text is stored before Change runs, so an OnChange handler already reads the new value.
// Setting an equal text notifies too.
void TccStringValue::SetValue(const std::string& text) {
  text_ = text;
  Change();
}

std::string TccStringValue::GetText(bool displayText) {
  if (displayText && !EditMask.empty()) return FormatMaskText(EditMask, GetAsString());
  return GetAsString();
}

// Takes the text straight to currency instead of using the base route through GetAsFloat.
std::string TccStringValue::GetAsBCD() { return platform::CurrencyToText(platform::TextToCurrency(text_)); }

// Only the first character decides: "Yes" and "true" give true, while "1" and an empty text give
// false, without an error.
bool TccStringValue::GetAsBoolean() {
  if (text_.empty()) return false;
  const char c = text_[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

double TccStringValue::GetAsDateTime() { return platform::TextToDateTime(text_); }

double TccStringValue::GetAsFloat() {
  const auto value = platform::TextToFloat(text_);
  if (!value) platform::RaiseConvertError("'%s' is not a valid floating point value", {text_});
  return *value;
}

int32_t TccStringValue::GetAsInteger() {
  const auto value = platform::TextToInt(text_);
  // The range is tested before the cast narrows the number, so "2147483648" raises the same error
  // as a text that is no number.
  if (!value || *value < INT32_MIN || *value > INT32_MAX)
    platform::RaiseConvertError("'%s' is not a valid integer value", {text_});
  return static_cast<int32_t>(*value);
}

double TccStringValue::GetAsSQLTimeStamp() { return platform::DateTimeToTimeStamp(platform::TextToDateTime(text_)); }
std::string TccStringValue::GetAsString() { return text_; }
platform::Variant TccStringValue::GetAsVariant() { return platform::Variant(text_); }
void TccStringValue::SetAsBCD(const std::string& value) {
  SetAsString(platform::CurrencyToText(platform::TextToCurrency(value)));
}
void TccStringValue::SetAsBoolean(bool value) { SetAsString(value ? "T" : "F"); }
void TccStringValue::SetAsDateTime(double value) { SetAsString(platform::DateTimeToText(value)); }
void TccStringValue::SetAsFloat(double value) { SetAsString(platform::FloatToText(value)); }
void TccStringValue::SetAsInteger(int32_t value) { SetAsString(platform::IntToText(value)); }
void TccStringValue::SetAsSQLTimeStamp(double value) {
  SetAsString(platform::DateTimeToText(platform::TimeStampToDateTime(value)));
}
void TccStringValue::SetAsString(const std::string& value) { SetValue(value); }

// Mask "00-00;1;_" is cut to the layout "00-00", which turns "1234" into "12-34". Surplus text is
// dropped, and when the text runs out the literals still stand: "1" gives "1-".
std::string FormatMaskText(const std::string& mask, const std::string& text) {
  const std::string layout = mask.substr(0, mask.find(';'));
  std::string result;
  size_t next = 0;
  for (size_t i = 0; i < layout.size(); ++i) {
    const char m = layout[i];
    // Steps over the backslash and copies the next mask character unchanged. A backslash that ends
    // the layout has nothing to escape and is copied itself by the last branch.
    if (m == '\\' && i + 1 < layout.size()) {
      result.push_back(layout[++i]);
    } else if (std::string_view("09#LlAaCc").find(m) != std::string_view::npos) {
      if (next < text.size()) result.push_back(text[next++]);
    } else {
      result.push_back(m);
    }
  }
  return result;
}

}  // namespace tools::cover_register
