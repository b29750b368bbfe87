#pragma once
// Whole index keys: their layout, their construction from field values and their
// comparison. A key holds, per key field in the index's order, one null byte (1 when
// the field has a value, 0 when null) and the field's key bytes; then, unless the
// index is unique, the record identifier as a 4-byte integer key, which makes every
// key distinct and orders equal values by identifier.
//
// A table without a language compares keys as plain bytes (descending fields were
// complemented when the key was built; a descending index inverts the comparison).
// A table with a language compares string parts under its locale, field by field,
// and applies the descending flags in the comparison.

#include "engine/base/FieldKeys.h"

#include <cstdint>
#include <span>
#include <vector>

namespace korvel {

struct IndexKeyField {
  FieldKeyShape shape;
  bool descending = false;
};

// What the key construction and comparison need of an index and its table.
struct IndexKeyLayout {
  std::vector<IndexKeyField> fields;
  bool unique = false;
  bool descending = false;       // the whole index
  bool caseInsensitive = false;  // string fields go into the key upper-cased
  uint16_t languageId = 0;
  uint16_t sortId = 0;
};

constexpr int kRecordIdentifierKeySize = 4;
// The largest key a new index may have, identifier included.
constexpr int kMaxNewIndexKeyLength = 522;

// The sum over the fields of (key size + 1), plus 4 unless the index is unique.
int IndexKeyLength(const IndexKeyLayout& layout);

// Builds the key (IndexKeyLength bytes, zero-filled first). values[i] holds field i's
// stored bytes, or is null for a null field, which contributes the encoding of a
// zero-filled value. With caseInsensitive, string values are upper-cased in place.
void BuildIndexKey(const IndexKeyLayout& layout, std::span<uint8_t* const> values, uint32_t recordIdentifier,
                   uint8_t* key);

// -1, 0 or 1: the first `length` bytes of two keys in the index's order (a length
// shorter than the key compares only the leading bytes, for searches on leading
// fields).
int CompareIndexKeys(const IndexKeyLayout& layout, const uint8_t* first, const uint8_t* second, int length);

// The deleted-record index compares plain ascending bytes.
int CompareDeletedIndexKeys(const uint8_t* first, const uint8_t* second, int length);

// The full-text index key: 3 bytes compared as bytes, 61 bytes of word compared under
// the table's locale (case-sensitive), then 4 bytes as bytes.
constexpr int kTextIndexKeyLength = 68;
int CompareTextIndexKeys(uint16_t languageId, uint16_t sortId, const uint8_t* first, const uint8_t* second,
                         int length = kTextIndexKeyLength);
// The same, and in `deciding` how many leading bytes of `first` decide the answer:
// every key whose first `deciding` bytes are those of `first` compares to `second` as
// `first` does.
int CompareTextIndexKeysDeciding(uint16_t languageId, uint16_t sortId, const uint8_t* first, const uint8_t* second,
                                 int length, int& deciding);

// The order of cached buffers by number: -1 when the buffer's number is below the
// number sought, 1 when above, 0 when equal.
inline int CompareBufferNumber(int64_t bufferNumber, int64_t sought) {
  return bufferNumber < sought ? -1 : (bufferNumber > sought ? 1 : 0);
}

}  // namespace korvel
