/*
 * Builds index keys from record buffers, compares them in the index's order and pads partial ones.
 * Ordinary, deleted-slot and text indexes each have their own key form, so the methods branch on
 * the index number. Prepare gathers the flags, fields and language into the layout the key
 * routines take and decides whether plain byte comparison will do; it must run again after any of
 * these change, before keys are built or compared. SetLanguage and Clear call it themselves.
 */
#include "engine/storage/TCursorIndex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "engine/base/EngineKeyBytes.h"
#include "engine/base/KeyBytes.h"

namespace korvel {
namespace {

constexpr uint8_t kStringType = 1;
constexpr int kTextIndexWordStart = 3;
constexpr int kTextIndexWordEnd = 64;

// Bytes 5 to 8 hold the identifier with the lowest byte first: 01 02 00 00 gives 513.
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
  // At most one of the two flags is set, and a table with a language sets neither, so its keys
  // take the collating routines.
  plainBytes_ = languageId_ == 0 && Number != kDeletedIndex && Number != kTextIndex;
  textBytes_ = languageId_ == 0 && Number == kTextIndex;
}

void TCursorIndex::Clear() {
  Number = kRecordOrderIndex;
  Descriptor = TIndexDescriptor();
  Fields.clear();
  // The language and character map are kept, and Prepare carries the language into the emptied
  // layout.
  Prepare();
}

int TCursorIndex::CompareKeys(const uint8_t* a, const uint8_t* b, int length) const {
  if (Number == kDeletedIndex) return CompareDeletedIndexKeys(a, b, length);
  if (Number == kTextIndex) return CompareTextIndexKeys(languageId_, sortId_, a, b, length);
  return CompareIndexKeys(layout_, a, b, length);
}

int TCursorIndex::CompareKeysDeciding(const uint8_t* a, const uint8_t* b, int& deciding) const {
  const int length = Descriptor.KeyLength;
  if (Number == kTextIndex) return CompareTextIndexKeysDeciding(languageId_, sortId_, a, b, length, deciding);
  if (!plainBytes_) return TKeyOrder::CompareKeysDeciding(a, b, deciding);
  // Plain bytes: the first byte that differs decides.
  const int at = static_cast<int>(CommonPrefixLength(a, b, static_cast<size_t>(length)));
  // Tells how many leading bytes settled the order: keys that first differ at offset 4 give 5, and
  // equal keys give the whole length.
  deciding = std::min(at + 1, length);
  if (at >= length) return 0;
  // The inequality flips the result for a descending index: a smaller byte in a gives -1 when
  // ascending and 1 when descending.
  return (a[at] < b[at]) != layout_.descending ? -1 : 1;
}

// A text-index key's word is compared under the table's collation, but equal words
// leave the order to the identifier's bytes behind them.
int TCursorIndex::BytesDecideAfter() const {
  if (Number == kTextIndex) return kTextIndexWordEnd;
  return OrdersAsAscendingBytes() ? 0 : TKeyOrder::BytesDecideAfter();
}

void TCursorIndex::BuildKey(const uint8_t* record, uint8_t* key) const {
  // The key routines may upper-case string values in place: they get copies, each with
  // room for a string's terminating zero, side by side in one buffer (on the stack for
  // the usual key: every record written builds its keys).
  constexpr size_t kUsualCopies = 512;
  size_t needed = 0;
  for (const TCursorKeyField& field : Fields) needed += (field.AutoIncrement ? 4 : field.Shape.physicalSize) + 1u;
  uint8_t usual[kUsualCopies];
  std::vector<uint8_t> large;
  uint8_t* copies = usual;
  if (needed > kUsualCopies) {
    large.resize(needed);
    copies = large.data();
  }
  std::array<uint8_t*, kMaxIndexKeyFields> usualValues{};
  std::vector<uint8_t*> manyValues;
  uint8_t** values = usualValues.data();
  if (Fields.size() > usualValues.size()) {
    manyValues.resize(Fields.size(), nullptr);
    values = manyValues.data();
  }
  for (size_t i = 0; i < Fields.size(); ++i) {
    const TCursorKeyField& field = Fields[i];
    size_t size = 0;
    if (field.AutoIncrement) {
      size = 4;
      // The value starts at the offset itself here, while other fields have a null-flag byte to
      // step over.
      std::memcpy(copies, record + field.Offset, size);
    } else if (record[field.Offset] != 0) {
      size = field.Shape.physicalSize;
      std::memcpy(copies, record + field.Offset + 1, size);
    } else {
      // A null field takes no room among the copies and leaves its pointer null, so values[i]
      // still belongs to Fields[i].
      continue;
    }
    copies[size] = 0;
    values[i] = copies;
    copies += size + 1;
  }
  std::memset(key, 0, Descriptor.KeyLength);
  BuildIndexKey(layout_, std::span<uint8_t* const>(values, Fields.size()), RecordIdentifier(record), key);
}

void TCursorIndex::BuildDeletedKey(const uint8_t* record, uint8_t* key) {
  key[0] = record[0];
  EncodeIntegerKey(static_cast<int32_t>(RecordIdentifier(record)), key + 1);
}

void TCursorIndex::BuildLiveDeletedKey(uint32_t identifier, uint8_t* key) {
  // A zero deleted byte marks a live record, so the key can be made from the identifier alone,
  // without a record buffer.
  key[0] = 0;
  EncodeIntegerKey(static_cast<int32_t>(identifier), key + 1);
}

int TCursorIndex::SignificantLength(int fieldCount, int partialLength) const {
  // The extra 1 is the null flag. One whole field of 4 key bytes and a partial length of 3 give (3
  // + 1) + (4 + 1) = 9, capped at the key length.
  int length = partialLength > 0 ? partialLength + 1 : 0;
  for (int i = 0; i < fieldCount && i < static_cast<int>(Fields.size()); ++i) {
    length += FieldKeySize(Fields[i].Shape) + 1;
  }
  return std::min<int>(length, Descriptor.KeyLength);
}

void TCursorIndex::PadBytes(uint8_t* key, int from, int to, uint8_t value) const {
  // PadKey may pass a range that ends before it starts; without this test the negative size would
  // become a huge unsigned one.
  if (to > from) std::memset(key + from, value, static_cast<size_t>(to - from));
}

void TCursorIndex::PadKey(uint8_t* key, int from, bool high) const {
  const uint8_t plain = high ? 0xFF : 0x00;
  const uint8_t character = high ? HighestChar() : LowestChar();
  if (from >= Descriptor.KeyLength) return;
  if (Number == kTextIndex) {
    // The three parts are filled in turn, and one that lies before `from` is left alone. From 10,
    // the first call does nothing, bytes 10 to 63 take the character and the rest take the plain
    // value.
    int position = from;
    PadBytes(key, position, std::min<int>(kTextIndexWordStart, Descriptor.KeyLength), plain);
    position = std::max(position, kTextIndexWordStart);
    PadBytes(key, position, std::min<int>(kTextIndexWordEnd, Descriptor.KeyLength), character);
    position = std::max(position, kTextIndexWordEnd);
    PadBytes(key, position, Descriptor.KeyLength, plain);
    return;
  }
  // Without a language characters sort as bytes, and a deleted-slot key holds no strings, so one
  // value fills the whole rest.
  if (languageId_ == 0 || Number == kDeletedIndex) {
    PadBytes(key, from, Descriptor.KeyLength, plain);
    return;
  }
  int start = 0;
  for (const TCursorKeyField& field : Fields) {
    const int end = start + FieldKeySize(field.Shape) + 1;
    // Fields that end at or before `from` are already filled in. If two fields end at 5 and 26 and
    // `from` is 9, the first is skipped and the second is filled from byte 9.
    if (end > from) {
      // A string field takes the lowest or highest character from its first byte past
      // `from`, its null flag included when the whole field lies behind it.
      const uint8_t value = field.Shape.type == kStringType ? character : plain;
      PadBytes(key, std::max(start, from), std::min<int>(end, Descriptor.KeyLength), value);
    }
    start = end;
  }
  // What remains behind the last field, such as the record identifier of an index that is not
  // unique, is no text and takes the plain value.
  PadBytes(key, std::max(start, from), Descriptor.KeyLength, plain);
}

}  // namespace korvel
