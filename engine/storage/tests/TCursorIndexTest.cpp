#include "engine/storage/TCursorIndex.h"

#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/KeyBytes.h"
#include "platform/text/Gbk.h"

using namespace korvel;

namespace {

constexpr uint16_t kChinese = 0x0804;

// A record buffer: prefix, then a string field of declared size 10 at offset 9 and an
// integer field at offset 21.
constexpr uint16_t kNameOffset = 9;
constexpr uint16_t kNumberOffset = 21;
constexpr int kRecordSize = 26;

TCursorKeyField StringField(uint8_t size, uint16_t offset, bool descending = false) {
  TCursorKeyField f;
  f.Shape.type = 1;
  f.Shape.size = size;
  SetFieldPhysicalSize(f.Shape);
  f.Offset = offset;
  f.Descending = descending;
  return f;
}

TCursorKeyField IntegerField(uint16_t offset, bool descending = false) {
  TCursorKeyField f;
  f.Shape.type = 6;
  SetFieldPhysicalSize(f.Shape);
  f.Offset = offset;
  f.Descending = descending;
  return f;
}

TCursorIndex MakeIndex(std::vector<TCursorKeyField> fields, bool unique, bool descending, uint16_t language) {
  TCursorIndex index;
  index.Number = 1;
  index.Fields = std::move(fields);
  index.Descriptor.FieldCount = static_cast<uint8_t>(index.Fields.size());
  index.Descriptor.Unique = unique;
  index.Descriptor.Descending = descending;
  IndexKeyLayout layout;
  for (auto& f : index.Fields) layout.fields.push_back({f.Shape, f.Descending});
  layout.unique = unique;
  index.Descriptor.KeyLength = static_cast<uint16_t>(IndexKeyLength(layout));
  index.SetLanguage(language, 0);
  return index;
}

std::vector<uint8_t> Record(const char* name, int32_t number, uint32_t identifier) {
  std::vector<uint8_t> r(kRecordSize, 0);
  std::memcpy(&r[5], &identifier, 4);
  if (name != nullptr) {
    r[kNameOffset] = 1;
    std::strncpy(reinterpret_cast<char*>(&r[kNameOffset + 1]), name, 10);
  }
  r[kNumberOffset] = 1;
  std::memcpy(&r[kNumberOffset + 1], &number, 4);
  return r;
}

std::vector<uint8_t> KeyOf(const TCursorIndex& index, const std::vector<uint8_t>& record) {
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  index.BuildKey(record.data(), key.data());
  return key;
}

}  // namespace

TEST(TCursorIndex, KeysOrderRecordsByFieldsThenIdentifier) {
  const std::string zhang = platform::Gbk("张");
  const std::string li = platform::Gbk("李");
  struct Case {
    const char* what;
    bool unique, descending;
    uint16_t language;
    std::string nameA;
    int32_t numberA;
    uint32_t idA;
    std::string nameB;
    int32_t numberB;
    uint32_t idB;
    int expected;  // order of record A against record B
  } cases[] = {
      {"bytes ascending", false, false, 0, "Adams", 1, 9, "Baker", 0, 1, -1},
      {"bytes descending index", false, true, 0, "Adams", 1, 9, "Baker", 0, 1, 1},
      {"equal values order by identifier", false, false, 0, "Adams", 1, 2, "Adams", 1, 3, -1},
      {"descending index inverts the identifier", false, true, 0, "Adams", 1, 2, "Adams", 1, 3, 1},
      {"unique equal values", true, false, 0, "Adams", 1, 2, "Adams", 1, 3, 0},
      {"second field decides", true, false, 0, "Adams", -5, 1, "Adams", 7, 1, -1},
      {"null sorts first", true, false, 0, "", 1, 1, "A", 1, 1, -1},
      {"null sorts last descending", true, true, kChinese, "", 1, 1, "A", 1, 1, 1},
      {"Chinese collation: li before zhang", true, false, kChinese, li, 1, 1, zhang, 1, 1, -1},
      {"Chinese collation descending", true, true, kChinese, li, 1, 1, zhang, 1, 1, 1},
  };
  for (const Case& c : cases) {
    TCursorIndex index = MakeIndex({StringField(10, kNameOffset), IntegerField(kNumberOffset)}, c.unique,
                                   c.descending, c.language);
    auto a = KeyOf(index, Record(c.nameA.empty() ? nullptr : c.nameA.c_str(), c.numberA, c.idA));
    auto b = KeyOf(index, Record(c.nameB.empty() ? nullptr : c.nameB.c_str(), c.numberB, c.idB));
    EXPECT_EQ(index.CompareKeys(a.data(), b.data()), c.expected) << c.what;
    EXPECT_EQ(index.CompareKeys(b.data(), a.data()), -c.expected) << c.what;
  }
}

TEST(TCursorIndex, DescendingFieldOfAnAscendingIndex) {
  for (uint16_t language : {uint16_t{0}, kChinese}) {
    TCursorIndex index = MakeIndex({IntegerField(kNumberOffset, true)}, true, false, language);
    auto a = KeyOf(index, Record("x", 1, 1));
    auto b = KeyOf(index, Record("x", 2, 1));
    EXPECT_EQ(index.CompareKeys(a.data(), b.data()), 1) << language;
  }
}

// A unique integer key (null flag and 4 bytes) is compared as plain bytes when the table
// has no language: that order must be the values' order, nulls first, signs and
// descending fields and indexes included, and the same as the field-by-field comparison
// over the key's length.
TEST(TCursorIndex, ByteOrderOfIntegerKeysIsTheValueOrder) {
  struct Case {
    const char* what;
    bool descendingField, descendingIndex;
    uint16_t language;
  } cases[] = {
      {"ascending", false, false, 0},
      {"descending field", true, false, 0},
      {"descending index", false, true, 0},
      {"both descending", true, true, 0},
      {"with a language", false, false, kChinese},
  };
  // In ascending value order; nullopt is a null value.
  const std::optional<int32_t> values[] = {std::nullopt, INT32_MIN, -65536, -256, -1, 0, 1, 255, 256, 65536, INT32_MAX};
  for (const Case& c : cases) {
    TCursorIndex index = MakeIndex({IntegerField(kNumberOffset, c.descendingField)}, true, c.descendingIndex, c.language);
    ASSERT_EQ(index.Descriptor.KeyLength, 5);
    std::vector<std::vector<uint8_t>> keys;
    for (const auto& value : values) {
      auto record = Record(nullptr, value.value_or(0), 1);
      record[kNumberOffset] = value ? 1 : 0;
      keys.push_back(KeyOf(index, record));
    }
    for (size_t i = 0; i < keys.size(); ++i) {
      for (size_t j = 0; j < keys.size(); ++j) {
        // A descending field or index turns the whole order round, nulls going last; a
        // descending field of a descending index is not turned twice.
        int expected = (i > j) - (i < j);
        if (c.descendingField || c.descendingIndex) expected = -expected;
        const uint8_t* a = keys[i].data();
        const uint8_t* b = keys[j].data();
        EXPECT_EQ(index.CompareKeys(a, b), expected) << c.what << " " << i << " " << j;
        EXPECT_EQ(index.CompareKeys(a, b, index.Descriptor.KeyLength), expected) << c.what << " " << i << " " << j;
      }
    }
  }
}

TEST(TCursorIndex, DeletedKeyIsFlagThenIdentifier) {
  auto live = Record("a", 1, 7);
  auto deleted = Record("a", 1, 3);
  deleted[0] = 1;
  uint8_t k1[5], k2[5];
  TCursorIndex::BuildDeletedKey(live.data(), k1);
  TCursorIndex::BuildDeletedKey(deleted.data(), k2);
  EXPECT_EQ(k1[0], 0);
  uint8_t expected[4];
  EncodeIntegerKey(7, expected);
  EXPECT_EQ(std::memcmp(k1 + 1, expected, 4), 0);
  TCursorIndex index;
  index.Number = kDeletedIndex;
  index.Descriptor.KeyLength = kDeletedIndexKeyLength;
  EXPECT_EQ(index.CompareKeys(k1, k2), -1);  // live slots come first
}

TEST(TCursorIndex, PrefixPaddingBracketsEveryKeyWithThatPrefix) {
  // A prefix "Sm" padded low sorts at or below every name starting with "Sm", padded
  // high at or above them, and outside the names that do not start with it.
  for (uint16_t language : {uint16_t{0}, kChinese}) {
    for (bool descending : {false, true}) {
      TCursorIndex index = MakeIndex({StringField(10, kNameOffset), IntegerField(kNumberOffset)}, false,
                                     descending, language);
      auto prefix = KeyOf(index, Record("Sm", 0, 0));
      const int length = index.SignificantLength(0, 2);
      EXPECT_EQ(length, 3);
      auto low = prefix, high = prefix;
      index.PadKeyLow(low.data(), length);
      index.PadKeyHigh(high.data(), length);
      // The "start" of a descending index is its highest key.
      auto& first = descending ? high : low;
      auto& last = descending ? low : high;
      for (const char* name : {"Sm", "Smith", "Smz", "Sm~"}) {
        auto key = KeyOf(index, Record(name, 3, 5));
        EXPECT_LE(index.CompareKeys(first.data(), key.data()), 0) << name << language << descending;
        EXPECT_GE(index.CompareKeys(last.data(), key.data()), 0) << name << language << descending;
        EXPECT_EQ(index.CompareKeys(prefix.data(), key.data(), length), 0) << name;
      }
      for (const char* name : {"Sl", "Sn", "Adams", "Zed"}) {
        auto key = KeyOf(index, Record(name, 3, 5));
        const bool inside = index.CompareKeys(first.data(), key.data()) <= 0 &&
                            index.CompareKeys(last.data(), key.data()) >= 0;
        EXPECT_FALSE(inside) << name << language << descending;
      }
    }
  }
}

TEST(TCursorIndex, PaddingAfterWholeFieldsCoversNullsAndIdentifiers) {
  // Equal first field, any second field and identifier: the padded bounds of one whole
  // field hold them all, nulls included.
  TCursorIndex index = MakeIndex({IntegerField(kNumberOffset), StringField(10, kNameOffset)}, false, false, kChinese);
  auto probe = KeyOf(index, Record(nullptr, 42, 0));
  const int length = index.SignificantLength(1, 0);
  EXPECT_EQ(length, 5);
  auto low = probe, high = probe;
  index.PadKeyLow(low.data(), length);
  index.PadKeyHigh(high.data(), length);
  for (const char* name : {static_cast<const char*>(nullptr), "", "a", "zzzz"}) {
    for (uint32_t id : {0u, 1u, 0x7FFFFFFFu}) {
      auto key = KeyOf(index, Record(name, 42, id));
      EXPECT_LE(index.CompareKeys(low.data(), key.data()), 0);
      EXPECT_GE(index.CompareKeys(high.data(), key.data()), 0);
    }
  }
  auto other = KeyOf(index, Record("a", 43, 0));
  EXPECT_LT(index.CompareKeys(high.data(), other.data()), 0);
}

TEST(TCursorIndex, CaseInsensitiveKeysLeaveTheRecordUntouched) {
  TCursorIndex index = MakeIndex({StringField(10, kNameOffset)}, true, false, 0);
  index.Descriptor.CaseInsensitive = true;
  index.Prepare();
  auto record = Record("smith", 0, 0);
  auto key = KeyOf(index, record);
  EXPECT_EQ(std::memcmp(&key[1], "SMITH", 5), 0);
  EXPECT_EQ(std::memcmp(&record[kNameOffset + 1], "smith", 5), 0);
}

// An append of ascending keys orders a key after the last one by the bytes that follow
// where the two first differ, once they share the bytes the order names: that must be
// the order's own answer, for text keys under each collation (equal words, then the
// identifiers) and for plain keys; an order that names no such bytes claims nothing.
TEST(TCursorIndex, KeysSharingTheBytesThatLeaveTheOrderToTheRestCompareAsThoseBytes) {
  struct TCase {
    const char* name;
    TCursorIndex index;
  };
  const auto textIndex = [](uint16_t language) {
    TCursorIndex index;
    index.Number = kTextIndex;
    index.Descriptor.KeyLength = kTextIndexKeyLength;
    index.SetLanguage(language, 0);
    return index;
  };
  const std::vector<TCase> cases = {
      {"text keys", textIndex(0)},
      {"text keys under a collation", textIndex(kChinese)},
      {"plain keys", MakeIndex({IntegerField(kNumberOffset), StringField(10, kNameOffset)}, false, false, 0)},
      {"descending keys", MakeIndex({IntegerField(kNumberOffset)}, false, true, 0)},
      {"keys under a collation", MakeIndex({StringField(10, kNameOffset)}, true, false, kChinese)},
  };
  std::mt19937 random(7);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int length = c.index.Descriptor.KeyLength;
    const int decided = c.index.BytesDecideAfter();
    if (decided >= length) continue;
    // Letters, GBK bytes and zeros before the bytes that decide, any bytes after them.
    const std::vector<uint8_t> alphabet = {0, 'A', 'a', 'Z', 0x81, 0xB0, 0xD6, 0xFE, 0xFF};
    for (int pair = 0; pair < 2000; ++pair) {
      std::vector<uint8_t> a(static_cast<size_t>(length));
      for (uint8_t& byte : a) byte = alphabet[random() % alphabet.size()];
      if (c.index.Number == kTextIndex) a[0] = 1;
      std::vector<uint8_t> b = a;
      const int from = decided + static_cast<int>(random() % static_cast<unsigned>(length - decided));
      for (int i = from; i < length; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(random());
      const int bytes = std::memcmp(a.data(), b.data(), a.size());
      EXPECT_EQ(c.index.CompareKeys(a.data(), b.data()), bytes < 0 ? -1 : (bytes > 0 ? 1 : 0));
    }
  }
}
