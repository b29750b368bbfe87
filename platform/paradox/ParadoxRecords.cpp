/*
 * Encodes table rows in memory as fixed-width records, one field at a time. A record starts
 * zeroed, which stands for null in every field, and the put methods then overwrite single fields;
 * text is parsed by field type and handed to the typed encoders. Records and the blob values too
 * long for them are taken from one arena that can only give back its newest piece, so undoing a
 * row must run in the reverse order of building it. Index and offset arguments are not checked.
 */
#include "platform/paradox/ParadoxRecords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/dataset/CurrencyText.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxFileLayout.h"
#include "platform/text/Gbk.h"
#include "platform/text/PackedDecimal.h"

namespace platform {

namespace {

using Digits128 = unsigned __int128;

// The whole trimmed text must be a number within the range: "12a" fails because parsing stops
// before the end, and an empty text fails outright.
bool ParseInteger(const std::string& text, long min, long max, long& value) {
  const std::string_view trimmed = TrimText(text);
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  // from_chars takes a minus sign but no plus.
  if (begin != end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end && value >= min && value <= max;
}

// A BCD value: the places in byte 0, then the 32 digits of |value| × 10^places
// (`scaled`, below 10^32) from the left, a negative value's digit bytes inverted.
void PutBcd(char* at, int places, bool negative, Digits128 scaled) {
  auto* bytes = reinterpret_cast<uint8_t*>(at);
  // With 2 places the first byte is 0xC2 for a positive value and 0x42 for a negative one, so
  // negatives sort first when records are compared as bytes; the inverted digits put -5 before -3.
  bytes[0] = static_cast<uint8_t>((negative ? 0x40 : 0xC0) + places);
  PutPackedDigits(bytes + 1, scaled, negative ? 0xFF : 0x00);
}

// The digits of a normalized BCD text (NormalizeParadoxBcd) as |value| × 10^places.
Digits128 ScaledOfNormalized(const std::string& normalized) {
  // Sign and point are skipped, so "-3.50" gives 350. At most 32 digits arrive, which 128 bits can
  // hold.
  Digits128 scaled = 0;
  for (const char c : normalized)
    if (c >= '0' && c <= '9') scaled = scaled * 10 + static_cast<unsigned>(c - '0');
  return scaled;
}

}  // namespace

// With 2 places "9.996" becomes the digits "09996"; four are kept, the 6 rounds up, and the carry
// runs through the nines to "1000", giving "10.00". ".5" and "5." are accepted, a lone "." is not,
// and `normalized` is left alone on failure.
bool NormalizeParadoxBcd(const std::string& text, int places, std::string& normalized) {
  std::string_view s = TrimText(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const size_t dot = s.find('.');
  std::string whole(s.substr(0, dot));
  std::string fraction(dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1));
  if (whole.empty() && fraction.empty()) return false;
  for (const std::string* part : {&whole, &fraction})
    if (part->find_first_not_of("0123456789") != std::string::npos) return false;
  // Every digit in one string behind a leading 0 that takes a carry, then rounded at
  // `places` fraction digits.
  whole.insert(whole.begin(), '0');
  std::string digits = whole + fraction;
  const size_t keep = whole.size() + static_cast<size_t>(places);
  if (digits.size() > keep) {
    const bool roundUp = digits[keep] >= '5';
    digits.resize(keep);
    for (size_t i = digits.size(); roundUp && i-- > 0;) {
      if (digits[i] == '9') {
        digits[i] = '0';
        continue;
      }
      ++digits[i];
      break;
    }
  }
  if (digits.size() < keep) digits.append(keep - digits.size(), '0');
  const size_t wholeDigits = digits.size() - static_cast<size_t>(places);
  std::string wholePart = digits.substr(0, wholeDigits);
  const size_t firstDigit = wholePart.find_first_not_of('0');
  wholePart = firstDigit == std::string::npos ? "0" : wholePart.substr(firstDigit);
  // Checked after rounding, since a carry can add a digit. A whole part of 0 passes even when the
  // places use up all the digits.
  if (wholePart.size() > static_cast<size_t>(kParadoxMaxBcdPlaces - places) && wholePart != "0") return false;
  const std::string fractionPart = digits.substr(wholeDigits);
  // A negative value that rounds to nothing loses its sign: "-0.001" with 2 places gives "0.00".
  const bool zero = wholePart == "0" && fractionPart.find_first_not_of('0') == std::string::npos;
  // The digits are placed by the decimal point, so the text always has one.
  normalized = (negative && !zero ? "-" : "") + wholePart + "." + fractionPart;
  return true;
}

ParadoxRecords::ParadoxRecords(ParadoxSchema schema, std::string tableName)
    : schema_(std::move(schema)), tableName_(std::move(tableName)) {
  // Reads the member, as the parameter has been moved from. A Short, a Long and a BCD field in
  // this order begin at 0, 2 and 6.
  for (const ParadoxField& field : schema_.Fields) {
    offsets_.push_back(recordSize_);
    recordSize_ += static_cast<size_t>(ParadoxFieldBytes(field));
  }
  keySize_ = static_cast<size_t>(schema_.KeySize());
}

char* ParadoxRecords::Arena::Take(size_t bytes) {
  // Below the C library's threshold for pieces of their own mapping: freed, they stay in
  // the heap for what comes next (a read of the table), instead of going back to the
  // system and being touched for the first time again.
  constexpr size_t kPiece = 64 * 1024;
  // What is left of the old piece is abandoned, and a request above 64 KB gets a piece of exactly
  // its size. Nothing is aligned, so fields are written bytewise.
  if (bytes > left_) {
    const size_t size = std::max(kPiece, bytes);
    // Not zeroed here: a record is cleared when it is taken, a blob overwritten.
    pieces_.push_back(std::unique_ptr<char[]>(new char[size]));
    free_ = pieces_.back().get();
    left_ = size;
  }
  char* at = free_;
  free_ += bytes;
  left_ -= bytes;
  return at;
}

void ParadoxRecords::Arena::GiveBack(const char* at, size_t bytes) {
  // Anything but the newest allocation stays taken until the arena is destroyed.
  if (at + bytes != free_) return;
  free_ -= bytes;
  left_ += bytes;
}

size_t ParadoxRecords::Append() {
  char* record = arena_.Take(recordSize_);
  std::memset(record, 0, recordSize_);
  records_.push_back(record);
  return records_.size() - 1;
}

void ParadoxRecords::DropLast() {
  if (records_.empty()) return;
  const size_t last = records_.size() - 1;
  // Blobs were taken after their record, so they go back first, newest first; otherwise the record
  // would not be at the arena's end.
  for (; !blobs_.empty() && blobs_.back().Record == last; blobs_.pop_back())
    arena_.GiveBack(blobs_.back().Bytes.data(), blobs_.back().Bytes.size());
  arena_.GiveBack(records_.back(), recordSize_);
  records_.pop_back();
}

void ParadoxRecords::Refuse(size_t field, const std::string& value) const {
  RaiseParadoxError(kDbiInvalidRequest, tableName_ + ": '" + value + "' does not fit field " + schema_.Fields[field].Name);
}

void ParadoxRecords::AppendRow(const ParadoxRow& row) {
  const size_t n = Append();
  try {
    // Cells missing from a short row stay null, and cells beyond the last field are ignored.
    for (size_t i = 0; i < schema_.Fields.size() && i < row.size(); ++i)
      if (row[i]) PutText(n, i, *row[i]);
  } catch (...) {
    DropLast();
    throw;
  }
}

void ParadoxRecords::PutText(size_t n, size_t field, const std::string& value) {
  const ParadoxField& layout = schema_.Fields[field];
  long number = 0;
  switch (layout.Type) {
    case ParadoxType::Alpha: return PutAlpha(n, field, value);
    case ParadoxType::Short:
      if (!ParseInteger(value, -32767, 32767, number)) Refuse(field, value);
      return PutInteger(n, field, number);
    case ParadoxType::Long:
    case ParadoxType::AutoInc:
      if (!ParseInteger(value, -2147483647L, 2147483647L, number)) Refuse(field, value);
      return PutInteger(n, field, number);
    case ParadoxType::Number: {
      const std::string_view trimmed = TrimText(value);
      double real = 0;
      const auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), real);
      // from_chars also reads "inf" and "nan", which the finiteness test refuses.
      if (result.ec != std::errc() || result.ptr != trimmed.data() + trimmed.size() || !std::isfinite(real))
        Refuse(field, value);
      uint64_t bits = 0;
      std::memcpy(&bits, &real, sizeof bits);
      // Makes byte order follow numeric order: 1.0 is stored as 0xBFF0000000000000 and -1.0 as
      // 0x400FFFFFFFFFFFFF. Zero becomes 0x8000000000000000, distinct from the all-zero null, and
      // -0.0 gets the same bytes.
      paradox_layout::StoreBigEndian(At(n, field), real >= 0 ? bits | 0x8000000000000000ull : ~bits, 8);
      return;
    }
    case ParadoxType::BCD: {
      std::string text;
      if (!NormalizeParadoxBcd(value, layout.Size, text)) Refuse(field, value);
      PutBcd(At(n, field), layout.Size, text[0] == '-', ScaledOfNormalized(text));
      return;
    }
    case ParadoxType::Memo:
    case ParadoxType::Blob: return PutBlob(n, field, value);
  }
}

void ParadoxRecords::PutInteger(size_t n, size_t field, int64_t value) {
  switch (schema_.Fields[field].Type) {
    case ParadoxType::Short:
      if (value < -32767 || value > 32767) Refuse(field, std::to_string(value));
      paradox_layout::StoreRecordShort(At(n, field), static_cast<uint64_t>(value));
      return;
    case ParadoxType::Long:
    case ParadoxType::AutoInc:
      // -2147483648 is left out because it would be stored as four zero bytes, which mean null.
      if (value < -2147483647L || value > 2147483647L) Refuse(field, std::to_string(value));
      // Flipping the sign bit keeps numeric order in the bytes: -1 becomes 0x7FFFFFFF, 0 becomes
      // 0x80000000 and 1 becomes 0x80000001.
      paradox_layout::StoreBigEndian(At(n, field), (static_cast<uint64_t>(value) & 0xFFFFFFFFu) ^ 0x80000000u, 4);
      return;
    // This cannot loop: PutText comes back here only for the integer types handled above.
    default: return PutText(n, field, std::to_string(value));
  }
}

void ParadoxRecords::PutCurrency(size_t n, size_t field, int64_t tenThousandths) {
  const int places = schema_.Fields[field].Size;
  if (schema_.Fields[field].Type != ParadoxType::BCD || places < 0 || places > kParadoxMaxBcdPlaces)
    Refuse(field, CurrencyToText(tenThousandths));
  const Digits128 scaled = CurrencyScaledDigits(places, tenThousandths);
  // With 30 places a value of 1000 would need 10^33, more than the digits can hold.
  if (scaled >= kPackedDigitsLimit) Refuse(field, CurrencyToText(tenThousandths));
  PutBcd(At(n, field), places, tenThousandths < 0 && scaled != 0, scaled);
}

void ParadoxRecords::PutAlpha(size_t n, size_t field, std::string_view text) {
  const size_t length = GbkCutLength(text, static_cast<size_t>(schema_.Fields[field].Size));
  // Copying stops at the first zero byte. The rest of the field is not cleared, so it counts on
  // the zeros from Append.
  std::memcpy(At(n, field), text.data(), strnlen(text.data(), length));
}

void ParadoxRecords::PutBlob(size_t n, size_t field, std::string_view bytes) {
  // An empty value leaves the field as it was, null in a new record.
  if (bytes.empty()) return;
  char* at = At(n, field);
  const auto leader = static_cast<size_t>(schema_.Fields[field].Size);
  // A value longer than the leader waits for its place in the blob file, which gives
  // the pointer and the modification number; the record keeps its first bytes.
  if (bytes.size() > leader) {
    char* held = arena_.Take(bytes.size());
    std::memcpy(held, bytes.data(), bytes.size());
    blobs_.push_back({n, field, std::string_view(held, bytes.size())});
  }
  std::memcpy(at, bytes.data(), std::min(leader, bytes.size()));
  // With a leader of 10, a 25-byte value puts its first 10 bytes in the record and its length at
  // offset 14, while all 25 bytes wait in the arena.
  paradox_layout::StoreLittleEndian(at + leader + 4, static_cast<uint32_t>(bytes.size()), 4);
}

}  // namespace platform
