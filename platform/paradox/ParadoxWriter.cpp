#include "platform/paradox/ParadoxWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <utility>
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
  for (int i = 0; i < places; ++i)
    putDigit(kParadoxMaxBcdPlaces - places + i, normalized[dot + 1 + static_cast<size_t>(i)]);
  int position = kParadoxMaxBcdPlaces - places - 1;
  for (size_t i = dot; i-- > (negative ? 1u : 0u) && position >= 0; --position) putDigit(position, normalized[i]);
}

// Encodes rows into records, storing blob values that outgrow their leader in the
// blob file as they come.
class RecordEncoder {
 public:
  RecordEncoder(const ParadoxSchema& schema, const std::string& tableName, ParadoxBlobFile* blobs)
      : schema_(schema), tableName_(tableName), blobs_(blobs) {}

  // The row's first `fields` fields (all by default) into `record`.
  void Encode(const ParadoxRow& row, char* record, size_t fields = SIZE_MAX) {
    for (size_t i = 0; i < schema_.Fields.size() && i < fields; ++i) {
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

// Each row's place in the files: the order of the bytes of its key fields, a key met
// twice refused.
std::vector<size_t> FilePlaces(const ParadoxTableData& table, RecordEncoder& encoder, const std::string& tableName) {
  const auto keySize = static_cast<size_t>(table.Schema.KeySize());
  std::vector<size_t> places(table.Rows.size());
  for (size_t i = 0; i < places.size(); ++i) places[i] = i;
  if (keySize == 0) return places;
  std::string keys(table.Rows.size() * keySize, '\0');
  for (size_t i = 0; i < table.Rows.size(); ++i)
    encoder.Encode(table.Rows[i], keys.data() + i * keySize, static_cast<size_t>(table.Schema.KeyFieldCount));
  std::vector<size_t> order = places;
  const char* base = keys.data();
  const auto key = [base, keySize](size_t row) { return base + row * keySize; };
  std::stable_sort(order.begin(), order.end(),
                   [&key, keySize](size_t a, size_t b) { return std::memcmp(key(a), key(b), keySize) < 0; });
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && std::memcmp(key(order[i - 1]), key(order[i]), keySize) == 0)
      RaiseParadoxError(kDbiKeyViolation, tableName + ": Key violation");
    places[order[i]] = i;
  }
  return places;
}

// Room for the blob file of the table: its values' blocks and units, and shared blocks
// enough for the room left unused at their ends.
size_t BlobFileEstimate(const ParadoxTableData& table) {
  size_t bytes = paradox_layout::kMbBlockSize, sharedValues = 0;
  for (const ParadoxRow& row : table.Rows) {
    for (size_t i = 0; i < row.size() && i < table.Schema.Fields.size(); ++i) {
      const ParadoxField& field = table.Schema.Fields[i];
      if (!IsParadoxBlobType(field.Type) || !row[i] || row[i]->size() <= static_cast<size_t>(field.Size)) continue;
      const size_t size = row[i]->size();
      if (size > paradox_layout::kMbSharedMaxBytes) {
        bytes += (size + paradox_layout::kMbSingleHeader + paradox_layout::kMbBlockSize - 1) /
                 paradox_layout::kMbBlockSize * paradox_layout::kMbBlockSize;
      } else {
        bytes += 2 * size + paradox_layout::kMbUnit;
        ++sharedValues;
      }
    }
  }
  return bytes + (sharedValues / paradox_layout::kMbSharedEntries + 1) * paradox_layout::kMbBlockSize;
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
  if (schema.HasBlobs()) blobs = std::make_unique<ParadoxBlobFile>(BlobFileEstimate(table));
  RecordEncoder encoder(schema, tableName, blobs.get());
  const std::vector<size_t> places = FilePlaces(table, encoder, tableName);
  ParadoxDataFile db(schema, tableName, table.Rows.size(), table.AutoIncCounter,
                     static_cast<uint32_t>(std::time(nullptr)));
  // In the rows' order, so that their blobs are stored in it.
  for (size_t i = 0; i < table.Rows.size(); ++i) encoder.Encode(table.Rows[i], db.Record(places[i]));
  ParadoxFileSet files;
  if (schema.KeyFieldCount > 0) {
    std::vector<const char*> records(table.Rows.size());
    for (size_t n = 0; n < records.size(); ++n) records[n] = std::as_const(db).Record(n);
    files.Px = WriteParadoxPrimaryIndex(schema, tableName, records);
  }
  files.Db = std::move(db).TakeBytes();
  if (blobs) files.Mb = std::move(*blobs).TakeBytes();
  return files;
}

}  // namespace platform
