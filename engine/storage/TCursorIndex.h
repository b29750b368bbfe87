#pragma once
// TCursorIndex: an index as its keys see it: its number and descriptor, its key fields
// as a record buffer lays them out, and the table's language, sort id and character
// map. It builds keys from record buffers, compares keys in the index's order and pads
// partial keys with the lowest or highest value, for searches, ranges and filters.
//
// Key layout: per key field a null-flag byte (1 = has a value) and the field's key
// bytes (FieldKeySize), then, unless the index is unique, the record identifier as a
// 4-byte integer key. The deleted-slot index (31) keys a slot by its deleted byte and
// its record identifier (5 bytes); the text index (32) has the fixed 68-byte layout of
// the full-text index: 3 bytes, a 61-byte word, 4 bytes.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/base/FieldKeys.h"
#include "engine/base/IndexKeys.h"
#include "engine/base/KeyBytes.h"
#include "engine/base/TLanguageCharMapsList.h"
#include "engine/base/TextIndexKeyBytes.h"
#include "engine/storage/TIndexDescriptor.h"
#include "engine/storage/TPage.h"

namespace korvel {

constexpr int kKeyBufferSize = 522;

// One key field: its shape for the key routines and where its value lies in a record
// buffer (a null-flag byte, then the value). An auto-increment field lies at offset 5
// without a null byte of its own: it reads the record identifier and is never null.
struct TCursorKeyField {
  FieldKeyShape Shape;
  uint16_t Offset = 0;
  bool Descending = false;
  bool AutoIncrement = false;
};

class TCursorIndex : public TKeyOrder {
 public:
  uint8_t Number = kRecordOrderIndex;
  // The index's descriptor as the index header held it when loaded (record order:
  // blank); its page fields are not kept up to date: the header has the current ones.
  TIndexDescriptor Descriptor;
  std::vector<TCursorKeyField> Fields;

  // The table's collation: language 0 orders strings as bytes.
  void SetLanguage(uint16_t languageId, uint16_t sortId);
  uint16_t LanguageId() const { return languageId_; }
  uint16_t SortId() const { return sortId_; }
  const CollationTable& CharMap() const { return charMap_; }
  uint8_t LowestChar() const { return charMap_[0]; }
  uint8_t HighestChar() const { return charMap_[255]; }

  // Rebuilds the layout that the key routines use after the number, fields or flags
  // changed.
  void Prepare();
  // Forgets the descriptor (record order).
  void Clear();
  // Whether the descriptor's key length is the one that the key fields make (ordinary
  // indexes only).
  bool KeySizeMatchesFields() const { return Descriptor.KeyLength == IndexKeyLength(layout_); }

  // -1, 0, 1: the first `length` bytes of two keys in the order of the index.
  int CompareKeys(const uint8_t* a, const uint8_t* b, int length) const;
  // Keys of an ordinary index without a language compare as bytes: the page searches
  // make many such comparisons and take them inline.
  // So do whole text-index keys of such a table, which a bulk write of memos compares
  // by the million.
  int CompareKeys(const uint8_t* a, const uint8_t* b) const override {
    if (plainBytes_ && a != nullptr) {
      const int order = CompareBytes(a, b, Descriptor.KeyLength);
      return layout_.descending ? -order : order;
    }
    if (textBytes_ && a != nullptr && Descriptor.KeyLength == kTextIndexKeyLength && IsRelease324()) {
      return CompareWholeTextIndexKeysAsBytes(a, b);
    }
    return CompareKeys(a, b, Descriptor.KeyLength);
  }

  int CompareKeysDeciding(const uint8_t* a, const uint8_t* b, int& deciding) const override;

  bool EqualKeysHaveEqualBytes() const override { return plainBytes_; }
  bool OrdersAsAscendingBytes() const override { return plainBytes_ && !layout_.descending; }
  int BytesDecideAfter() const override;
  // The key fields as the key routines see them.
  const IndexKeyLayout& Layout() const { return layout_; }

  // The key of a record buffer for this index, the key length in bytes (zero-filled first).
  void BuildKey(const uint8_t* record, uint8_t* key) const;
  // The deleted-slot key of a record: its deleted byte and its encoded identifier.
  static void BuildDeletedKey(const uint8_t* record, uint8_t* key);
  // The key of a record not deleted with that identifier.
  static void BuildLiveDeletedKey(uint32_t identifier, uint8_t* key);

  // Bytes taken by the null flags and values of the first `fieldCount` key fields,
  // plus, with partialLength > 0, the null flag and that many leading characters of
  // the string field that follows them.
  int SignificantLength(int fieldCount, int partialLength) const;

  // Fill the key from byte `from` to the key length with the lowest (highest) value of the
  // index's byte layout: string bytes of a table with a language take the character
  // that sorts lowest (highest), every other byte 0x00 (0xFF).
  void PadKeyLow(uint8_t* key, int from) const { PadKey(key, from, false); }
  void PadKeyHigh(uint8_t* key, int from) const { PadKey(key, from, true); }

 private:
  void PadKey(uint8_t* key, int from, bool high) const;
  void PadBytes(uint8_t* key, int from, int to, uint8_t value) const;

  uint16_t languageId_ = 0;
  uint16_t sortId_ = 0;
  CollationTable charMap_{};
  IndexKeyLayout layout_;
  // Set by Prepare: an ordinary index of a table without a language, whose keys compare
  // as plain bytes (the deleted-slot and text indexes have orders of their own).
  bool plainBytes_ = false;
  // Set by Prepare: the text index of a table without a language.
  bool textBytes_ = false;
};

}  // namespace korvel
