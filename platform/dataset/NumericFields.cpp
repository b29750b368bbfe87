// TIntegerField, TFloatField and TBCDField.
#include <cmath>
#include <limits>

#include "platform/dataset/CurrencyText.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/StoredForm.h"
#include "platform/errors/EConvertError.h"
#include "platform/errors/LayerFault.h"
#include "platform/text/Gbk.h"
#include "platform/text/MessageFormat.h"
#include "platform/text/NumberText.h"
#include "platform/text/PackedDecimal.h"

namespace platform {
namespace {

// The conversion error of a text the field cannot take as a number: the framework's
// text, and the fault naming the field and the text.
[[noreturn]] void RaiseNotANumber(const TField& field, std::string_view format, const std::string& value) {
  LayerFault fault;
  fault.kind = FaultKind::NotANumber;
  fault.field = field.DisplayName();
  fault.value = value;
  // The same filled-in text serves as the exception's message and as the fault's detail; `format`
  // takes the value as its one argument.
  fault.detail = FormatMessage(format, {value});
  throw EFieldConvertError(fault.detail, fault);
}

}  // namespace

// --- Integers ---------------------------------------------------------------------

TIntegerField::TIntegerField(TComponent* owner, TFieldType type) : TField(owner, type) {}

// The limits follow the stored width, and the default covers the 32-bit kinds. SetAsLargeIntValue
// checks against them before it narrows, so they must match the types it stores.
int64_t TIntegerField::MinValue() const {
  switch (DataType()) {
    case ftSmallint: return std::numeric_limits<int16_t>::min();
    case ftWord: return 0;
    case ftLargeint: return std::numeric_limits<int64_t>::min();
    default: return std::numeric_limits<int32_t>::min();
  }
}

int64_t TIntegerField::MaxValue() const {
  switch (DataType()) {
    case ftSmallint: return std::numeric_limits<int16_t>::max();
    case ftWord: return std::numeric_limits<uint16_t>::max();
    case ftLargeint: return std::numeric_limits<int64_t>::max();
    default: return std::numeric_limits<int32_t>::max();
  }
}

// Null reads as 0 on both paths; a caller that must tell null from zero asks IsNull first, as
// GetAsString does.
int64_t TIntegerField::GetAsLargeInt() const {
  // Read where the dataset keeps the record, when it does: no copy comes between.
  if (const uint8_t* kept = nullptr; StoredInPlace(kept)) return kept ? LoadInteger(kept) : 0;
  return CopiedInteger();
}

int64_t TIntegerField::CopiedInteger() const {
  // The stored form (2, 4 or 8 bytes, as SetAsLargeIntValue writes it) is copied on the
  // stack: a record's status fields are read one after another.
  if (DataSize() > 8) {
    std::vector<uint8_t> longer;
    return ReadStored(longer) ? LoadInteger(longer.data()) : 0;
  }
  // Eight bytes are enough for GetData here, since larger stored forms were handled above.
  uint8_t bytes[8] = {};
  return GetData(bytes) ? LoadInteger(bytes) : 0;
}

// The type chosen must mirror the one SetAsLargeIntValue writes, because it decides the sign: the
// bytes FF FF are -1 as ftSmallint but 65535 as ftWord.
int64_t TIntegerField::LoadInteger(const uint8_t* stored) const {
  switch (DataType()) {
    case ftSmallint: return LoadStored<int16_t>(stored);
    case ftWord: return LoadStored<uint16_t>(stored);
    case ftLargeint: return LoadStored<int64_t>(stored);
    default: return LoadStored<int32_t>(stored);
  }
}

void TIntegerField::SetAsLargeIntValue(int64_t value) {
  // Checked before the casts below, which would silently wrap: 70000 cast to a 16-bit word would
  // be stored as 4464.
  if (value < MinValue() || value > MaxValue())
    DatabaseErrorFmt(dbtext::kFieldRangeError,
                     {IntToText(value), DisplayName(), IntToText(MinValue()), IntToText(MaxValue())});
  uint8_t stored[8] = {};
  switch (DataType()) {
    case ftSmallint: StoreStored(stored, static_cast<int16_t>(value)); break;
    case ftWord: StoreStored(stored, static_cast<uint16_t>(value)); break;
    case ftLargeint: StoreStored(stored, value); break;
    default: StoreStored(stored, static_cast<int32_t>(value)); break;
  }
  SetData(stored);
}

std::string TIntegerField::GetAsString() const { return IsNull() ? std::string() : IntToText(GetAsLargeInt()); }

void TIntegerField::SetAsStringValue(const std::string& value) {
  // An empty or blank text makes the field null rather than 0.
  if (TrimText(value).empty()) return Clear();
  auto number = TextToInt(value);
  if (!number) RaiseNotANumber(*this, "'%s' is not a valid integer value", value);
  SetAsLargeIntValue(*number);
}

void TIntegerField::SetAsFloatValue(double value) {
  // Written as a negated "less than" so that NaN is refused too. The bound lies just under 2^63
  // (about 9.22e18), so llround stays within its range.
  if (!(std::fabs(value) < 9.2e18)) RaiseNotANumber(*this, "'%s' is not a valid integer value", FloatToText(value));
  // Halves round away from zero, 2.5 to 3 and -2.5 to -3; the field's own range is then checked on
  // the rounded value.
  SetAsLargeIntValue(std::llround(value));
}

// --- Floats -----------------------------------------------------------------------

TFloatField::TFloatField(TComponent* owner, TFieldType type) : TField(owner, type) {}

double TFloatField::GetAsFloat() const {
  std::vector<uint8_t> stored;
  return ReadStored(stored) ? LoadStored<double>(stored.data()) : 0.0;
}

// Stores the eight bytes of the double as they are, with no range check; GetAsFloat loads the same
// form.
void TFloatField::SetAsFloatValue(double value) {
  uint8_t stored[8];
  StoreStored(stored, value);
  SetData(stored);
}

int64_t TFloatField::GetAsLargeInt() const {
  const double value = GetAsFloat();
  // The same bound as in TIntegerField::SetAsFloatValue, for the same reason: llround has no
  // defined result for NaN or values beyond 64 bits.
  if (!(std::fabs(value) < 9.2e18)) AccessError("Integer");
  return std::llround(value);
}

std::string TFloatField::GetAsString() const { return IsNull() ? std::string() : FloatToText(GetAsFloat()); }

void TFloatField::SetAsStringValue(const std::string& value) {
  if (TrimText(value).empty()) return Clear();
  auto number = TextToFloat(value);
  if (!number) RaiseNotANumber(*this, "'%s' is not a valid floating point value", value);
  SetAsFloatValue(*number);
}

// --- Packed decimals ---------------------------------------------------------------

TBCDField::TBCDField(TComponent* owner) : TField(owner, ftBCD) { SetSize(4); }

// The result is a 64-bit integer counting ten-thousandths, so 12.5 is 125000; null gives 0.
int64_t TBCDField::GetAsCurrency() const {
  // The packed decimal is read on the stack: a walk reads every record's value.
  if (DataSize() != kPackedDecimalSize) {
    std::vector<uint8_t> stored;
    return ReadStored(stored) ? BCDToCurrency(stored.data()) : 0;
  }
  PackedDecimal stored{};
  return GetData(stored.data()) ? BCDToCurrency(stored.data()) : 0;
}

// The other setters of this class end here, so the packed form is made in one place, with Size()
// passed as its decimal places.
void TBCDField::SetAsCurrencyValue(int64_t value) {
  PackedDecimal stored = CurrencyToBCD(Size(), value);
  SetData(stored.data());
}

int64_t TBCDField::GetAsLargeInt() const {
  const int64_t value = GetAsCurrency();
  // Division truncates toward zero, so half a unit is added away from zero first: 25000 (2.5)
  // becomes 30000 / 10000 = 3, 24999 gives 2, and -25000 gives -3.
  return (value + (value < 0 ? -5000 : 5000)) / 10000;
}

void TBCDField::SetAsLargeIntValue(int64_t value) {
  // Tested by dividing the limits, because the multiplication below would already have overflowed.
  // The largest whole number taken is 922337203685477, and the smallest is its negative.
  if (value > std::numeric_limits<int64_t>::max() / 10000 || value < std::numeric_limits<int64_t>::min() / 10000)
    RaiseConvertError("BCD overflow", {});
  SetAsCurrencyValue(value * 10000);
}

void TBCDField::SetAsFloatValue(double value) { SetAsCurrencyValue(FloatToCurrency(value)); }

std::string TBCDField::GetAsString() const { return IsNull() ? std::string() : CurrencyToText(GetAsCurrency()); }

void TBCDField::SetAsStringValue(const std::string& value) {
  if (TrimText(value).empty()) return Clear();
  // Which texts are amounts is left to TextToCurrency; blank ones were turned into null above.
  SetAsCurrencyValue(TextToCurrency(value));
}

}  // namespace platform
