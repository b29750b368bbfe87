// Sorting values and sorting their keys must agree, for every field type, ascending
// and descending, with and without the record-identifier suffix, with and without a
// table language.

#include "engine/base/IndexKeys.h"
#include "engine/base/LocaleRoutines.h"
#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

using namespace korvel;

namespace {

using Bytes = std::vector<uint8_t>;

// memcmp and string compare promise just a sign, while the key comparison is checked against
// exactly -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

// One field value in two forms: the bytes that go into the key, and a number for the expected
// order that doesn't depend on the key code.
struct Value {
  bool isNull = false;
  Bytes stored;      // the field's stored bytes, physical size
  // Wider than double where the platform offers it, because double merges neighbouring large
  // 64-bit integers. Left unset for nulls, texts and raw bytes, which are compared without it.
  long double real;  // the value for numeric types
};

// The identifier breaks ties between equal fields when the index isn't unique.
struct Row {
  std::vector<Value> fields;
  uint32_t id;
};

template <typename T>
Bytes Stored(T value) {
  Bytes b(sizeof(T));
  std::memcpy(b.data(), &value, sizeof(T));
  return b;
}

FieldKeyShape Shape(uint8_t type, uint8_t size = 0) {
  FieldKeyShape f{type, size, 0, 0, 0};
  SetFieldPhysicalSize(f);
  return f;
}

// A packed decimal of value `currency` / 10000, written with `places` decimals
// (currency must be a multiple of 10^(4 - places)).
Bytes PackedDecimal(int64_t currency, int places) {
  // Byte 0 holds the number of digits, byte 1 the decimal places with 0x80 as the sign, and the
  // digits follow two to a byte, high half first. For currency -15000 and 1 place, 15000 is cut to
  // 15, giving the bytes 2, 0x81, 0x15.
  Bytes bcd(34, 0);
  uint64_t magnitude = currency < 0 ? static_cast<uint64_t>(-currency) : static_cast<uint64_t>(currency);
  for (int p = places; p < 4; ++p) magnitude /= 10;
  std::string digits = std::to_string(magnitude);
  if (magnitude == 0 && places == 0) digits = "00";  // precision above 0, value 0
  bcd[0] = static_cast<uint8_t>(digits.size());
  bcd[1] = static_cast<uint8_t>(places | (currency < 0 ? 0x80 : 0));
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[i] - '0';
    bcd[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? d << 4 : d);
  }
  return bcd;
}

// The seed fixes the sequence of values, so a failing check can be repeated. The order of the
// draws matters too: an added draw changes the values that follow.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  Value Make(const FieldKeyShape& f) {
    Value v;
    if (Chance(8)) {
      v.isNull = true;
      // Nulls keep a zeroed buffer of full size, but KeyOf passes a null pointer instead of it.
      v.stored.assign(f.physicalSize, 0);
      return v;
    }
    switch (f.type) {
      // Text stays within f.size bytes, and the resize to the larger physical size adds the zero
      // end that CompareValues relies on.
      case 1: v.stored = Text(f.size), v.stored.resize(f.physicalSize, 0); break;
      case 2: case 6: case 10: { int32_t x = Int<int32_t>(); v.real = x, v.stored = Stored(x); break; }
      case 5: { int16_t x = Int<int16_t>(); v.real = x, v.stored = Stored(x); break; }
      case 4: case 12: { uint16_t x = Int<uint16_t>(); v.real = x, v.stored = Stored(x); break; }
      case 18: { int64_t x = Int<int64_t>(); v.real = x, v.stored = Stored(x); break; }
      case 7: case 11: { double x = Float(); v.real = x, v.stored = Stored(x); break; }
      case 8: {
        const int places = Pick(5);
        // The factor is 64-bit, so the product can't overflow even at the ends of the 32-bit
        // range.
        int64_t currency = Int<int32_t>() * static_cast<int64_t>(Pick(3) == 0 ? 100000 : 1);
        int64_t unit = 1;
        for (int p = places; p < 4; ++p) unit *= 10;
        // Drops what the chosen places can't hold, so the number and the packed digits agree. With
        // 2 places the unit is 100, and 12345 becomes 12300, that is 1.23.
        currency -= currency % unit;
        v.real = static_cast<long double>(currency), v.stored = PackedDecimal(currency, places);
        break;
      }
      // The remaining types get raw bytes; CompareValues orders them with memcmp in its own
      // default branch.
      default: v.stored = Raw(f.physicalSize); break;
    }
    return v;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(int oneIn) { return Pick(oneIn) == 0; }

  template <typename T>
  T Int() {
    // Small values collide often (ties), large ones reach the ends of the range.
    if (Chance(2)) return static_cast<T>(Pick(7) - 3);
    if (Chance(8)) return Pick(2) ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    // Drawn as int64_t, which holds the limits of the types used here, and then narrowed. In the
    // small-value branch above, negative picks wrap for unsigned types: -3 becomes 65533.
    return static_cast<T>(std::uniform_int_distribution<int64_t>(std::numeric_limits<T>::min(),
                                                                  std::numeric_limits<T>::max())(random_));
  }

  double Float() {
    // The two zeros compare equal as numbers, so their keys must be equal too. NaN is left out
    // because it has no place in an order.
    const double specials[] = {0.0, -0.0, 1.5, -1.5, 1e-300, -1e-300, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};
    if (Chance(2)) return specials[Pick(9)];
    return std::uniform_real_distribution<double>(-1e6, 1e6)(random_);
  }

  // GBK-shaped text: ASCII letters of both cases, digits, blanks and Chinese
  // characters, some of whose trail bytes are ASCII letters.
  Bytes Text(int maxBytes) {
    static const std::vector<std::string> pieces = {
        "a", "A", "b", "B", "z", "Z", "0", "9", " ", "-", platform::Gbk("张"), platform::Gbk("中"),
        platform::Gbk("丌"), platform::Gbk("阿"), "\x81\x61", "\x81\x41", platform::Gbk("ａ")};
    Bytes out;
    const int pieceCount = Pick(5);
    for (int i = 0; i < pieceCount; ++i) {
      const std::string& piece = pieces[static_cast<size_t>(Pick(static_cast<int>(pieces.size())))];
      // Stops before a piece that doesn't fit instead of cutting it, so a text can't end in half a
      // Chinese character.
      if (out.size() + piece.size() > static_cast<size_t>(maxBytes)) break;
      out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
  }

  Bytes Raw(int size) {
    Bytes b(static_cast<size_t>(size));
    // Two bytes in three are just 0 or 1, so short fields often tie and the later parts of the key
    // get to decide.
    for (auto& x : b) x = static_cast<uint8_t>(Pick(3) == 0 ? Pick(256) : Pick(2));
    return b;
  }

  std::mt19937 random_;
};

// The order of two values of one field as the table sees them, ascending, nulls first.
int CompareValues(const FieldKeyShape& f, const Value& a, const Value& b, const IndexKeyLayout& layout) {
  // A null against a value gives 0 - 1 = -1, so the null comes first; two nulls tie.
  if (a.isNull || b.isNull) return static_cast<int>(b.isNull) - static_cast<int>(a.isNull);
  if (f.type == 1) {
    // Reading up to the zero end leaves the padding out of the comparison.
    std::string x(reinterpret_cast<const char*>(a.stored.data())), y(reinterpret_cast<const char*>(b.stored.data()));
    if (layout.caseInsensitive) x = platform::GbkUpperAscii(x), y = platform::GbkUpperAscii(y);
    if (layout.languageId != 0) return CompareTextLocale(layout.languageId, layout.sortId, x, false, y);
    // Without a language, texts order by unsigned bytes, so Chinese characters come after ASCII.
    return Sign(x.compare(y));
  }
  switch (f.type) {
    case 2: case 4: case 5: case 6: case 7: case 8: case 10: case 11: case 12: case 18:
      return (a.real > b.real) - (a.real < b.real);
    default: return Sign(std::memcmp(a.stored.data(), b.stored.data(), f.physicalSize));
  }
}

int CompareRows(const IndexKeyLayout& layout, const Row& a, const Row& b) {
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    int c = CompareValues(layout.fields[i].shape, a.fields[i], b.fields[i], layout);
    // Either flag reverses the field, and both together still reverse it once: a descending field
    // in a descending index isn't turned back to ascending.
    if (layout.descending || layout.fields[i].descending) c = -c;
    if (c != 0) return c;
  }
  if (layout.unique) return 0;
  // The identifier follows the direction of the index alone; a descending field doesn't reverse
  // it.
  const int c = (a.id > b.id) - (a.id < b.id);
  return layout.descending ? -c : c;
}

// Takes the row by value because building a case-insensitive key folds the text in the value
// buffer itself. The caller's row must keep its original text.
Bytes KeyOf(const IndexKeyLayout& layout, Row row) {
  std::vector<uint8_t*> pointers;
  for (Value& v : row.fields) pointers.push_back(v.isNull ? nullptr : v.stored.data());
  Bytes key(static_cast<size_t>(IndexKeyLength(layout)));
  BuildIndexKey(layout, pointers, row.id, key.data());
  return key;
}

struct Config {
  uint16_t language;
  bool fieldDescending, indexDescending, unique, caseInsensitive;
};

// Builds 40 rows with their keys and compares each pair in both orders, as well as each row with
// itself. The order expected from the values must match the one found from the keys.
void CheckOrder(const std::vector<FieldKeyShape>& shapes, const Config& config, uint32_t seed) {
  IndexKeyLayout layout;
  // The descending flag goes to the first field alone, so a second field also tests that the
  // reversal stops at the field's end.
  for (size_t i = 0; i < shapes.size(); ++i) layout.fields.push_back({shapes[i], i == 0 && config.fieldDescending});
  layout.languageId = config.language;
  layout.descending = config.indexDescending;
  layout.unique = config.unique;
  layout.caseInsensitive = config.caseInsensitive;

  Generator generator(seed);
  std::vector<Row> rows;
  std::vector<Bytes> keys;
  for (uint32_t id = 1; id <= 40; ++id) {
    // Scrambles the identifiers without repeating one: rows 1, 2 and 3 get 919, 838 and 757. Their
    // order thus differs from the order of insertion.
    Row row{{}, id * 7919u % 1000u};
    for (const auto& shape : shapes) row.fields.push_back(generator.Make(shape));
    keys.push_back(KeyOf(layout, row));
    rows.push_back(row);
  }
  const int length = IndexKeyLength(layout);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows.size(); ++j) {
      const int expected = CompareRows(layout, rows[i], rows[j]);
      const int actual = CompareIndexKeys(layout, keys[i].data(), keys[j].data(), length);
      ASSERT_EQ(actual, expected) << "type " << int(shapes[0].type) << " rows " << i << "," << j
                                  << " language " << config.language << " fieldDesc " << config.fieldDescending
                                  << " indexDesc " << config.indexDescending << " unique " << config.unique;
      // A descending field passes here too, since without a language its key bytes are stored
      // complemented. A descending index is left out of this check.
      if (config.language == 0 && !config.indexDescending) {
        // Without a language the keys order as plain bytes.
        ASSERT_EQ(Sign(std::memcmp(keys[i].data(), keys[j].data(), static_cast<size_t>(length))), expected);
      }
    }
  }
}

}  // namespace

TEST(KeyOrder, SortingKeysSortsTheValuesForEveryFieldType) {
  const std::vector<FieldKeyShape> fields = {Shape(1, 8), Shape(2), Shape(4), Shape(5), Shape(6), Shape(7),
                                             Shape(8), Shape(9, 3), Shape(10), Shape(11), Shape(12), Shape(13),
                                             Shape(14), Shape(15, 2), Shape(18)};
  uint32_t seed = 1;
  for (const FieldKeyShape& field : fields) {
    for (uint16_t language : {0, 2052}) {
      // The three bits of flags run through the combinations: 5, for example, is a descending
      // field in a unique ascending index. Each run takes a new seed and so new values.
      for (int flags = 0; flags < 8; ++flags) {
        const Config config{language, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, false};
        CheckOrder({field}, config, seed++);
        // A second field behind the first: field offsets and the suffix after two fields.
        CheckOrder({field, Shape(1, 4)}, config, seed++);
        // A failed ASSERT inside CheckOrder leaves just that function, so the test has to stop
        // itself here.
        if (HasFatalFailure()) return;
      }
    }
  }
}

// "a" and "A" fold to the same text, so the identifier must decide between them; the index is
// therefore not unique. Characters that differ in the case of a trail byte must stay apart.
TEST(KeyOrder, CaseInsensitiveStringKeysOrderTheFoldedTexts) {
  // Starts beyond the 480 seeds that the test above uses, so the rows differ from its rows.
  uint32_t seed = 1000;
  for (uint16_t language : {0, 1033, 2052}) {
    for (bool descending : {false, true}) {
      CheckOrder({Shape(1, 10)}, Config{language, descending, false, false, true}, seed++);
    }
  }
}
