#include "engine/base/IndexKeys.h"

#include "engine/base/EngineKeyBytes.h"

#include "engine/base/EngineRelease.h"
#include "engine/base/KeyBytes.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/base/TextIndexKeyBytes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel {
namespace {

constexpr uint8_t kStringType = 1;
constexpr int kTextIndexPrefix = 3;
constexpr int kTextIndexWord = 61;

// The text of a string part of a key: its bytes up to the terminating zero (the
// rest is padding), at most `count` bytes.
std::string_view KeyText(const uint8_t* bytes, int count) {
  const char* text = reinterpret_cast<const char*>(bytes);
  return std::string_view(text, strnlen(text, static_cast<size_t>(std::max(count, 0))));
}

int CompareKeyTexts(uint16_t languageId, uint16_t sortId, const uint8_t* first, const uint8_t* second,
                    int count) {
  return CompareTextLocale(languageId, sortId, KeyText(first, count), false, KeyText(second, count));
}

// Compares field by field under the table's language; returns the result and moves
// `offset` past the bytes compared.
int CompareFieldsUnderLanguage(const IndexKeyLayout& layout, const uint8_t* a, const uint8_t* b, int length,
                               int& offset) {
  for (const IndexKeyField& field : layout.fields) {
    if (offset >= length) break;
    const bool descending = layout.descending || field.descending;
    const int keySize = FieldKeySize(field.shape);
    if (field.shape.type == kStringType) {
      int c = CompareKeyBytes(a + offset, b + offset, 1, descending);
      if (c != 0) return c;
      const int count = std::min(keySize, length - offset - 1);
      c = CompareKeyTexts(layout.languageId, layout.sortId, a + offset + 1, b + offset + 1, count);
      if (c != 0) return descending ? -c : c;
      offset += count + 1;
    } else {
      const int count = std::min(keySize + 1, length - offset);
      const int c = CompareKeyBytes(a + offset, b + offset, static_cast<uint16_t>(count), descending);
      if (c != 0) return c;
      offset += count;
    }
  }
  return 0;
}

}  // namespace

int IndexKeyLength(const IndexKeyLayout& layout) {
  int length = layout.unique ? 0 : kRecordIdentifierKeySize;
  for (const IndexKeyField& field : layout.fields) length += FieldKeySize(field.shape) + 1;
  return length;
}

void BuildIndexKey(const IndexKeyLayout& layout, std::span<uint8_t* const> values, uint32_t recordIdentifier,
                   uint8_t* key) {
  std::memset(key, 0, static_cast<size_t>(IndexKeyLength(layout)));
  uint8_t* position = key;
  std::vector<uint8_t> nullValue;
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const IndexKeyField& field = layout.fields[i];
    uint8_t* value = i < values.size() ? values[i] : nullptr;
    if (value == nullptr) {
      nullValue.assign(std::max<size_t>(field.shape.physicalSize, 1), 0);
      value = nullValue.data();
    }
    *position = values.size() > i && values[i] != nullptr ? 1 : 0;
    // Complemented bytes carry a descending field only where the index as a whole
    // ascends; a descending index is inverted by the comparison instead.
    EncodeFieldKey(field.shape, value, position, layout.caseInsensitive, field.descending && !layout.descending,
                   layout.languageId, layout.sortId);
    position += FieldKeySize(field.shape) + 1;
  }
  if (!layout.unique) EncodeIntegerKey(static_cast<int32_t>(recordIdentifier), position);
}

int CompareIndexKeys(const IndexKeyLayout& layout, const uint8_t* first, const uint8_t* second, int length) {
  if (layout.languageId == 0) {
    return CompareKeyBytes(first, second, static_cast<uint16_t>(length), layout.descending);
  }
  int offset = 0;
  if (int c = CompareFieldsUnderLanguage(layout, first, second, length, offset); c != 0) return c;
  if (offset < length) {
    return CompareKeyBytes(first + offset, second + offset, static_cast<uint16_t>(length - offset),
                           layout.descending);
  }
  return 0;
}

int CompareDeletedIndexKeys(const uint8_t* first, const uint8_t* second, int length) {
  return CompareKeyBytes(first, second, static_cast<uint16_t>(length), false);
}

namespace {

// The first byte position below `length` where the keys differ, `length` when none
// (text-index keys are shorter than the longest run CommonPrefixLength counts). Every
// text-index key comparison starts here: keys of one word share their first 64 bytes,
// compared sixteen at a time in line, the last sixteen overlapping those before.
int FirstDifference(const uint8_t* first, const uint8_t* second, int from, int length) {
#if defined(__SSE2__)
  if (length - from >= 16) {
    const auto differsIn = [&](int at) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + at));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + at));
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
    };
    for (int at = from;; at += 16) {
      if (at + 16 > length) at = length - 16;  // the window overlaps bytes found equal
      if (const unsigned differing = differsIn(at); differing != 0) return at + std::countr_zero(differing);
      if (at + 16 >= length) return length;
    }
  }
#endif
  return from + static_cast<int>(CommonPrefixLength(first + from, second + from, static_cast<size_t>(length - from)));
}

// The text-index order of a table whose words compare as bytes, in one pass over the
// keys: the word is its bytes up to its zero end (bytes after that end never count),
// a word that ends where the other goes on sorts first. The answer rests on the bytes
// of `first` up to the one it was read from: `deciding` says how many.
int CompareTextIndexKeysAsBytes(const uint8_t* first, const uint8_t* second, int length, int& deciding) {
  const int wordEnd = std::min(kTextIndexPrefix + kTextIndexWord, length);
  int at = FirstDifference(first, second, 0, length);
  if (at >= kTextIndexPrefix && at < wordEnd) {
    // Equal words that ended before the difference: the identifiers decide.
    const void* end = std::memchr(first + kTextIndexPrefix, 0, static_cast<size_t>(at - kTextIndexPrefix));
    if (end != nullptr) at = FirstDifference(first, second, wordEnd, length);
  }
  deciding = std::min(at + 1, length);
  if (at >= length) return 0;
  return first[at] < second[at] ? -1 : 1;
}

// The order part by part, under the table's collation.
[[gnu::noinline]] int CompareTextIndexKeysByParts(uint16_t languageId, uint16_t sortId, const uint8_t* first,
                                                  const uint8_t* second, int length) {
  int offset = std::min(kTextIndexPrefix, length);
  if (int c = CompareKeyBytes(first, second, static_cast<uint16_t>(offset), false); c != 0) return c;
  const int wordBytes = std::min(kTextIndexWord, length - offset);
  if (wordBytes > 0) {
    if (int c = CompareKeyTexts(languageId, sortId, first + offset, second + offset, wordBytes); c != 0) return c;
    offset += wordBytes;
  }
  if (offset >= length) return 0;
  return CompareKeyBytes(first + offset, second + offset, static_cast<uint16_t>(length - offset), false);
}

}  // namespace

int CompareTextIndexKeys(uint16_t languageId, uint16_t sortId, const uint8_t* first, const uint8_t* second,
                         int length) {
  if (languageId == 0 && IsRelease324() && length == kTextIndexKeyLength) {
    return CompareWholeTextIndexKeysAsBytes(first, second);
  }
  int deciding = 0;
  return CompareTextIndexKeysDeciding(languageId, sortId, first, second, length, deciding);
}

int CompareTextIndexKeysDeciding(uint16_t languageId, uint16_t sortId, const uint8_t* first, const uint8_t* second,
                                 int length, int& deciding) {
  if (languageId == 0 && IsRelease324() && length <= kTextIndexKeyLength) {
    return CompareTextIndexKeysAsBytes(first, second, length, deciding);
  }
  // A word compared under a collation may turn on any of its bytes.
  deciding = length;
  return CompareTextIndexKeysByParts(languageId, sortId, first, second, length);
}

}  // namespace korvel
