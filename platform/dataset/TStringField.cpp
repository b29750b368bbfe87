/*
 * Keeps a text field's value as zero-ended bytes in a slot of DataSize() bytes and gives it in
 * other types through that text. Reads go through GetAsString, which looks at the record in place
 * or falls back to CopiedText; the setters end in SetAsStringValue, which hands a full slot to
 * SetData. Numbers, dates and booleans are therefore parsed on each read and formatted on each
 * write.
 */
#include <algorithm>
#include <cstring>

#include "platform/dataset/CurrencyText.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/errors/EConvertError.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace platform {

TStringField::TStringField(TComponent* owner, TFieldType type) : TField(owner, type) { SetSize(20); }

std::string TStringField::GetAsString() const {
  // Read where the dataset keeps the record, when it does: no copy comes between.
  if (const uint8_t* kept = nullptr; StoredInPlace(kept)) {
    // StoredInPlace succeeded but left no address: there is no value, and the field reads as empty
    // text.
    if (!kept) return std::string();
    const char* text = reinterpret_cast<const char*>(kept);
    return std::string(text, strnlen(text, static_cast<size_t>(std::max(DataSize() - 1, 0))));
  }
  return CopiedText();
}

std::string TStringField::CopiedText() const {
  // Texts of the usual widths are read on the stack: a walk reads field after field.
  constexpr int kOnStack = 512;
  const int size = DataSize();
  if (size > kOnStack) {
    std::vector<uint8_t> stored;
    if (!ReadStored(stored)) return std::string();
    const char* text = reinterpret_cast<const char*>(stored.data());
    return std::string(text, strnlen(text, static_cast<size_t>(size - 1)));
  }
  char stored[kOnStack];
  std::memset(stored, 0, static_cast<size_t>(std::max(size, 1)));
  if (!GetData(stored)) return std::string();
  return std::string(stored, strnlen(stored, static_cast<size_t>(std::max(size - 1, 0))));
}

void TStringField::SetAsStringValue(const std::string& value) {
  // As on reading, texts of the usual widths are laid out on the stack.
  constexpr int kOnStack = 512;
  const size_t size = static_cast<size_t>(std::max(DataSize(), 1));
  // Declared outside the branch because stored may point into it until SetData has run.
  std::vector<uint8_t> wide;
  char onStack[kOnStack];
  char* stored = onStack;
  if (DataSize() > kOnStack) {
    wide.resize(size);
    stored = reinterpret_cast<char*>(wide.data());
  }
  // One byte is held back for the ending zero: with DataSize() 21, a 5-byte text is followed by 16
  // zeros. The cut must not pass the limit given, as size - length is unsigned and would wrap.
  const size_t length = GbkCutLength(value, static_cast<size_t>(std::max(DataSize() - 1, 0)));
  std::memcpy(stored, value.data(), length);
  std::memset(stored + length, 0, size - length);
  SetData(stored);
}

int64_t TStringField::GetAsLargeInt() const {
  const std::string text = GetAsString();
  if (auto value = TextToInt(text)) return *value;
  RaiseConvertError("'%s' is not a valid integer value", {text});
}

void TStringField::SetAsLargeIntValue(int64_t value) { SetAsStringValue(IntToText(value)); }

double TStringField::GetAsFloat() const {
  const std::string text = GetAsString();
  if (auto value = TextToFloat(text)) return *value;
  RaiseConvertError("'%s' is not a valid floating point value", {text});
}

void TStringField::SetAsFloatValue(double value) { SetAsStringValue(FloatToText(value)); }
int64_t TStringField::GetAsCurrency() const { return TextToCurrency(GetAsString()); }
// The text becomes a String variant, not Null, so a field without a value raises here instead of
// giving false.
bool TStringField::GetAsBoolean() const { return Variant(GetAsString()).AsBoolean(); }
void TStringField::SetAsBooleanValue(bool value) { SetAsStringValue(value ? "True" : "False"); }
double TStringField::GetAsDateTime() const { return TextToDateTime(GetAsString()); }
void TStringField::SetAsDateTimeValue(double value) { SetAsStringValue(DateTimeToText(value)); }

}  // namespace platform
