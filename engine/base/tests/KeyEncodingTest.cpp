#include "engine/base/EngineRelease.h"
#include "engine/base/FieldKeys.h"
#include "engine/base/IndexKeys.h"
#include "engine/base/KeyBytes.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/base/TextIndexKeyBytes.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

using namespace korvel;
using platform::Gbk;
using Bytes = std::vector<uint8_t>;

namespace {

template <typename T>
Bytes Stored(T value) {  // a stored field value: little-endian
  Bytes b(sizeof(T));
  std::memcpy(b.data(), &value, sizeof(T));
  return b;
}

FieldKeyShape Shape(uint8_t type, uint8_t size = 0, uint8_t scale = 0) {
  FieldKeyShape f{type, size, scale, 0, 0};
  SetFieldPhysicalSize(f);
  SetFieldPhysicalScale(f);
  return f;
}

Bytes KeyOf(const IndexKeyLayout& layout, std::vector<Bytes> values, std::vector<bool> isNull = {},
            uint32_t id = 0) {
  std::vector<uint8_t*> pointers;
  for (size_t i = 0; i < values.size(); ++i) {
    values[i].resize(std::max<size_t>(values[i].size(), layout.fields[i].shape.physicalSize), 0);
    pointers.push_back(i < isNull.size() && isNull[i] ? nullptr : values[i].data());
  }
  Bytes key(static_cast<size_t>(IndexKeyLength(layout)));
  BuildIndexKey(layout, pointers, id, key.data());
  return key;
}

IndexKeyLayout OneField(FieldKeyShape shape, bool unique = true) {
  IndexKeyLayout layout;
  layout.fields.push_back({shape, false});
  layout.unique = unique;
  return layout;
}

}  // namespace

TEST(KeyBytes, IntegerKeysOrderAsTheirValues) {
  uint8_t a[8], b[8], c[8];
  EncodeIntegerKey(-1, a), EncodeIntegerKey(0, b), EncodeIntegerKey(1, c);
  EXPECT_EQ(Bytes(b, b + 4), (Bytes{0x80, 0, 0, 0}));
  EXPECT_LT(std::memcmp(a, b, 4), 0);
  EXPECT_LT(std::memcmp(b, c, 4), 0);
  EncodeSmallIntKey(-32768, a), EncodeSmallIntKey(32767, b);
  EXPECT_EQ(Bytes(a, a + 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Bytes(b, b + 2), (Bytes{0xFF, 0xFF}));
  EncodeLargeIntKey(std::numeric_limits<int64_t>::min(), a), EncodeCurrencyKey(-1, b), EncodeLargeIntKey(0, c);
  EXPECT_LT(std::memcmp(a, b, 8), 0);
  EXPECT_LT(std::memcmp(b, c, 8), 0);
  EncodeWordKey(0x1234, a);
  EXPECT_EQ(Bytes(a, a + 2), (Bytes{0x12, 0x34}));
}

TEST(KeyBytes, FloatKeysOrderAsTheirValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double ordered[] = {-inf, -1.5, -0.0, 0.0, 1e-300, 1.5, inf};
  Bytes previous;
  for (double v : ordered) {
    Bytes key(8);
    EncodeFloatKey(key.data(), v);
    if (!previous.empty()) {
      EXPECT_LE(previous, key) << v;
    }
    previous = key;
  }
  Bytes negativeZero(8), zero(8);
  EncodeFloatKey(negativeZero.data(), -0.0);
  EncodeFloatKey(zero.data(), 0.0);
  EXPECT_EQ(negativeZero, zero);
  EXPECT_EQ(zero, (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(KeyBytes, CompareKeyBytes) {
  const uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
  EXPECT_EQ(CompareKeyBytes(a, b, 3, false), -1);
  EXPECT_EQ(CompareKeyBytes(a, b, 3, true), 1);
  EXPECT_EQ(CompareKeyBytes(a, b, 2, false), 0);
  EXPECT_EQ(CompareKeyBytes(nullptr, b, 3, false), 1);
  uint8_t c[] = {0, 255, 7};
  InvertBytes(c, 3);
  EXPECT_EQ(Bytes(c, c + 3), (Bytes{255, 0, 248}));
}

// The word-wise comparison of short keys gives memcmp's order for every length around
// its word windows, whichever byte differs first and whichever way.
TEST(KeyBytes, CompareBytesOrdersAsMemcmp) {
  for (int count = 1; count <= 24; ++count) {
    for (int at = 0; at < count; ++at) {
      struct Case {
        uint8_t a, b;
      } cases[] = {{0x00, 0x01}, {0x7F, 0x80}, {0x01, 0xFF}, {0xFE, 0xFF}};
      for (const Case& c : cases) {
        Bytes low(count, 0x55), high(count, 0x55);
        low[at] = c.a;
        high[at] = c.b;
        // Bytes after the first difference must not decide: they go the other way.
        for (int i = at + 1; i < count; ++i) {
          low[i] = 0xFF;
          high[i] = 0x00;
        }
        EXPECT_EQ(CompareBytes(low.data(), high.data(), count), -1) << count << " " << at;
        EXPECT_EQ(CompareBytes(high.data(), low.data(), count), 1) << count << " " << at;
        EXPECT_EQ(CompareBytes(low.data(), low.data(), count), 0) << count << " " << at;
        EXPECT_EQ(CompareKeyBytes(low.data(), high.data(), static_cast<uint16_t>(count), true), 1) << count;
      }
    }
  }
}

TEST(FieldKeys, PhysicalAndKeySizes) {
  struct Case { uint8_t type, size; int physical, key; } cases[] = {
      {1, 20, 21, 21}, {2, 0, 4, 4}, {3, 0, 8, 8}, {4, 0, 2, 2}, {5, 0, 2, 2}, {6, 0, 4, 4},
      {7, 0, 8, 8}, {8, 0, 34, 8}, {9, 12, 12, 12}, {10, 0, 4, 4}, {11, 0, 8, 8}, {12, 0, 2, 2},
      {13, 0, 4, 4}, {14, 0, 10, 10}, {15, 5, 5, 5}, {18, 0, 8, 8},
  };
  for (const Case& c : cases) {
    FieldKeyShape f = Shape(c.type, c.size, c.type == 8 ? 2 : 0);
    EXPECT_EQ(f.physicalSize, c.physical) << int(c.type);
    EXPECT_EQ(FieldKeySize(f), c.key) << int(c.type);
    EXPECT_EQ(f.physicalScale, c.type == 8 ? 2 : 0);
  }
  IndexKeyLayout layout;
  layout.fields = {{Shape(1, 20), false}, {Shape(8), true}};
  EXPECT_EQ(IndexKeyLength(layout), 22 + 9 + 4);
  layout.unique = true;
  EXPECT_EQ(IndexKeyLength(layout), 22 + 9);
}

TEST(FieldKeys, CaseInsensitiveKeysFoldAsciiOnlyOutsideGbkCharacters) {
  const std::string trailA = "\x81\x61", trailUpperA = "\x81\x41";  // 乤 and 丄
  IndexKeyLayout layout = OneField(Shape(1, 10));
  layout.caseInsensitive = true;
  for (uint16_t language : {0, 2052}) {
    layout.languageId = language;
    std::string text = "ab" + trailA + Gbk("表");
    Bytes value(text.begin(), text.end());
    value.resize(11, 0);
    std::vector<uint8_t*> pointers{value.data()};
    Bytes key(static_cast<size_t>(IndexKeyLength(layout)));
    BuildIndexKey(layout, pointers, 0, key.data());
    const std::string folded = "AB" + trailA + Gbk("表");
    EXPECT_EQ(std::string(value.begin(), value.begin() + folded.size()), folded) << "value buffer folded in place";
    EXPECT_EQ(std::string(key.begin() + 1, key.begin() + 1 + folded.size()), folded);
    // Two Chinese characters that differ only in the case of their trail byte stay apart.
    Bytes other = KeyOf(layout, {Bytes(trailUpperA.begin(), trailUpperA.end())});
    Bytes mine = KeyOf(layout, {Bytes(trailA.begin(), trailA.end())});
    EXPECT_NE(CompareIndexKeys(layout, mine.data(), other.data(), IndexKeyLength(layout)), 0) << language;
  }
}

TEST(FieldKeys, DescendingFieldsOfATableWithoutLanguage) {
  IndexKeyLayout layout;
  layout.fields = {{Shape(1, 3), true}, {Shape(8), true}, {Shape(6), false}};
  Bytes bcd(34, 0);
  bcd[0] = 1, bcd[2] = 0x50;  // 5
  Bytes key = KeyOf(layout, {Bytes{'a', 0}, bcd, Stored<int32_t>(7)}, {}, 9);
  ASSERT_EQ(key.size(), 1u + 4 + 1 + 8 + 1 + 4 + 4);
  EXPECT_EQ(key[0], 254);        // complemented null byte
  EXPECT_EQ(key[1], 255 - 'a');
  EXPECT_EQ(key[4], 0);          // a string's last key byte stays zero
  EXPECT_EQ(key[5], 254);        // BCD: null byte and its 8 key bytes only...
  EXPECT_EQ(key[14], 1);         // ...the next field is left alone
  EXPECT_EQ(Bytes(key.begin() + 15, key.begin() + 19), (Bytes{0x80, 0, 0, 7}));
  EXPECT_EQ(Bytes(key.begin() + 19, key.end()), (Bytes{0x80, 0, 0, 9}));
  // A table with a language keeps the bytes and orders in the comparison.
  layout.languageId = 1033;
  key = KeyOf(layout, {Bytes{'a', 0}, bcd, Stored<int32_t>(7)}, {}, 9);
  EXPECT_EQ(key[0], 1);
  EXPECT_EQ(key[1], 'a');
}

TEST(IndexKeys, ComparisonOverAShorterLengthLooksOnlyAtThoseBytes) {
  for (uint16_t language : {0, 2052}) {
    IndexKeyLayout layout;
    layout.languageId = language;
    layout.fields = {{Shape(6), false}, {Shape(1, 6), false}};
    Bytes a = KeyOf(layout, {Stored<int32_t>(5), Bytes{'a', 'b', 'c', 0}}, {}, 1);
    Bytes b = KeyOf(layout, {Stored<int32_t>(5), Bytes{'a', 'b', 'd', 0}}, {}, 2);
    EXPECT_EQ(CompareIndexKeys(layout, a.data(), b.data(), 5), 0) << language;
    EXPECT_EQ(CompareIndexKeys(layout, a.data(), b.data(), 5 + 1 + 2), 0) << language;
    EXPECT_EQ(CompareIndexKeys(layout, a.data(), b.data(), 5 + 1 + 3), -1) << language;
    EXPECT_EQ(CompareIndexKeys(layout, a.data(), b.data(), 5 + 1), 0) << language;  // the null byte only
  }
}

TEST(IndexKeys, SystemIndexes) {
  Bytes a(68, 0), b(68, 0);
  a[0] = b[0] = 1;
  std::memcpy(a.data() + 3, "alpha", 5);
  std::memcpy(b.data() + 3, "Beta", 4);
  a[67] = 9, b[67] = 1;
  EXPECT_EQ(CompareTextIndexKeys(1033, 0, a.data(), b.data()), -1);  // alpha < Beta in English
  std::memcpy(b.data() + 3, "alpha", 5);
  EXPECT_EQ(CompareTextIndexKeys(1033, 0, a.data(), b.data()), 1);   // then the last 4 bytes
  EXPECT_EQ(CompareTextIndexKeys(1033, 0, a.data(), b.data(), 64), 0);
  b[2] = 1;
  EXPECT_EQ(CompareTextIndexKeys(1033, 0, a.data(), b.data()), -1);
  const uint8_t d1[] = {0, 0x80, 0, 0, 2}, d2[] = {1, 0x80, 0, 0, 1};
  EXPECT_EQ(CompareDeletedIndexKeys(d1, d2, 5), -1);
  EXPECT_EQ(CompareBufferNumber(3, 5), -1);
  EXPECT_EQ(CompareBufferNumber(5, 5), 0);
}

namespace {

// Text-index keys of short words of a few letters, with the bytes that matter to the
// order's edge cases: words that fill their 61 bytes, bytes after a word's zero end,
// identifiers that differ in a byte or two.
class TRandomTextKeys {
 public:
  explicit TRandomTextKeys(unsigned seed) : random_(seed) {}
  int Pick(int below) { return static_cast<int>(random_() % static_cast<unsigned>(below)); }
  Bytes Key() {
    Bytes k(68, 0);
    k[0] = 1;
    k[2] = static_cast<uint8_t>(Pick(2));
    const int word = Pick(4) == 0 ? 61 : Pick(8);
    for (int i = 0; i < word; ++i) k[3 + i] = static_cast<uint8_t>("AB\x80\xFE"[Pick(4)]);
    // Bytes after the word's zero end: zero in every key the engine makes, anything in
    // a key read from elsewhere.
    if (word < 60 && Pick(3) == 0) k[3 + word + 1 + Pick(60 - word)] = static_cast<uint8_t>(1 + Pick(255));
    for (int i = 64; i < 68; ++i) k[i] = static_cast<uint8_t>(Pick(3));
    return k;
  }

 private:
  std::mt19937 random_;
};

}  // namespace

// Text-index keys of a table without a language, whole and cut short, against their
// order part by part: the prefix and the identifier as bytes, the word up to its zero
// end as text (what follows that end never counts).
TEST(IndexKeys, TextIndexKeysWithoutALanguageKeepTheirOrderPartByPart) {
  const EngineRelease before = CurrentRelease();
  SetEngineRelease(EngineRelease::R324);
  const auto byParts = [](const Bytes& a, const Bytes& b, int length) {
    const int prefix = std::min(3, length);
    if (int c = CompareKeyBytes(a.data(), b.data(), static_cast<uint16_t>(prefix), false); c != 0) return c;
    const int wordBytes = std::min(61, length - prefix);
    if (wordBytes > 0) {
      const auto text = [&](const Bytes& key) {
        const char* word = reinterpret_cast<const char*>(key.data() + 3);
        return std::string_view(word, strnlen(word, static_cast<size_t>(wordBytes)));
      };
      if (int c = CompareTextLocale(0, 0, text(a), false, text(b)); c != 0) return c;
    }
    if (length <= 64) return 0;
    return CompareKeyBytes(a.data() + 64, b.data() + 64, static_cast<uint16_t>(length - 64), false);
  };
  TRandomTextKeys random(61);
  const auto pick = [&](int below) { return random.Pick(below); };
  const auto key = [&] { return random.Key(); };
  for (int round = 0; round < 20000; ++round) {
    const Bytes a = key();
    Bytes b = pick(3) == 0 ? a : key();
    if (pick(2) == 0) b[static_cast<size_t>(pick(68))] = static_cast<uint8_t>(pick(256));
    for (int length : {68, 66, 64, 40, 4, 3, 2}) {
      ASSERT_EQ(CompareTextIndexKeys(0, 0, a.data(), b.data(), length), byParts(a, b, length))
          << round << " " << length;
    }
    // The in-line order of whole keys that the text index's key order takes.
    ASSERT_EQ(CompareWholeTextIndexKeysAsBytes(a.data(), b.data()), byParts(a, b, 68)) << round;
  }
  SetEngineRelease(before);
}

// The bytes a comparison names as deciding it decide it: a key that shares them with
// the first key compares to the second as the first does, whatever follows them, and
// the answer is the plain comparison's; with a language every byte may count.
TEST(IndexKeys, TextIndexKeysNameTheBytesThatDecideTheirOrder) {
  const EngineRelease before = CurrentRelease();
  SetEngineRelease(EngineRelease::R324);
  TRandomTextKeys random(67);
  for (uint16_t language : {uint16_t{0}, uint16_t{1033}}) {
    for (int round = 0; round < 20000; ++round) {
      const Bytes a = random.Key();
      Bytes b = random.Pick(3) == 0 ? a : random.Key();
      if (random.Pick(2) == 0) b[static_cast<size_t>(random.Pick(68))] = static_cast<uint8_t>(random.Pick(256));
      for (int length : {68, 66, 40}) {
        int deciding = 0;
        const int c = CompareTextIndexKeysDeciding(language, 0, a.data(), b.data(), length, deciding);
        ASSERT_EQ(c, CompareTextIndexKeys(language, 0, a.data(), b.data(), length)) << round;
        ASSERT_GE(deciding, 0);
        ASSERT_LE(deciding, length);
        if (language != 0) {
          ASSERT_EQ(deciding, length);
        }
        // A key with the deciding bytes of `a` and anything after them: another key's
        // rest, or `b`'s, which is where a wrong count shows first.
        Bytes other = random.Pick(2) == 0 ? random.Key() : b;
        std::copy(a.begin(), a.begin() + deciding, other.begin());
        ASSERT_EQ(CompareTextIndexKeys(language, 0, other.data(), b.data(), length), c)
            << round << " " << length << " " << deciding;
      }
    }
  }
  SetEngineRelease(before);
}
