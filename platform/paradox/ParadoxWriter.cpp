#include "platform/paradox/ParadoxWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

#include "platform/Gbk.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxBlobFile.h"
#include "platform/paradox/ParadoxBlockFiles.h"
#include "platform/paradox/ParadoxFileLayout.h"

namespace platform {

namespace {

bool ParseInteger(const std::string& text, long min, long max, long& value) {
  const std::string_view trimmed = TrimText(text);
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  if (begin != end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end && value >= min && value <= max;
}

// A BCD value from its normalized text (NormalizeParadoxBcd): the places in byte 0,
// the digits placed by the decimal point, a negative value's digit bytes inverted.
void PutBcd(char* at, int places, const std::string& normalized) {
  const bool negative = normalized[0] == '-';
  auto* bytes = reinterpret_cast<unsigned char*>(at);
  bytes[0] = static_cast<unsigned char>((negative ? 0x40 : 0xC0) + places);
  std::memset(bytes + 1, negative ? 0xFF : 0, kParadoxBcdBytes - 1);
  const auto putDigit = [&](int position, char digit) {  // position 0..31, from the left
    const unsigned nibble = static_cast<unsigned>(digit - '0') ^ (negative ? 0x0Fu : 0u);
    unsigned char& byte = bytes[1 + position / 2];
    byte = position % 2 ? static_cast<unsigned char>((byte & 0xF0) | nibble)
                        : static_cast<unsigned char>((byte & 0x0F) | (nibble << 4));
  };
  const size_t dot = normalized.find('.');
  for (int i = 0; i < places; ++i) putDigit(kParadoxMaxBcdPlaces - places + i, normalized[dot + 1 + static_cast<size_t>(i)]);
  int position = kParadoxMaxBcdPlaces - places - 1;
  for (size_t i = dot; i-- > (negative ? 1u : 0u) && position >= 0; --position) putDigit(position, normalized[i]);
}

// Encodes rows into records, storing blob values that outgrow their leader in the
// blob file as they come.
class RecordEncoder {
 public:
  RecordEncoder(const ParadoxSchema& schema, const std::string& tableName, ParadoxBlobFile* blobs)
      : schema_(schema), tableName_(tableName), blobs_(blobs) {}

  void Encode(const ParadoxRow& row, char* record) {
    for (size_t i = 0; i < schema_.Fields.size(); ++i) {
      const ParadoxField& field = schema_.Fields[i];
      if (i < row.size() && row[i]) Put(field, record, *row[i]);
      record += ParadoxFieldBytes(field);
    }
  }

 private:
  [[noreturn]] void Refuse(const ParadoxField& field, const std::string& value) const {
    RaiseParadoxError(kDbiInvalidRequest, tableName_ + ": '" + value + "' does not fit field " + field.Name);
  }

  void Put(const ParadoxField& field, char* at, const std::string& value) {
    long number = 0;
    switch (field.Type) {
      case ParadoxType::Alpha: {
        const size_t length = GbkCutLength(value, static_cast<size_t>(field.Size));
        std::memcpy(at, value.data(), strnlen(value.data(), length));
        return;
      }
      case ParadoxType::Short:
        if (!ParseInteger(value, -32767, 32767, number)) Refuse(field, value);
        paradox_layout::StoreBigEndian(at, (static_cast<uint64_t>(number) & 0xFFFF) ^ 0x8000u, 2);
        return;
      case ParadoxType::Long:
      case ParadoxType::AutoInc:
        if (!ParseInteger(value, -2147483647L, 2147483647L, number)) Refuse(field, value);
        paradox_layout::StoreBigEndian(at, (static_cast<uint64_t>(number) & 0xFFFFFFFFu) ^ 0x80000000u, 4);
        return;
      case ParadoxType::Number: {
        const std::string_view trimmed = TrimText(value);
        double real = 0;
        const auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), real);
        if (result.ec != std::errc() || result.ptr != trimmed.data() + trimmed.size() || !std::isfinite(real))
          Refuse(field, value);
        uint64_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        paradox_layout::StoreBigEndian(at, real >= 0 ? bits | 0x8000000000000000ull : ~bits, 8);
        return;
      }
      case ParadoxType::BCD: {
        std::string text;
        if (!NormalizeParadoxBcd(value, field.Size, text)) Refuse(field, value);
        PutBcd(at, field.Size, text);
        return;
      }
      case ParadoxType::Memo:
      case ParadoxType::Blob:
        PutBlob(field, at, value);
        return;
    }
  }

  // The leader keeps the value's first bytes; a value longer than the leader goes to
  // the blob file.
  void PutBlob(const ParadoxField& field, char* at, const std::string& value) {
    if (value.empty()) return;
    const auto leader = static_cast<size_t>(field.Size);
    ParadoxBlobFile::Placed placed;
    if (value.size() > leader) {
      if (!blobs_ || !blobs_->Store(value, placed))
        RaiseParadoxError(kDbiWriteFailed, tableName_ + ": a blob of field " + field.Name + " could not be stored");
    }
    std::memcpy(at, value.data(), std::min(leader, value.size()));
    paradox_layout::StoreLittleEndian(at + leader, placed.Pointer, 4);
    paradox_layout::StoreLittleEndian(at + leader + 4, static_cast<uint32_t>(value.size()), 4);
    paradox_layout::StoreLittleEndian(at + leader + 8, placed.Modification, 2);
  }

  const ParadoxSchema& schema_;
  const std::string& tableName_;
  ParadoxBlobFile* blobs_;
};

// The records in key order; a key met twice is refused.
std::string SortByKey(const std::string& records, const ParadoxSchema& schema, const std::string& tableName) {
  const auto keySize = static_cast<size_t>(schema.KeySize());
  const auto recordSize = static_cast<size_t>(schema.RecordSize());
  if (keySize == 0) return records;
  std::vector<size_t> order(records.size() / recordSize);
  for (size_t i = 0; i < order.size(); ++i) order[i] = i * recordSize;
  const char* base = records.data();
  std::stable_sort(order.begin(), order.end(),
                   [base, keySize](size_t a, size_t b) { return std::memcmp(base + a, base + b, keySize) < 0; });
  for (size_t i = 1; i < order.size(); ++i)
    if (std::memcmp(base + order[i - 1], base + order[i], keySize) == 0)
      RaiseParadoxError(kDbiKeyViolation, tableName + ": Key violation");
  std::string sorted(records.size(), '\0');
  for (size_t i = 0; i < order.size(); ++i) std::memcpy(sorted.data() + i * recordSize, base + order[i], recordSize);
  return sorted;
}

}  // namespace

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
  if (wholePart.size() > static_cast<size_t>(kParadoxMaxBcdPlaces - places) && wholePart != "0") return false;
  const std::string fractionPart = digits.substr(wholeDigits);
  const bool zero = wholePart == "0" && fractionPart.find_first_not_of('0') == std::string::npos;
  // The digits are placed by the decimal point, so the text always has one.
  normalized = (negative && !zero ? "-" : "") + wholePart + "." + fractionPart;
  return true;
}

void CheckParadoxSchema(const ParadoxSchema& schema, const std::string& tableName) {
  const auto refuse = [&](const std::string& what) { RaiseParadoxError(kDbiInvalidRequest, tableName + ": " + what); };
  if (schema.Fields.empty() || schema.Fields.size() > static_cast<size_t>(kParadoxMaxFields))
    refuse("a table has 1 to 255 fields");
  if (schema.KeyFieldCount < 0 || schema.KeyFieldCount > static_cast<int>(schema.Fields.size()))
    refuse("the key names fields the table does not have");
  std::set<std::string> names;
  for (size_t i = 0; i < schema.Fields.size(); ++i) {
    const ParadoxField& field = schema.Fields[i];
    if (field.Name.empty() || field.Name.size() > 25) refuse("field names have 1 to 25 bytes");
    if (!names.insert(GbkUpperAscii(field.Name)).second) refuse("the field " + field.Name + " is named twice");
    if (static_cast<int>(i) < schema.KeyFieldCount && IsParadoxBlobType(field.Type))
      refuse("a blob field cannot be part of the key");
    bool fits = true;
    switch (field.Type) {
      case ParadoxType::Alpha: fits = field.Size >= 1 && field.Size <= kParadoxMaxAlpha; break;
      case ParadoxType::BCD: fits = field.Size >= 0 && field.Size <= kParadoxMaxBcdPlaces; break;
      case ParadoxType::Memo:
      case ParadoxType::Blob: fits = field.Size >= 0 && field.Size <= kParadoxMaxLeader; break;
      default: break;
    }
    if (!fits) refuse("the size of field " + field.Name + " is out of the format's range");
  }
  if (schema.RecordSize() > 4000) refuse("the record is longer than 4000 bytes");
}

ParadoxFileSet BuildParadoxFiles(const ParadoxTableData& table, const std::string& tableName) {
  const ParadoxSchema& schema = table.Schema;
  CheckParadoxSchema(schema, tableName);
  std::unique_ptr<ParadoxBlobFile> blobs;
  if (schema.HasBlobs()) blobs = std::make_unique<ParadoxBlobFile>();
  const auto recordSize = static_cast<size_t>(schema.RecordSize());
  std::string records(table.Rows.size() * recordSize, '\0');
  RecordEncoder encoder(schema, tableName, blobs.get());
  for (size_t i = 0; i < table.Rows.size(); ++i) encoder.Encode(table.Rows[i], records.data() + i * recordSize);
  records = SortByKey(records, schema, tableName);
  ParadoxFileSet files;
  files.Db = WriteParadoxDataFile(schema, tableName, records, table.AutoIncCounter,
                                  static_cast<uint32_t>(std::time(nullptr)));
  if (schema.KeyFieldCount > 0) files.Px = WriteParadoxPrimaryIndex(schema, tableName, records);
  if (blobs) files.Mb = blobs->Bytes();
  return files;
}

}  // namespace platform
