/*
 * Holds one value of a changing kind, converts it to other types and packs it into a compact byte
 * string. type_ decides which member carries the value, so the conversions choose by it;
 * unsuitable kinds and texts end in RaiseConvertError. The packing half writes a kind byte
 * followed by a number, counted bytes or counted elements. TakePacked and TakePackedBytes walk
 * that same layout from the front of a view, so a change to what AppendPacked writes must be made
 * in both.
 */
#include "platform/dataset/Variant.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/dataset/CurrencyText.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/errors/EConvertError.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace platform {
namespace {

[[noreturn]] void RaiseNotConvertible(const std::string& text, const char* what) {
  RaiseConvertError(std::string("'%s' is not a valid ") + what, {text});
}

bool TextToBoolean(const std::string& text) {
  // Trimming serves the comparison; the message quotes the text as it came. Just the two words
  // pass, so "1" raises.
  const std::string_view t = TrimText(text);
  if (GbkSameTextIgnoreAsciiCase(t, "True")) return true;
  if (GbkSameTextIgnoreAsciiCase(t, "False")) return false;
  RaiseNotConvertible(text, "boolean value");
}

}  // namespace

Variant::Variant(bool value) : type_(VarType::Boolean), integer_(value ? 1 : 0) {}
Variant::Variant(int value) : type_(VarType::Integer), integer_(value) {}
Variant::Variant(int64_t value) : type_(VarType::Integer), integer_(value) {}
Variant::Variant(double value) : type_(VarType::Double), real_(value) {}
Variant::Variant(std::string value) : type_(VarType::String), bytes_(std::move(value)) {}
// Without this overload a string literal would turn into a bool, since the built-in pointer
// conversion wins over building a std::string. The pointer must not be null.
Variant::Variant(const char* value) : type_(VarType::String), bytes_(value) {}
// The elements sit behind a shared pointer to const, so copies of an array variant share one list
// that none of them changes.
Variant::Variant(std::vector<Variant> elements)
    : type_(VarType::Array), elements_(std::make_shared<const std::vector<Variant>>(std::move(elements))) {}

Variant Variant::FromCurrency(int64_t tenThousandths) {
  Variant v;
  v.type_ = VarType::Currency;
  v.integer_ = tenThousandths;
  return v;
}

Variant Variant::FromDateTime(double days) {
  Variant v;
  v.type_ = VarType::DateTime;
  v.real_ = days;
  return v;
}

Variant Variant::FromBytes(std::vector<uint8_t> bytes) {
  Variant v;
  v.type_ = VarType::Bytes;
  v.bytes_.assign(bytes.begin(), bytes.end());
  return v;
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case VarType::Null: return false;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Currency: return integer_ != 0;
    case VarType::Double:
    case VarType::DateTime: return real_ != 0;
    case VarType::String: return TextToBoolean(bytes_);
    // Bytes and Array come here. For an array AsString raises first, with its own message.
    default: RaiseNotConvertible(AsString(), "boolean value");
  }
}

int64_t Variant::AsInteger() const {
  switch (type_) {
    case VarType::Null: return 0;
    case VarType::Boolean:
    case VarType::Integer: return integer_;
    // Rounds to the nearest whole, halves away from zero: 25000 stands for 2.5 and gives 3.
    case VarType::Currency: return static_cast<int64_t>(std::llround(static_cast<double>(integer_) / 10000.0));
    case VarType::Double:
    case VarType::DateTime:
      // Written as a negated less-than so that NaN is refused too; the bound lies just under 2^63,
      // from which on llround has no int64_t result to give.
      if (!(std::fabs(real_) < 9.2e18)) RaiseNotConvertible(AsString(), "integer value");
      return std::llround(real_);
    case VarType::String:
      if (auto i = TextToInt(bytes_)) return *i;
      RaiseNotConvertible(bytes_, "integer value");
    default: RaiseNotConvertible(AsString(), "integer value");
  }
}

double Variant::AsFloat() const {
  switch (type_) {
    case VarType::Null: return 0;
    case VarType::Boolean:
    case VarType::Integer: return static_cast<double>(integer_);
    case VarType::Currency: return static_cast<double>(integer_) / 10000.0;
    case VarType::Double:
    case VarType::DateTime: return real_;
    case VarType::String:
      if (auto f = TextToFloat(bytes_)) return *f;
      RaiseNotConvertible(bytes_, "floating point value");
    default: RaiseNotConvertible(AsString(), "floating point value");
  }
}

int64_t Variant::AsCurrency() const {
  switch (type_) {
    case VarType::Currency: return integer_;
    case VarType::Boolean:
    case VarType::Integer: return FloatToCurrency(static_cast<double>(integer_));
    case VarType::String: return TextToCurrency(bytes_);
    // Null arrives here and becomes 0 through AsFloat, which raises for Bytes and Array.
    default: return FloatToCurrency(AsFloat());
  }
}

double Variant::AsDateTime() const {
  if (type_ == VarType::String) return TextToDateTime(bytes_);
  // Other kinds are taken as a count of days: Integer 2 means 1900-01-01.
  return AsFloat();
}

std::string Variant::AsString() const {
  switch (type_) {
    case VarType::Null: return "";
    case VarType::Boolean: return integer_ ? "True" : "False";
    case VarType::Integer: return IntToText(integer_);
    case VarType::Double: return FloatToText(real_);
    case VarType::Currency: return CurrencyToText(integer_);
    case VarType::DateTime: return DateTimeToText(real_);
    case VarType::String:
    case VarType::Bytes: return bytes_;
    case VarType::Array: break;
  }
  RaiseConvertError("An array cannot be converted to text", {});
}

std::vector<uint8_t> Variant::AsBytes() const {
  // Goes by way of the text, so Integer 12 gives the two bytes of "12", and an array raises.
  const std::string text = AsString();
  return std::vector<uint8_t>(text.begin(), text.end());
}

const std::vector<Variant>& Variant::Elements() const {
  static const std::vector<Variant> none;
  return elements_ ? *elements_ : none;
}

bool Variant::operator==(const Variant& other) const {
  // Kinds are not converted for the comparison: Integer 1 and Double 1.0 differ.
  if (type_ != other.type_) return false;
  switch (type_) {
    case VarType::Null: return true;
    case VarType::Double:
    case VarType::DateTime: return real_ == other.real_;
    case VarType::String:
    case VarType::Bytes: return bytes_ == other.bytes_;
    case VarType::Array: return Elements() == other.Elements();
    default: return integer_ == other.integer_;
  }
}

// --- Packed form -----------------------------------------------------------------------

namespace {

// Lengths and counts are written seven bits to a byte, low bits first, the high bit
// telling that another byte follows.
void AppendCount(std::string& out, size_t count) {
  // 300 goes out as 0xAC, 0x02: the low seven bits, 0x2C, with the high bit set, then 300 >> 7 =
  // 2.
  for (; count >= 0x80; count >>= 7) out.push_back(static_cast<char>(count | 0x80));
  out.push_back(static_cast<char>(count));
}

std::string_view Take(std::string_view& packed, size_t count) {
  // Checked before the view is moved, so a value cut short raises and leaves the view where this
  // call found it.
  if (count > packed.size()) throw std::out_of_range("packed value cut short");
  const std::string_view taken = packed.substr(0, count);
  packed.remove_prefix(count);
  return taken;
}

size_t TakeCount(std::string_view& packed) {
  size_t count = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<uint8_t>(Take(packed, 1)[0]);
    count |= static_cast<size_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return count;
  }
}

template <typename Number>
void AppendNumber(std::string& out, Number number) {
  char bytes[sizeof number];
  // Copied in the machine's own byte order, so the bytes suit a reader of the same order.
  std::memcpy(bytes, &number, sizeof number);
  out.append(bytes, sizeof number);
}

template <typename Number>
Number TakeNumber(std::string_view& packed) {
  Number number;
  std::memcpy(&number, Take(packed, sizeof number).data(), sizeof number);
  return number;
}

}  // namespace

void Variant::AppendPackedNull(std::string& out) { out.push_back(static_cast<char>(VarType::Null)); }

void Variant::AppendPackedText(std::string& out, std::string_view text) {
  out.push_back(static_cast<char>(VarType::String));
  AppendCount(out, text.size());
  out += text;
}

void Variant::AppendPackedInteger(std::string& out, int64_t value) {
  out.push_back(static_cast<char>(VarType::Integer));
  AppendNumber(out, value);
}

void Variant::AppendPacked(std::string& out) const {
  // Texts and whole numbers go through the static helpers, so packing from stored bytes and from a
  // Variant gives identical output.
  if (type_ == VarType::String) return AppendPackedText(out, bytes_);
  if (type_ == VarType::Integer) return AppendPackedInteger(out, integer_);
  // The kind is written as its enum number; reordering VarType would change the meaning of bytes
  // already packed.
  out.push_back(static_cast<char>(type_));
  switch (type_) {
    case VarType::Null: return;
    case VarType::Double:
    case VarType::DateTime: AppendNumber(out, real_); return;
    case VarType::Bytes:
      AppendCount(out, bytes_.size());
      out += bytes_;
      return;
    case VarType::Array:
      AppendCount(out, Elements().size());
      for (const Variant& element : Elements()) element.AppendPacked(out);
      return;
    default: AppendNumber(out, integer_); return;
  }
}

Variant Variant::TakePacked(std::string_view& packed) {
  Variant v;
  v.type_ = static_cast<VarType>(Take(packed, 1)[0]);
  switch (v.type_) {
    case VarType::Null: break;
    case VarType::Double:
    case VarType::DateTime: v.real_ = TakeNumber<double>(packed); break;
    case VarType::String:
    // TakeCount runs first, as an argument, and moves the shared view past the count; Take then
    // starts at the bytes themselves.
    case VarType::Bytes: v.bytes_ = Take(packed, TakeCount(packed)); break;
    case VarType::Array: {
      std::vector<Variant> elements(TakeCount(packed));
      for (Variant& element : elements) element = TakePacked(packed);
      v.elements_ = std::make_shared<const std::vector<Variant>>(std::move(elements));
      break;
    }
    default: v.integer_ = TakeNumber<int64_t>(packed); break;
  }
  return v;
}

std::string_view Variant::TakePackedBytes(std::string_view& packed) {
  const std::string_view whole = packed;
  switch (static_cast<VarType>(Take(packed, 1)[0])) {
    case VarType::Null: break;
    case VarType::Double:
    case VarType::DateTime: Take(packed, sizeof(double)); break;
    case VarType::String:
    case VarType::Bytes: Take(packed, TakeCount(packed)); break;
    case VarType::Array:
      // No total length is stored for an array, so its elements are walked in turn, nested arrays
      // by recursion.
      for (size_t elements = TakeCount(packed); elements > 0; --elements) TakePackedBytes(packed);
      break;
    default: Take(packed, sizeof(int64_t)); break;
  }
  // What was passed over is the difference in length: a packed "abc" is 1 + 1 + 3 = 5 bytes. The
  // result points into the caller's buffer and lasts as long as that does.
  return whole.substr(0, whole.size() - packed.size());
}

}  // namespace platform
