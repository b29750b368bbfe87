#include "engine/storage/TCursorIndex.h"

#include <algorithm>
#include <cstring>

#include "engine/base/KeyBytes.h"

namespace korvel {
namespace {

constexpr uint8_t kStringType = 1;
constexpr int kTextIndexWordStart = 3;
constexpr int kTextIndexWordEnd = 64;

uint32_t RecordIdentifier(const uint8_t* record) {
  return static_cast<uint32_t>(record[5]) | static_cast<uint32_t>(record[6]) << 8 |
         static_cast<uint32_t>(record[7]) << 16 | static_cast<uint32_t>(record[8]) << 24;
}

}  // namespace

void TCursorIndex::SetLanguage(uint16_t languageId, uint16_t sortId) {
  languageId_ = languageId;
  sortId_ = sortId;
  GetLanguageCharMap(languageId, sortId, charMap_.data());
  Prepare();
}

void TCursorIndex::Prepare() {
  layout_.fields.clear();
  for (const TCursorKeyField& field : Fields) layout_.fields.push_back({field.Shape, field.Descending});
  layout_.unique = Descriptor.Unique;
  layout_.descending = Descriptor.Descending;
  layout_.caseInsensitive = Descriptor.CaseInsensitive;
  layout_.languageId = languageId_;
  layout_.sortId = sortId_;
  plainBytes_ = languageId_ == 0 && Number != kDeletedIndex && Number != kTextIndex;
}

void TCursorIndex::Clear() {
  Number = kRecordOrderIndex;
  Descriptor = TIndexDescriptor();
  Fields.clear();
  Prepare();
}

int TCursorIndex::CompareKeys(const uint8_t* a, const uint8_t* b, int length) const {
  if (Number == kDeletedIndex) return CompareDeletedIndexKeys(a, b, length);
  if (Number == kTextIndex) return CompareTextIndexKeys(languageId_, sortId_, a, b, length);
  return CompareIndexKeys(layout_, a, b, length);
}

void TCursorIndex::BuildKey(const uint8_t* record, uint8_t* key) const {
  // The key routines may upper-case string values in place: they get copies.
  std::vector<std::vector<uint8_t>> copies(Fields.size());
  std::vector<uint8_t*> values(Fields.size(), nullptr);
  for (size_t i = 0; i < Fields.size(); ++i) {
    const TCursorKeyField& field = Fields[i];
    if (field.AutoIncrement) {
      copies[i].assign(record + field.Offset, record + field.Offset + 4);
    } else if (record[field.Offset] != 0) {
      const uint8_t* value = record + field.Offset + 1;
      copies[i].assign(value, value + field.Shape.physicalSize);
    } else {
      continue;
    }
    copies[i].push_back(0);  // room for a string's terminating zero
    values[i] = copies[i].data();
  }
  std::memset(key, 0, Descriptor.KeyLength);
  BuildIndexKey(layout_, values, RecordIdentifier(record), key);
}

void TCursorIndex::BuildDeletedKey(const uint8_t* record, uint8_t* key) {
  key[0] = record[0];
  EncodeIntegerKey(static_cast<int32_t>(RecordIdentifier(record)), key + 1);
}

void TCursorIndex::BuildLiveDeletedKey(uint32_t identifier, uint8_t* key) {
  key[0] = 0;
  EncodeIntegerKey(static_cast<int32_t>(identifier), key + 1);
}

int TCursorIndex::SignificantLength(int fieldCount, int partialLength) const {
  int length = partialLength > 0 ? partialLength + 1 : 0;
  for (int i = 0; i < fieldCount && i < static_cast<int>(Fields.size()); ++i) {
    length += FieldKeySize(Fields[i].Shape) + 1;
  }
  return std::min<int>(length, Descriptor.KeyLength);
}

void TCursorIndex::PadBytes(uint8_t* key, int from, int to, uint8_t value) const {
  if (to > from) std::memset(key + from, value, static_cast<size_t>(to - from));
}

void TCursorIndex::PadKey(uint8_t* key, int from, bool high) const {
  const uint8_t plain = high ? 0xFF : 0x00;
  const uint8_t character = high ? HighestChar() : LowestChar();
  if (from >= Descriptor.KeyLength) return;
  if (Number == kTextIndex) {
    int position = from;
    PadBytes(key, position, std::min<int>(kTextIndexWordStart, Descriptor.KeyLength), plain);
    position = std::max(position, kTextIndexWordStart);
    PadBytes(key, position, std::min<int>(kTextIndexWordEnd, Descriptor.KeyLength), character);
    position = std::max(position, kTextIndexWordEnd);
    PadBytes(key, position, Descriptor.KeyLength, plain);
    return;
  }
  if (languageId_ == 0 || Number == kDeletedIndex) {
    PadBytes(key, from, Descriptor.KeyLength, plain);
    return;
  }
  int start = 0;
  for (const TCursorKeyField& field : Fields) {
    const int end = start + FieldKeySize(field.Shape) + 1;
    if (end > from) {
      // A string field takes the lowest or highest character from its first byte past
      // `from`, its null flag included when the whole field lies behind it.
      const uint8_t value = field.Shape.type == kStringType ? character : plain;
      PadBytes(key, std::max(start, from), std::min<int>(end, Descriptor.KeyLength), value);
    }
    start = end;
  }
  PadBytes(key, std::max(start, from), Descriptor.KeyLength, plain);
}

}  // namespace korvel
