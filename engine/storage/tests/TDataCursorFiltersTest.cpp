// Filters of a cursor: the rows a filter answered from indexes gives are the rows the
// record-by-record evaluation gives (nulls included), for every comparison, both
// index directions, tables with and without a language and compound expressions;
// the filter limit; records written after the filter was built; optimiser levels.

#include <random>
#include <set>

#include "engine/base/EngineRelease.h"
#include "engine/base/FieldTypes.h"
#include "engine/expr/ExpressionImage.h"
#include "engine/expr/TExpToken.h"
#include "engine/storage/tests/CursorFixture.h"
#include "platform/text/Gbk.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr uint8_t kTextSize = 8;
constexpr uint16_t kChinese = 2052;

TFieldDescriptor FloatField(const char* name) {
  TFieldDescriptor field;
  field.Name = name;
  field.FieldType = edtFloat;
  return field;
}

struct TRow {
  std::optional<int32_t> I;
  std::optional<double> F;
  std::optional<std::string> S;
};

std::vector<uint8_t> RowBytes(const TRow& row) {
  std::vector<uint8_t> bytes(5 + 9 + kTextSize + 2, 0);
  if (row.I) {
    bytes[0] = 1;
    std::memcpy(&bytes[1], &*row.I, 4);
  }
  if (row.F) {
    bytes[5] = 1;
    std::memcpy(&bytes[6], &*row.F, 8);
  }
  if (row.S) {
    bytes[14] = 1;
    std::memcpy(&bytes[15], row.S->data(), std::min<size_t>(row.S->size(), kTextSize));
  }
  return bytes;
}

class CursorFiltersTest : public CursorTest {
 protected:
  // Tests choose the release they need; the process's release is given back.
  void SetUp() override {
    release_ = CurrentRelease();
    CursorTest::SetUp();
  }
  void TearDown() override {
    CursorTest::TearDown();
    SetEngineRelease(release_);
  }
  EngineRelease release_ = EngineRelease::R324;

  // A table I, F, S in record order, with one index per field when asked.
  void MakeFilterTable(const std::string& name, uint16_t language, bool indexed, bool descending) {
    TTableDefinition definition;
    definition.LanguageId = language;
    definition.Fields = LayFields({IntegerField("I"), FloatField("F"), StringField("S", kTextSize)});
    definition.PrimaryIndex = TIndexDescriptor();
    if (indexed) {
      definition.SecondaryIndexes = {IndexOn(definition.Fields, "ByI", {1}, false, descending),
                                     IndexOn(definition.Fields, "ByF", {2}, false, descending),
                                     IndexOn(definition.Fields, "ByS", {3}, false, descending)};
    }
    MakeTable(name, definition);
  }

  static std::vector<TRow> RandomRows(uint32_t seed, int count) {
    std::mt19937 random(seed);
    const std::vector<std::string> texts = {"",  "a",  "ab", "abc", "abd", "b", "ba",
                                            "B", "A", platform::Gbk("中"), platform::Gbk("中文"), "zz"};
    const std::vector<double> floats = {-1.5, -0.5, 0.0, 0.5, 1.0, 2.5, 3.0};
    std::vector<TRow> rows;
    for (int i = 0; i < count; ++i) {
      TRow row;
      if (random() % 5 != 0) row.I = static_cast<int32_t>(random() % 7) - 3;
      if (random() % 5 != 0) row.F = floats[random() % floats.size()];
      if (random() % 5 != 0) row.S = texts[random() % texts.size()];
      rows.push_back(row);
    }
    return rows;
  }

  // The slots the cursor shows, in record order.
  static std::set<int32_t> Visible(TDataCursor& cursor) {
    std::set<int32_t> slots;
    cursor.SetToBegin();
    while (cursor.GetNextRecord(nullptr) == 0) {
      slots.insert(cursor.GetPhysicalRecordNo());
      if (slots.size() > 10000) break;
    }
    return slots;
  }

  // The rows of a filter text on the cursor; the filter is dropped again.
  static std::set<int32_t> Filtered(TDataCursor& cursor, const std::string& text, uint8_t* level = nullptr,
                                    bool caseInsensitive = false) {
    TFilterOptions options;
    options.CaseInsensitive = caseInsensitive;
    TFilter* filter = cursor.AddFilter(text, options);
    if (level != nullptr) *level = filter->OptimizationLevel();
    cursor.ActivateFilter(filter);
    std::set<int32_t> rows = Visible(cursor);
    EXPECT_EQ(cursor.GetRecordCount(), static_cast<int32_t>(rows.size())) << text;
    cursor.DropFilter(filter);
    return rows;
  }
};

const std::vector<std::string> kOperators = {"=", "<>", "<", "<=", ">", ">="};

// Both releases fold prefix compares differently ("ab**", LIKE 'ab%%').
class CursorFiltersReleaseTest : public CursorFiltersTest, public ::testing::WithParamInterface<EngineRelease> {
 protected:
  void SetUp() override {
    CursorFiltersTest::SetUp();
    SetEngineRelease(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Releases, CursorFiltersReleaseTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324));

// Every comparison on every field type, alone and combined, gives the same rows from
// the indexes as from the records.
TEST_P(CursorFiltersReleaseTest, IndexedRowsEqualRecordRows) {
  const std::vector<std::string> constants = {"I ? 1", "I ? -3", "I ? 2.5", "I ? -1.5", "F ? 0.5", "F ? -1.5",
                                              "F ? 1",  "S ? 'ab'", "S ? 'B'", "S ? ''",
                                              "S ? '" + platform::Gbk("中") + "'"};
  std::vector<std::string> texts;
  for (const std::string& pattern : constants) {
    for (const std::string& op : kOperators) {
      std::string text = pattern;
      text.replace(text.find('?'), 1, op);
      texts.push_back(text);
    }
  }
  // Partial strings, null tests and compound expressions.
  for (const char* text :
       {"S = 'a*'", "S <> 'a*'", "S = 'ab*'", "NOT (S = 'a*')", "I IS NULL", "I IS NOT NULL", "NOT (S IS NULL)",
        "I IN (1, 2, -3)", "I NOT IN (1, 2)", "S IN ('a', 'ba')", "S NOT IN ('a', 'ba')", "I BETWEEN -1 AND 2",
        "I NOT BETWEEN -1 AND 2", "F BETWEEN -0.5 AND 1", "S NOT BETWEEN 'a' AND 'b'", "NOT (I = 1)",
        "NOT (I > 0 AND F < 1)", "NOT (I > 0 OR S = 'ab')", "I > 0 AND S >= 'ab'", "I < 0 OR F > 1",
        "I < 0 OR S LIKE 'a%'", "I > -2 AND (F < 1 OR S = 'b')", "NOT (NOT (I <= 0))", "1 < I", "'ab' <= S",
        "NOT (I IN (1, 2))", "NOT (I NOT BETWEEN 0 AND 2) AND F IS NOT NULL", "I BETWEEN 1.5 AND 2.5",
        "I IN (2.5, 1)", "S = 'ab**'", "S LIKE 'ab%'", "S LIKE 'ab%%'", "S LIKE 'a_%'", "S NOT LIKE 'a%'",
        // Both ends of a range on one field, answered from the keys they share.
        "I >= -1 AND I < 2", "I > -3 AND I <= 1", "I < 2 AND I >= 3", "I = 1 AND I <> 1", "I <> 1 AND I > -3",
        "I BETWEEN -3 AND 2 AND I NOT BETWEEN 0 AND 1", "NOT (I < -1 OR I >= 2)", "I IN (1, 2) AND I > 1",
        "I IS NOT NULL AND I <= 0", "F > -1.5 AND F <= 1", "S >= 'a' AND S < 'b'", "S > 'ab' AND S <= 'ab'",
        "I > 0 AND I < 2.5"}) {
    texts.push_back(text);
  }
  uint32_t seed = 1;
  for (uint16_t language : {uint16_t{0}, kChinese}) {
    for (bool descending : {false, true}) {
      const std::string suffix = std::to_string(language) + (descending ? "d" : "a");
      MakeFilterTable("Plain" + suffix, language, false, false);
      MakeFilterTable("Indexed" + suffix, language, true, descending);
      TDataCursor& plain = OpenCursor("Plain" + suffix);
      TDataCursor& indexed = OpenCursor("Indexed" + suffix);
      for (const TRow& row : RandomRows(seed++, 120)) {
        AppendRecord(plain, RowBytes(row));
        AppendRecord(indexed, RowBytes(row));
      }
      size_t answeredByIndex = 0;
      for (const std::string& text : texts) {
        uint8_t plainLevel = 9, indexedLevel = 9;
        const std::set<int32_t> expected = Filtered(plain, text, &plainLevel);
        const std::set<int32_t> actual = Filtered(indexed, text, &indexedLevel);
        EXPECT_EQ(plainLevel, 0) << text;
        if (indexedLevel > 0) ++answeredByIndex;
        EXPECT_EQ(actual, expected) << text << " language " << language << (descending ? " descending" : "");
      }
      EXPECT_GT(answeredByIndex * 2, texts.size());
    }
  }
}

// "_" stays a one-character wildcard: LIKE 'a_%' is no prefix compare.
TEST_P(CursorFiltersReleaseTest, LikeKeepsTheUnderscoreWildcard) {
  MakeFilterTable("T", 0, true, false);
  TDataCursor& cursor = OpenCursor("T");
  for (const char* s : {"a", "ab", "abc", "a_x", "b"}) AppendRecord(cursor, RowBytes(TRow{1, 1.0, std::string(s)}));
  EXPECT_EQ(Filtered(cursor, "S LIKE 'a_%'"), (std::set<int32_t>{2, 3, 4}));
  EXPECT_EQ(Filtered(cursor, "S LIKE 'ab%'"), (std::set<int32_t>{2, 3}));
}

// An empty text is stored as null, so "= ''" finds the empty values and "<> ''" the
// others, from the index and from the records alike; other comparisons with a null
// value stay false.
TEST_F(CursorFiltersTest, EmptyTextFindsEmptyValues) {
  for (bool indexed : {false, true}) {
    const std::string name = indexed ? "Indexed" : "Plain";
    MakeFilterTable(name, 0, indexed, false);
    TDataCursor& cursor = OpenCursor(name);
    AppendRecord(cursor, RowBytes(TRow{1, 0.0, std::string("a")}));
    AppendRecord(cursor, RowBytes(TRow{2, 0.0, std::nullopt}));
    AppendRecord(cursor, RowBytes(TRow{3, 0.0, std::string("b")}));
    EXPECT_EQ(Filtered(cursor, "S = ''"), (std::set<int32_t>{2})) << name;
    EXPECT_EQ(Filtered(cursor, "S <> ''"), (std::set<int32_t>{1, 3})) << name;
    EXPECT_EQ(Filtered(cursor, "S <> 'a'"), (std::set<int32_t>{3})) << name;
    EXPECT_EQ(Filtered(cursor, "NOT (S = '')"), (std::set<int32_t>{1, 3})) << name;
  }
}

// With the case-insensitive option "= ''" and "<> ''" become case-blind partial
// compares; they keep the null tests of = and <>, by the records as by the index.
TEST_P(CursorFiltersReleaseTest, CaseBlindCompareWithEmptyTextTestsForNull) {
  for (uint16_t language : {uint16_t{0}, kChinese}) {
    for (bool indexed : {false, true}) {
      const std::string name = (indexed ? "Indexed" : "Plain") + std::to_string(language);
      SCOPED_TRACE(name);
      MakeFilterTable(name, language, indexed, false);
      TDataCursor& cursor = OpenCursor(name);
      AppendRecord(cursor, RowBytes(TRow{1, 0.0, std::string("a")}));
      AppendRecord(cursor, RowBytes(TRow{2, 0.0, std::nullopt}));
      AppendRecord(cursor, RowBytes(TRow{3, 0.0, std::string("B")}));
      AppendRecord(cursor, RowBytes(TRow{4, 0.0, std::nullopt}));
      for (bool caseInsensitive : {false, true}) {
        EXPECT_EQ(Filtered(cursor, "S = ''", nullptr, caseInsensitive), (std::set<int32_t>{2, 4}));
        EXPECT_EQ(Filtered(cursor, "S <> ''", nullptr, caseInsensitive), (std::set<int32_t>{1, 3}));
        EXPECT_EQ(Filtered(cursor, "NOT (S <> '')", nullptr, caseInsensitive), (std::set<int32_t>{2, 4}));
        EXPECT_EQ(Filtered(cursor, "S = '' OR I = 1", nullptr, caseInsensitive), (std::set<int32_t>{1, 2, 4}));
      }
    }
  }
}

// Release 3.12 compares the texts of a table without a language under the locale,
// which passes over control characters, the soft hyphen and accents, so texts whose
// bytes differ can be equal: the indexed table answers such comparisons from its
// records too, whether the odd bytes are in the constant or in the stored value.
TEST_F(CursorFiltersTest, LocaleComparisonsOfRelease312GoByRecords) {
  SetEngineRelease(EngineRelease::R312);
  const std::vector<std::string> stored = {"ab", "a\x01" "b", "a\xAD" "b", "Ia", "\xCD" "a", "cafe", "caf\xE9", "AB", "a b"};
  for (bool indexed : {false, true}) {
    const std::string name = indexed ? "Indexed" : "Plain";
    MakeFilterTable(name, 0, indexed, false);
    TDataCursor& cursor = OpenCursor(name);
    for (const std::string& text : stored) AppendRecord(cursor, RowBytes(TRow{1, 0.0, text}));
    AppendRecord(cursor, RowBytes(TRow{1, 0.0, std::nullopt}));
  }
  TDataCursor& plain = OpenCursor("Plain");
  TDataCursor& indexed = OpenCursor("Indexed");
  for (const std::string text :
       {"S = 'ab'", "S <> 'ab'", "S = 'a\x01" "b'", "S <> '\x01" "ab'", "S = 'a\xAD" "b'", "S = '\xCD" "a'", "S = 'Ia'",
        "S = 'caf\xE9'", "S IN ('cafe', 'AB')", "S NOT IN ('ab')", "S = 'ab*'", "S LIKE 'a%'", "S = 'a\x01*'",
        "S = ''", "S <> ''"}) {
    for (bool caseInsensitive : {false, true}) {
      const std::set<int32_t> expected = Filtered(plain, text, nullptr, caseInsensitive);
      EXPECT_EQ(Filtered(indexed, text, nullptr, caseInsensitive), expected)
          << text << (caseInsensitive ? " case-insensitive" : "");
    }
  }
  // The record path does find texts that differ from the constant in their bytes.
  EXPECT_EQ(Filtered(plain, "S = 'ab'"), (std::set<int32_t>{1, 2, 3}));
}

// Release 3.24 compares the texts of a table without a language by their bytes, but
// folds case under the locale: a lone 0xE9 ("é") folds to 0xC9 ("É"), which the
// case-blind keys (ASCII letters only) do not. Such constants go by records.
TEST_F(CursorFiltersTest, CaseBlindConstantsWithLocaleLettersGoByRecords) {
  SetEngineRelease(EngineRelease::R324);
  for (bool indexed : {false, true}) {
    const std::string name = indexed ? "Indexed" : "Plain";
    MakeFilterTable(name, 0, indexed, false);
    TDataCursor& cursor = OpenCursor(name);
    for (const char* text : {"caf\xE9", "CAF\xC9", "cafe", "CAFE"}) AppendRecord(cursor, RowBytes(TRow{1, 0.0, text}));
  }
  TDataCursor& plain = OpenCursor("Plain");
  TDataCursor& indexed = OpenCursor("Indexed");
  for (const std::string text : {"S = 'caf\xC9'", "S = 'CAF\xE9'", "S <> 'caf\xE9'", "S = 'CAFE'", "S = 'caf*'",
                                 "UPPER(S) = 'CAF\xC9'"}) {
    const std::set<int32_t> expected = Filtered(plain, text, nullptr, true);
    EXPECT_EQ(Filtered(indexed, text, nullptr, true), expected) << text;
  }
  EXPECT_EQ(Filtered(plain, "S = 'caf\xC9'", nullptr, true), (std::set<int32_t>{1, 2}));
}

// A fraction compared with an integer column keeps its meaning on both paths.
TEST_F(CursorFiltersTest, FractionAgainstIntegerColumn) {
  for (bool indexed : {false, true}) {
    const std::string name = indexed ? "Indexed" : "Plain";
    MakeFilterTable(name, 0, indexed, false);
    TDataCursor& cursor = OpenCursor(name);
    for (int32_t i = 1; i <= 4; ++i) AppendRecord(cursor, RowBytes(TRow{i, 0.0, std::nullopt}));
    EXPECT_EQ(Filtered(cursor, "I < 2.5"), (std::set<int32_t>{1, 2}));
    EXPECT_EQ(Filtered(cursor, "I >= 2.5"), (std::set<int32_t>{3, 4}));
    EXPECT_EQ(Filtered(cursor, "I > -0.5"), (std::set<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(Filtered(cursor, "I = 2.5").empty());
    EXPECT_EQ(Filtered(cursor, "I <> 2.5"), (std::set<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Filtered(cursor, "I BETWEEN 1.5 AND 3.5"), (std::set<int32_t>{2, 3}));
    EXPECT_EQ(Filtered(cursor, "I IN (2.5, 3)"), (std::set<int32_t>{3}));
  }
}

// A filter text that differs from the one before only in its integer is made from the
// tree the cursor kept of that one: the tree and the rows are those a cursor that never
// saw a filter makes of the text, for every comparison, an integer a float column
// converts, texts of other forms between, and a column of the same name and another
// type after the cursor was opened on another table.
TEST_F(CursorFiltersTest, AFilterMadeFromTheKeptTreeIsTheOneAFreshCursorMakes) {
  MakeFilterTable("T", 0, true, false);
  TTableDefinition floats;
  floats.Fields = LayFields({FloatField("I"), FloatField("F"), StringField("S", kTextSize)});
  floats.PrimaryIndex = TIndexDescriptor();
  MakeTable("V", floats);
  const std::vector<TRow> rows = RandomRows(5, 60);
  // V's I is a float column holding T's integers; V has no F values.
  const auto floatRow = [](const TRow& row) {
    std::vector<uint8_t> bytes(9 + 9 + kTextSize + 2, 0);
    if (row.I) {
      const double value = *row.I;
      bytes[0] = 1;
      std::memcpy(&bytes[1], &value, 8);
    }
    if (row.S) {
      bytes[18] = 1;
      std::memcpy(&bytes[19], row.S->data(), std::min<size_t>(row.S->size(), kTextSize));
    }
    return bytes;
  };
  TDataCursor& writerT = OpenCursor("T");
  TDataCursor& writerV = OpenCursor("V");
  for (const TRow& row : rows) {
    AppendRecord(writerT, RowBytes(row));
    AppendRecord(writerV, floatRow(row));
  }
  const auto image = [](TDataCursor& cursor, const std::string& text) {
    TFilter* filter = cursor.AddFilter(text, {});
    ByteBuffer bytes;
    SaveExpressionWithArguments(filter->Expression(), bytes);
    cursor.DropFilter(filter);
    return bytes;
  };
  std::vector<std::string> texts;
  for (const std::string& op : kOperators) {
    for (const char* value : {"1", "2", "2147483647", "0"}) texts.push_back("I " + op + " " + value);
  }
  for (const char* text : {"F = 2", "F = 3", "I = 2 AND F > 0", "I = 3", "S = 'a'", "I = 1", "I = -1", "2 = I",
                           "I = 2"}) {
    texts.push_back(text);
  }
  TDataCursor& kept = OpenCursor("T");
  for (const char* table : {"T", "V"}) {
    if (std::string(table) == "V") {
      kept.Close();
      kept.SetTableName(table);
      kept.Open();
    }
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(table) + ": " + text);
      TDataCursor& fresh = OpenCursor(table);
      EXPECT_EQ(image(kept, text), image(fresh, text));
      EXPECT_EQ(Filtered(kept, text), Filtered(fresh, text));
      fresh.Close();
    }
  }
}

struct TLevelCase {
  const char* text;
  uint8_t level;
};

// Release 3.24 compares the texts of a table without a language by their bytes, as
// its keys; release 3.12 leaves their comparisons to the records (below).
TEST_F(CursorFiltersTest, OptimiserLevels) {
  SetEngineRelease(EngineRelease::R324);
  MakeFilterTable("T", 0, true, false);
  TDataCursor& cursor = OpenCursor("T");
  for (const TLevelCase& c : std::initializer_list<TLevelCase>{
           {"I = 1", 2},
           {"1 = I", 2},                      // mirrored
           {"I = 1 AND (2 < I)", 1},          // not mirrored inside AND: that side by records
           {"I = 1 OR F = 2", 2},
           {"I = 1 OR S LIKE '%a'", 0},       // LIKE keeps its pattern: by records
           {"S = 'ab*'", 2},                  // prefix compare
           {"S LIKE 'a_%'", 0},               // "_" stays a wildcard
           {"I IN (1, 2)", 2},
           {"I IN (1, F)", 0},                // a list value that is no constant
           {"I BETWEEN 1 AND 2", 2},
           {"I = 2.5", 0},                    // the fraction keeps the comparison exact
           {"I < 2.5", 2},                    // I <= 2
           {"NOT (I = 1)", 2},
           {"I + 1 = 2", 0}}) {
    const std::string text = c.text;
    TFilter* filter = cursor.AddFilter(text, {});
    EXPECT_EQ(filter->OptimizationLevel(), c.level) << text;
    cursor.DropFilter(filter);
  }
  SetEngineRelease(EngineRelease::R312);
  for (const std::string text : {"S = 'ab*'", "S = 'ab'", "S IN ('a', 'b')"}) {
    TFilter* filter = cursor.AddFilter(text, {});
    EXPECT_EQ(filter->OptimizationLevel(), 0) << text << " in release 3.12";
    cursor.DropFilter(filter);
  }
}

TEST_F(CursorFiltersTest, OrWithOneSideWithoutIndexReadsRecords) {
  TTableDefinition definition;
  definition.Fields = LayFields({IntegerField("I"), FloatField("F"), StringField("S", kTextSize)});
  definition.SecondaryIndexes = {IndexOn(definition.Fields, "ByI", {1}, false)};
  MakeTable("T", definition);
  TDataCursor& cursor = OpenCursor("T");
  for (int32_t i = 1; i <= 4; ++i) AppendRecord(cursor, RowBytes(TRow{i, i * 1.0, std::nullopt}));
  uint8_t level = 9;
  EXPECT_EQ(Filtered(cursor, "I = 1 OR F = 3", &level), (std::set<int32_t>{1, 3}));
  EXPECT_EQ(level, 0);
  EXPECT_EQ(Filtered(cursor, "F = 3 AND I >= 2", &level), (std::set<int32_t>{3}));
  EXPECT_EQ(level, 1);
}

TEST_F(CursorFiltersTest, CaseInsensitiveEqualityUsesCaseInsensitiveIndex) {
  SetEngineRelease(EngineRelease::R324);  // bytes compare as the keys do
  TTableDefinition definition;
  definition.Fields = LayFields({IntegerField("I"), FloatField("F"), StringField("S", kTextSize)});
  TIndexDescriptor blind = IndexOn(definition.Fields, "ByUpperS", {3}, false);
  blind.CaseInsensitive = true;
  definition.SecondaryIndexes = {blind};
  MakeTable("T", definition);
  TDataCursor& cursor = OpenCursor("T");
  for (const char* s : {"ab", "AB", "Ab", "b"}) AppendRecord(cursor, RowBytes(TRow{1, 1.0, std::string(s)}));
  const std::string text = "S = 'ab'";
  TFilter* sensitive = cursor.AddFilter(text, {});
  EXPECT_EQ(sensitive->OptimizationLevel(), 0);
  TFilter* blindFilter = cursor.AddFilter(text, {.CaseInsensitive = true});
  EXPECT_EQ(blindFilter->OptimizationLevel(), 2);
  cursor.ActivateFilter(blindFilter);
  EXPECT_EQ(Visible(cursor), (std::set<int32_t>{1, 2, 3}));
}

TEST_F(CursorFiltersTest, SixtyFifthFilterIsRefused) {
  MakeFilterTable("T", 0, false, false);
  TDataCursor& cursor = OpenCursor("T");
  const std::string text = "I = 1";
  for (int i = 0; i < 64; ++i) cursor.AddFilter(text, {});
  EXPECT_EQ(RaisedCode([&] {
              cursor.AddFilter(text, {});
            }),
            KORVEL_INTERNALLIMIT);
}

TEST_F(CursorFiltersTest, FilterErrors) {
  MakeFilterTable("T", 0, false, false);
  TDataCursor& cursor = OpenCursor("T");
  for (const std::string text : {"", "I + 1", "I = ", "Nothing = 1"}) {
    EXPECT_EQ(RaisedCode([&] {
                cursor.AddFilter(text, {});
              }),
              KORVEL_INVALIDFILTER)
        << text;
  }
  EXPECT_EQ(RaisedCode([&] {
              cursor.AddFilter(TFilter::TCallback(), {});
            }),
            KORVEL_INVALIDFILTER);
  TFilter stranger(cursor, nullptr, {}, nullptr, false);
  EXPECT_EQ(RaisedCode([&] { cursor.ActivateFilter(&stranger); }), KORVEL_NOSUCHFILTER);
  EXPECT_EQ(RaisedCode([&] { cursor.DropFilter(&stranger); }), KORVEL_NOSUCHFILTER);
}

// A record written after the filter was built shows or hides by the filter alone.
TEST_F(CursorFiltersTest, WrittenRecordsFollowTheFilters) {
  MakeFilterTable("T", 0, true, false);
  TDataCursor& cursor = OpenCursor("T");
  AppendRecord(cursor, RowBytes(TRow{1, 1.0, std::string("a")}));
  AppendRecord(cursor, RowBytes(TRow{5, 1.0, std::string("a")}));
  const std::string text = "I < 3";
  TFilter* filter = cursor.AddFilter(text, {});
  cursor.ActivateFilter(filter);
  EXPECT_EQ(Visible(cursor), (std::set<int32_t>{1}));

  EXPECT_EQ(AppendRecord(cursor, RowBytes(TRow{2, 0.0, std::nullopt})), 3);
  EXPECT_EQ(AppendRecord(cursor, RowBytes(TRow{9, 0.0, std::nullopt})), 4);
  EXPECT_EQ(Visible(cursor), (std::set<int32_t>{1, 3}));
  EXPECT_EQ(cursor.GetRecordCount(), 2);
  cursor.SetToBegin();
  ASSERT_EQ(cursor.GetNextRecord(nullptr), 0);
  ASSERT_EQ(cursor.GetPhysicalRecordNo(), 1);
  cursor.DeleteRecord(nullptr, false);
  EXPECT_EQ(Visible(cursor), (std::set<int32_t>{3}));
}

// An activation whose evaluation fails leaves the filter inactive and the view as it
// was: later reads neither apply nor run the broken filter.
TEST_F(CursorFiltersTest, FailedActivationLeavesTheViewAsItWas) {
  MakeFilterTable("T", 0, true, false);
  TDataCursor& cursor = OpenCursor("T");
  for (int32_t i = 1; i <= 4; ++i) AppendRecord(cursor, RowBytes(TRow{i, 0.0, std::nullopt}));
  const std::string text = "I <= 3";
  TFilter* low = cursor.AddFilter(text, {});
  cursor.ActivateFilter(low);
  const auto failing = [](void*, TDataCursor&, const uint8_t*, int32_t) -> bool {
    RaiseErrorWithContext(KORVEL_INVALIDFILTER, ErrorContext{.message = "cannot be evaluated"});
  };
  TFilter* broken = cursor.AddFilter(failing, {});
  for (TFilter* target : {broken, static_cast<TFilter*>(nullptr)}) {
    SCOPED_TRACE(target == nullptr ? "all filters" : "one filter");
    cursor.SetToRecNo(2);
    const int32_t slot = cursor.GetPhysicalRecordNo();
    EXPECT_EQ(RaisedCode([&] { cursor.ActivateFilter(target); }), KORVEL_INVALIDFILTER);
    EXPECT_FALSE(broken->Active());
    EXPECT_TRUE(low->Active());
    EXPECT_EQ(cursor.GetPhysicalRecordNo(), slot);
    EXPECT_EQ(cursor.GetRecordCount(), 3);
    EXPECT_EQ(Visible(cursor), (std::set<int32_t>{1, 2, 3}));
  }
  // Another cursor's write makes this one build its view again, without the broken filter.
  TDataCursor& writer = OpenCursor("T");
  AppendRecord(writer, RowBytes(TRow{0, 0.0, std::nullopt}));
  EXPECT_EQ(Visible(cursor), (std::set<int32_t>{1, 2, 3, 5}));
}

TEST_F(CursorFiltersTest, CallbackFilterRunsAfterTheExpression) {
  MakeFilterTable("T", 0, true, false);
  TDataCursor& cursor = OpenCursor("T");
  for (int32_t i = 1; i <= 6; ++i) AppendRecord(cursor, RowBytes(TRow{i, 0.0, std::nullopt}));
  int calls = 0;
  const auto odd = [](void* owner, TDataCursor&, const uint8_t* record, int32_t) {
    ++*static_cast<int*>(owner);
    int32_t value = 0;
    std::memcpy(&value, record + 10, 4);
    return value % 2 == 1;
  };
  cursor.AddFilter(odd, {.CallbackOwner = &calls, .RunAfterOthers = true});
  const std::string text = "I <= 4";
  TFilter* low = cursor.AddFilter(text, {});
  EXPECT_EQ(cursor.Filters().front().get(), low);
  cursor.ActivateFilter(nullptr);
  EXPECT_EQ(Visible(cursor), (std::set<int32_t>{1, 3}));
  EXPECT_EQ(calls, 4);  // only the records the expression passed
  cursor.DeactivateFilter(low);
  EXPECT_EQ(Visible(cursor), (std::set<int32_t>{1, 3, 5}));
  cursor.DropFilter(nullptr);
  EXPECT_EQ(Visible(cursor).size(), 6u);
}

}  // namespace
