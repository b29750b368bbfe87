/*
 * Takes expressions from their text to a value and compares a printed form of the result. The text
 * is parsed into a tree, the checker goes over it, and the evaluator fetches columns from a
 * FakeRecord through a reader function and returns a constant token that the caller must release.
 * Shown prints that token, and an engine error raised on the way becomes a text too, so values and
 * failures fit in the same tables. Other tests call an operator directly, supply fake links for
 * text searches and sub-selects, run prepared filters, or count the tokens in the pool.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <cstring>

#include "engine/base/EngineBcd.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/StoredValueForms.h"
#include "engine/expr/tests/ExprTestSupport.h"
#include "engine/expr/tests/FakeColumns.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

using test::FakeOwner;
using test::FakeRecord;

// Gives the bare stored bytes of a field. Nothing records the type, so T must match the column,
// such as int16_t for s.
template <typename T>
std::vector<uint8_t> Stored(T value) {
  std::vector<uint8_t> bytes(sizeof(T));
  WriteStoredValue<T>(bytes.data(), value);
  return bytes;
}
// Literals here are UTF-8 while the engine's text is GBK: 中 takes 3 bytes in the first and 2 in
// the second. No closing zero is added.
std::vector<uint8_t> Text(std::string_view utf8) {
  std::string gbk = platform::Gbk(utf8);
  return std::vector<uint8_t>(gbk.begin(), gbk.end());
}

constexpr int32_t kDay = 731977;            // python: date(2005, 1, 31).toordinal()
constexpr int32_t kTime = 49'500'000;       // 13:45
// Midnight of kDay in milliseconds plus the time of day, so ts falls on the day of d at the time
// of t.
constexpr double kStamp = 731977.0 * 86'400'000 + 49'500'000;

// Every column holds a value: i 7, s 32767, w 65535, l 5,000,000,000, f 2.5,
// m 10.25, bcd 1.00, name 'ab', memo '中文abc', d 2005-01-31, t 13:45, ts both, b True.
FakeRecord FullRecord() {
  FakeRecord record;
  record.values["i"] = Stored<int32_t>(7);
  record.values["s"] = Stored<int16_t>(32767);
  record.values["w"] = Stored<uint16_t>(65535);
  record.values["l"] = Stored<int64_t>(5'000'000'000);
  record.values["f"] = Stored<double>(2.5);
  record.values["m"] = Stored<double>(10.25);
  PackedDecimal one = CurrencyToBCD(2, 10'000);
  record.values["bcd"] = std::vector<uint8_t>(one.begin(), one.end());
  record.values["name"] = Text("ab");
  record.values["memo"] = Text("中文abc");
  record.values["d"] = Stored<int32_t>(kDay);
  record.values["t"] = Stored<int32_t>(kTime);
  record.values["ts"] = Stored<double>(kStamp);
  record.values["b"] = Stored<uint16_t>(1);
  return record;
}

// NULL is decided before the type, and texts are quoted, which keeps an empty text '' apart from
// NULL. Dates, times and booleans are not formatted and appear as their stored numbers.
std::string Shown(const TExpToken& value) {
  if (value.IsNull) return "NULL";
  switch (value.DataType) {
    case edtString:
    case edtBlob: return "'" + platform::GbkToUtf8(ValueText(value)) + "'";
    case edtFloat:
    case edtTimeStamp: {
      char buffer[32];
      // Without a format argument, to_chars picks the shorter of fixed and scientific form, and
      // fixed on a tie: 63242948700000 and 6.32429487e+13 both take 14 characters. A double needs
      // at most 24 this way, so 32 are enough. No closing zero is written, hence the end pointer.
      auto end = std::to_chars(buffer, buffer + sizeof buffer, FloatValue(value)).ptr;
      return std::string(buffer, end);
    }
    case edtBCD: {
      Currency c = CurrencyValue(value);
      // The sign is kept apart, because an amount such as -0.5 has the whole part 0 and would lose
      // it.
      std::string sign = c < 0 ? "-" : "";
      // Negates as unsigned, since the smallest Currency has no positive counterpart and a signed
      // negation would overflow.
      uint64_t magnitude = c < 0 ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
      // Shows four digits whatever the scale. The zeros in front matter: 2 ten-thousandths must
      // print as 0.0002 and not as 0.2.
      std::string fraction = std::to_string(magnitude % 10'000);
      return sign + std::to_string(magnitude / 10'000) + "." + std::string(4 - fraction.size(), '0') + fraction;
    }
    default: return std::to_string(IntegerValue(value));
  }
}

// Fixture that holds two ready records, one with a value in each column and one without values,
// and runs an expression text over either of them.
class EvaluateExpressionTest : public test::ExprFixture {
 protected:
  // The value of the SQL expression `text` (UTF-8) over `record`, or "error: " and
  // the message.
  std::string Eval(const std::string& text, const FakeRecord& record, bool withReader = true,
                   TExpressionLinks* links = nullptr) {
    FakeOwner owner = FakeOwner::Sql();
    TExpressionParser parser(&owner);
    ExpressionHolder tree;
    try {
      parser.SetText(platform::Gbk(text));
      // ParseExpression starts from the current token, so the first one has to be read before the
      // call.
      parser.NextToken();
      tree.reset(parser.ParseExpression(epAggregates | epExtendedPredicates | epSubSelects));
      CheckExpression(11949, "", "", false, true, test::FakeResolver(), links, nullptr, tree.get(), "SQL statement");
      // An empty reader makes a column access raise, which lets a test show which operands are
      // evaluated at all.
      ColumnReader reader = withReader ? test::FakeReader() : ColumnReader();
      TExpToken* value = EvaluateExpression(tree.get(), &record, links, reader, 0, 0);
      // Printed and checked before the release below, which gives the token back to the pool.
      std::string shown = Shown(*value);
      EXPECT_EQ(value->Kind, ekConstant);
      EXPECT_EQ(value->Child, nullptr);
      ReleaseExpToken(value);
      return shown;
    } catch (const EKORVELEngineError& e) {
      // Parsing, checking and evaluation all end up here, so a case sees the message but not the
      // stage that raised it.
      return "error: " + e.ErrorMessage;
    }
  }
  void Expect(const FakeRecord& record, std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [text, expected] : cases) EXPECT_EQ(Eval(text, record), expected) << text;
  }
  FakeRecord full_ = FullRecord();
  // Has no entries; a column without an entry reads as NULL.
  FakeRecord nulls_;
};

// A comparison with the word NULL is a null test, so i = NULL gives 1 on a null column. A
// comparison of other operands with a null side gives 0 and not NULL, which is why NOT (i > 5)
// gives 1. Arithmetic and functions such as UPPER pass NULL on, but + on texts takes NULL as
// empty: 'ab' + name is 'ab', and name + name is an empty text. IF takes its ELSE branch when the
// condition compares a null.
TEST_F(EvaluateExpressionTest, NullPropagation) {
  Expect(nulls_, {
      {"i = NULL", "1"},       {"i IS NULL", "1"},     {"i <> NULL", "0"},
      {"i IS NOT NULL", "0"},  {"i > 5", "0"},         {"i < 5", "0"},         {"NOT (i > 5)", "1"},
      {"i = i", "0"},          {"i <> 5", "0"},        {"name >= name", "0"},  {"name < 'a'", "0"},
      {"d <= d", "0"},         {"i + 1", "NULL"},      {"-i", "NULL"},         {"f * 2", "NULL"},
      {"bcd / 2", "NULL"},     {"d + 1", "NULL"},      {"'ab' + name", "'ab'"}, {"name + name", "''"},
      {"name NOT LIKE 'a%'", "1"}, {"name LIKE '%'", "0"}, {"i IN (1, 2)", "0"}, {"i NOT IN (1, 2)", "1"},
      {"i BETWEEN 1 AND 9", "0"}, {"i NOT BETWEEN 1 AND 9", "1"}, {"UPPER(name)", "NULL"},
      {"LENGTH(name)", "NULL"}, {"POS('a' IN name)", "NULL"}, {"EXTRACT(YEAR FROM d)", "NULL"},
      {"ABS(i)", "NULL"},      {"ROUND(f)", "NULL"},   {"COALESCE(i, 5, 6)", "5"}, {"COALESCE(f, 5, 6)", "5"},
      {"IFNULL(i THEN 0 ELSE 1)", "0"}, {"IF(i > 1 THEN 'big' ELSE 'small')", "'small'"},
      {"CAST(i AS CHAR(5))", "NULL"}, {"SUBSTRING(name FROM 1)", "NULL"},
  });
  Expect(full_, {
      {"i = NULL", "0"}, {"i <> NULL", "1"}, {"i IS NOT NULL", "1"}, {"IFNULL(i THEN 0 ELSE 1)", "1"},
      {"COALESCE(i, 5, 6)", "7"},
  });
}

TEST_F(EvaluateExpressionTest, NullConstantsTestEachOther) {
  // The checker refuses NULL = NULL in a text; a prepared tree can still hold it.
  TExpToken left, right, result;
  left.IsNull = right.IsNull = 1;
  // No checker has run for these loose tokens, so the test itself gives the result its type and
  // two-byte size. One token serves all three calls.
  result.DataType = edtBoolean;
  result.SetDataSize(2);
  EvaluateBinaryOperator(eoEqual, left, right, 0, 0, result);
  EXPECT_EQ(IntegerValue(result), 1);
  EvaluateBinaryOperator(eoNotEqual, left, right, 0, 0, result);
  EXPECT_EQ(IntegerValue(result), 0);
  // Just = and <> act as null tests: >= on two nulls gives 0 although = gives 1.
  EvaluateBinaryOperator(eoGreaterEqual, left, right, 0, 0, result);
  EXPECT_EQ(IntegerValue(result), 0);
}

// Operands of different types meet without losing precision: bcd is 1.00, and bcd < 1.001 holds
// only if 1.001 is not first rounded to two digits. A date counts as its midnight, so d lies
// before ts on the same day, and a text is read as the date or time it is compared with. In LIKE,
// _ stands for a whole character, so '中_a%' matches across the two GBK bytes of 文.
TEST_F(EvaluateExpressionTest, ComparisonsAcrossTypes) {
  Expect(full_, {
      {"s = 32767.0", "1"},      {"i < f", "0"},           {"l > i", "1"},         {"w = 65535", "1"},
      {"bcd = 1", "1"},          {"bcd > 0.99", "1"},      {"bcd < 1.001", "1"},   {"bcd = f - 1.5", "1"},
      {"d < ts", "1"},           {"ts > d", "1"},          {"d = '2005-01-31'", "1"}, {"t > '13:00'", "1"},
      {"t = '13:45'", "1"},      {"ts = '2005-01-31 13:45'", "1"}, {"b = True", "1"}, {"b <> False", "1"},
      {"b", "1"},                {"NOT b", "0"},           {"name = 'ab'", "1"},   {"name = 'AB'", "0"},
      {"name > 'aa'", "1"},      {"name < 'abc'", "1"},    {"memo = '中文abc'", "1"},
      {"i IN (3, 7.0)", "1"},    {"i BETWEEN 7 AND 7", "1"}, {"f NOT BETWEEN 3 AND 4", "1"},
      {"memo LIKE '中_a%'", "1"}, {"memo LIKE '_a%'", "0"},
  });
}

// Ties show the first rounding: 0.0005 / 2 is 2.5 ten-thousandths and goes to the even 2, while
// 0.0007 / 2 is 3.5 and goes to 4. The second step shows in bcd / 3, where 0.3333 becomes 0.33 at
// scale 2. A BCD times a float gives a float, so bcd * f prints 2.5 without padding. Division by
// zero gives NULL, but leaving the currency range raises.
TEST_F(EvaluateExpressionTest, CurrencyArithmeticAsDecimalGives) {
  // Expected values from python's decimal: the exact result rounded to ten-thousandths
  // with ROUND_HALF_EVEN, then to the BCD operand's scale with ROUND_HALF_UP.
  Expect(full_, {
      {"CAST(10.25 AS DECIMAL(20, 4)) * CAST(3.3333 AS DECIMAL(20, 4))", "34.1663"},
      {"CAST(1 AS DECIMAL(20, 4)) / CAST(3 AS DECIMAL(20, 4))", "0.3333"},
      {"CAST(2 AS DECIMAL(20, 4)) / CAST(3 AS DECIMAL(20, 4))", "0.6667"},
      {"bcd / 3", "0.3300"},
      {"7 / CAST(0.0003 AS DECIMAL(20, 4))", "23333.3333"},
      {"CAST(0.0001 AS DECIMAL(20, 4)) * CAST(0.5 AS DECIMAL(20, 4))", "0.0000"},
      {"CAST(0.0003 AS DECIMAL(20, 4)) * CAST(0.5 AS DECIMAL(20, 4))", "0.0002"},
      {"CAST(-2.5 AS DECIMAL(20, 4)) * 3", "-7.5000"},
      {"CAST(1.5 AS DECIMAL(10, 1)) + 2", "3.5000"},
      {"CAST(123456.7891 AS DECIMAL(20, 4)) - CAST(0.0002 AS DECIMAL(20, 4))", "123456.7889"},
      {"CAST(0.0005 AS DECIMAL(20, 4)) / 2", "0.0002"},
      {"CAST(0.0007 AS DECIMAL(20, 4)) / 2", "0.0004"},
      {"-CAST(1.25 AS DECIMAL(10, 2))", "-1.2500"},
      {"ABS(CAST(-1.25 AS DECIMAL(10, 2)))", "1.2500"},
      {"ROUND(CAST(1.2345 AS DECIMAL(10, 4)) TO 2)", "1.2300"},
      {"bcd / 0", "NULL"},
      {"bcd * f", "2.5"},
      {"CAST(922337203685477 AS DECIMAL(20, 0)) * 10", "error: Floating point overflow"},
  });
}

// The slash gives a float even for whole operands. Small integers and words are widened before
// adding, so s + 1 is 32768, but 32-bit and 64-bit results wrap: l * l is 25 * 10^18, and less
// 2^64 that leaves 6553255926290448384. ROUND takes halves away from zero, unlike the currency
// arithmetic above. The smallest 32-bit integer is its own ABS, as its positive form doesn't fit.
TEST_F(EvaluateExpressionTest, WholeAndFloatArithmetic) {
  Expect(full_, {
      {"7 / 2", "3.5"},                 {"7 / 0", "NULL"},             {"i / 0.0", "NULL"},
      {"s + 1", "32768"},               {"s + s", "65534"},            {"2147483647 + 1", "-2147483648"},
      {"w + 1", "65536"},               {"l + 1", "5000000001"},        {"l * l", "6553255926290448384"},
      {"-w", "error: Type mismatch between '-' operator and 'w' in SQL statement"},
      {"m + 1", "11.25"},               {"ROUND(2.5)", "3"},            {"ROUND(-2.5)", "-3"},
      {"f * 1E308", "error: Floating point overflow"},
      {"ABS(-2147483647 - 1)", "-2147483648"},
  });
}

// A damaged float field may hold an infinity; arithmetic on it raises instead of
// passing an infinity or a NaN on as a value.
TEST_F(EvaluateExpressionTest, NoInfinityOrNaNBecomesAValue) {
  FakeRecord record = FullRecord();
  record.values["f"] = Stored<double>(std::numeric_limits<double>::infinity());
  // Infinity plus 1 is still infinite and counts as overflow, while infinity minus infinity, or
  // times 0, has no value and counts as invalid. A comparison yields just 0 or 1, so it can use
  // the infinity.
  Expect(record, {
      {"f + 1", "error: Floating point overflow"},
      {"f - f", "error: Invalid floating point operation"},
      {"f * 0", "error: Invalid floating point operation"},
      {"f > 1", "1"},
  });
  PackedDecimal huge = {};
  huge[0] = 32;
  huge[2] = 0x10;  // 1 followed by 31 zeros: beyond the currency form
  record.values["bcd"] = std::vector<uint8_t>(huge.begin(), huge.end());
  // Here even the comparison raises, unlike that of the infinite float, because the BCD has to fit
  // the currency form before it can be compared.
  Expect(record, {{"bcd + 1", "error: Floating point overflow"}, {"bcd > 1", "error: Floating point overflow"}});
  // The smallest currency value has no negation within the currency range.
  PackedDecimal smallest = CurrencyToBCD(4, std::numeric_limits<Currency>::min());
  record.values["bcd"] = std::vector<uint8_t>(smallest.begin(), smallest.end());
  // The value is -922337203685477.5808. Its positive form would need 9223372036854775808
  // ten-thousandths, one more than a signed 64-bit number holds. Comparing it with 0 needs no
  // negation and works.
  Expect(record, {{"-bcd", "error: Floating point overflow"}, {"ABS(bcd)", "error: Floating point overflow"},
                  {"bcd < 0", "1"}});
  // A NaN has no day to add to and no hour to extract, so both raise and no number comes out.
  record.values["ts"] = Stored<double>(std::numeric_limits<double>::quiet_NaN());
  Expect(record, {{"ts + 1", "error: Invalid floating point operation"},
                  {"EXTRACT(HOUR FROM ts)", "error: Invalid floating point operation"}});
}

// The unit of + 1 depends on the type: a day for d and ts, a millisecond for t. Two timestamps
// differ in milliseconds, so from 12:00 the day before to 13:45 it is 25 h 45 min, or 92700000. By
// contrast ts - d is 0, although ts lies 49500000 ms after the midnight of d. A bare time has year
// 0, yet its DAYOFWEEK is 6, the Saturday of 1899-12-30 when Monday counts as 1.
TEST_F(EvaluateExpressionTest, DateTimeArithmeticAndParts) {
  Expect(full_, {
      {"d + 1", "731978"},  {"1 + d", "731978"}, {"d - 1", "731976"},       {"d - d", "0"},
      {"t + 1", "49500001"}, {"t - t", "0"},     {"t - 1", "49499999"},
      {"ts + 1", "63242948700000"},  // python: 731978 * 86400000 + 49500000
      {"ts - 1", "63242775900000"},
      {"ts - d", "0"},       {"ts - t", "0"},    {"ts - ts", "0"},
      {"ts - CAST('2005-01-30 12:00' AS TIMESTAMP)", "92700000"},
      {"CAST('2005-03-01' AS DATE) - d", "29"},
      {"EXTRACT(HOUR FROM t)", "13"},       {"EXTRACT(MINUTE FROM t)", "45"},  {"EXTRACT(YEAR FROM t)", "0"},
      {"EXTRACT(DAYOFWEEK FROM t)", "6"},   {"EXTRACT(HOUR FROM d)", "0"},     {"EXTRACT(YEAR FROM ts)", "2005"},
      {"EXTRACT(DAYOFYEAR FROM d)", "31"},  {"EXTRACT(WEEK FROM d)", "5"},     {"EXTRACT(DAYOFWEEK FROM d)", "1"},
      {"EXTRACT(MONTH FROM ts)", "1"},      {"EXTRACT(SECOND FROM t + 61000)", "1"},
  });
}

// Positions and lengths count characters: memo has 5 of them in 7 GBK bytes, and 'a' is found at
// 3. CAST lengths count bytes instead, so CHAR(3) has room for 中 and half of 文, and the half is
// dropped. A function whose result would be empty gives NULL, as when TRIM removes everything. A
// start of 0 in SUBSTRING acts like 1.
TEST_F(EvaluateExpressionTest, StringFunctionsOnGbkText) {
  Expect(full_, {
      {"UPPER(memo)", "'中文ABC'"},          {"LOWER('中AB')", "'中ab'"},        {"LENGTH(memo)", "5"},
      {"SUBSTRING(memo FROM 2 FOR 2)", "'文a'"}, {"SUBSTRING(memo FROM 3)", "'abc'"},
      {"POS('a' IN memo)", "3"},             {"POS('x' IN memo)", "0"},        {"OCCURS('文' IN '文文文')", "3"},
      {"REPLACE('文' WITH 'x' IN memo)", "'中xabc'"}, {"REPLACE('ab' WITH '' IN name)", "NULL"},
      {"TRIM(BOTH 'x' FROM 'xx')", "NULL"},  {"TRIM(LEADING 'x' FROM 'xxaxx')", "'axx'"},
      {"TRIM(TRAILING 'x' FROM 'xxaxx')", "'xxa'"}, {"TRIM(BOTH 'x' FROM 'xxaxx')", "'a'"},
      {"SUBSTRING('abc' FROM 5)", "NULL"},   {"SUBSTRING('abc' FROM 0 FOR 2)", "'ab'"},
      {"SUBSTRING('abc' FROM 2 FOR 0)", "NULL"},
      {"name + memo", "'ab中文abc'"},        {"name + '中'", "'ab中'"},
      {"CAST(i AS CHAR(3))", "'7'"},          {"CAST('12' AS INTEGER) + 1", "13"}, {"CAST(name AS CHAR(1))", "'a'"},
      {"IF(i > 1 THEN 'big' ELSE 'small')", "'big'"},
      // A cast to a shorter text never leaves half a character behind.
      {"CAST(memo AS CHAR(2))", "'中'"},     {"CAST(memo AS CHAR(3))", "'中'"},   {"CAST(memo AS CHAR(4))", "'中文'"},
      {"CAST('中文' AS CHAR(3))", "'中'"},   {"CAST(name AS MEMO)", "'ab'"},
  });
}

TEST_F(EvaluateExpressionTest, AndOrDecideOnTheRightOperandFirst) {
  FakeRecord record;
  // Without a column reader a column raises; a false right operand of AND and a true
  // one of OR spare the left operand.
  EXPECT_EQ(Eval("i > 1 AND 1 = 0", record, false), "0");
  EXPECT_EQ(Eval("i > 1 OR 1 = 1", record, false), "1");
  // A true right operand leaves AND undecided, so the left one is evaluated after all and its
  // column raises.
  EXPECT_EQ(Eval("i > 1 AND 1 = 1", record, false), "error: Internal error: Column 'i' specified illegally");
}

// A statement standing behind text searches, sub-selects and auto-increment tables.
class FakeLinks : public TExpressionLinks {
 public:
  // The fake has no sub-select to look into, so it declares the selected column a 4-byte integer,
  // which gives the comparison with i or s a type.
  bool ResolveSubSelectColumn(TDataQuery*, TExpToken& node) override {
    node.DataType = edtInteger;
    node.SetDataSize(4);
    return true;
  }
  // The object serves as its own link. LastAutoInc gives 42 only when this same pointer comes
  // back, so the test proves that the link reaches the evaluation.
  void* AddAutoIncSource(std::string_view) override { return this; }
  // The link is checked first, then the field number, and only then is the column's text searched.
  bool TextSearch(void* link, uint16_t field, std::string_view search, const TExpToken& column) override {
    return link == this && field == 1 && ValueText(column).find(search) != std::string_view::npos;
  }
  // A foreign link would give -1, so the 0 expected for an unlinked column can't be this answer
  // passed on.
  int32_t TextOccurs(void* link, uint16_t, std::string_view, const TExpToken&) override {
    return link == this ? 2 : -1;
  }
  int32_t LastAutoInc(void* link) override { return link == this ? 42 : -1; }
  // The outer value arrives as the child of an equality condition, also for NOT IN, and it matches
  // only if it is 7. That holds for i but not for s, which is 32767. The null check comes first,
  // because a null has no integer to compare.
  bool SubSelectHasMatch(TDataQuery*, TExpToken& condition) override {
    EXPECT_EQ(condition.Operator, eoEqual);
    return !condition.Child->IsNull && IntegerValue(*condition.Child) == 7;
  }
};

TEST_F(EvaluateExpressionTest, TableFunctionsAndSubSelectsGoThroughTheOwner) {
  FakeLinks links;
  FakeOwner owner = FakeOwner::Sql();
  TExpressionParser parser(&owner);
  auto eval = [&](const std::string& text, bool linkColumns) {
    parser.SetText(text);
    parser.NextToken();
    ExpressionHolder tree(parser.ParseExpression(epExtendedPredicates | epSubSelects));
    // The checker and the evaluator below must get the same links object, because the link
    // obtained for an auto-increment table is given back to it later.
    CheckExpression(11949, "", "", false, true, test::FakeResolver(), &links, nullptr, tree.get(), "SQL statement");
    ColumnReader reader = [&](const void* record, TExpToken& column) {
      test::FakeReader()(record, column);
      // Marks the column as coming from a table that can search its text. Without the mark both
      // text functions must give 0.
      if (linkColumns) column.SourceTable = &links;
    };
    TExpToken* value = EvaluateExpression(tree.get(), &full_, &links, reader, 0, 0);
    // NULL becomes -100, a number that no case expects, so it can't pass for a result of 0.
    int64_t result = value->IsNull ? -100 : IntegerValue(*value);
    ReleaseExpToken(value);
    return result;
  };
  EXPECT_EQ(eval("TEXTSEARCH('b' IN name)", true), 1);
  EXPECT_EQ(eval("TEXTSEARCH('z' IN name)", true), 0);
  EXPECT_EQ(eval("TEXTSEARCH('b' IN name)", false), 0);
  EXPECT_EQ(eval("TEXTOCCURS('b' IN name)", true), 2);
  EXPECT_EQ(eval("TEXTOCCURS('b' IN name)", false), 0);
  EXPECT_EQ(eval("LASTAUTOINC('people')", false), 42);
  EXPECT_EQ(eval("i IN (SELECT x FROM t)", false), 1);
  EXPECT_EQ(eval("i NOT IN (SELECT x FROM t)", false), 0);
  EXPECT_EQ(eval("s IN (SELECT x FROM t)", false), 0);
}

// A filter as a cursor runs it: checked, prepared once with the evaluator folding
// its constants, then evaluated per record.
TEST_F(EvaluateExpressionTest, PreparedFiltersEvaluatePerRecord) {
  FakeOwner owner = FakeOwner::Filter();
  TExpressionParser parser(&owner);
  // In a filter, = with a trailing * compares the beginning of the text, and <> is its opposite. A
  // null name pointer leaves the column out of the record, so that it reads as NULL.
  struct Case {
    const char* filter;
    bool caseInsensitive;
    const char* name;
    bool expected;
  } cases[] = {
      {"name = 'a*'", false, "abc", true},       {"name = 'a*'", false, "bac", false},
      {"name = 'A*'", true, "abc", true},        {"name <> 'a*'", false, "abc", false},
      {"name LIKE '中%'", false, "中文", true},  {"name = 'AB'", true, "ab", true},
      {"i > 1 + 5 AND name = 'ab'", false, "ab", true}, {"i > 2 * 4", false, "ab", false},
      // Case-blind compares with the empty text (NULL) keep the null tests of = and <>.
      {"name = ''", true, nullptr, true},        {"name = ''", true, "ab", false},
      {"name <> ''", true, nullptr, false},      {"name <> ''", true, "ab", true},
      {"name = 'ab'", true, nullptr, false},
  };
  for (const Case& c : cases) {
    ExpressionHolder tree(parser.ParseFilter(platform::Gbk(c.filter)));
    CheckExpression(10051, "", "TB", true, true, test::FakeResolver(), nullptr, nullptr, tree.get(),
                    "filter expression");
    // The prepared tree has its own holder next to the checked one. Constant parts are computed
    // here with the bound evaluator, so 1 + 5 is 6 before a record is seen, and i with 7 passes; 2
    // * 4 is 8, and i fails.
    ExpressionHolder prepared(PrepareExpression(tree.get(), BindConstantEvaluator(nullptr, test::FakeReader(), 0, 0),
                                                c.caseInsensitive, false));
    FakeRecord record;
    record.values["i"] = Stored<int32_t>(7);
    if (c.name != nullptr) record.values["name"] = Text(c.name);
    // Evaluates the prepared tree and not the checked one, as only the former was built with the
    // case setting of this row.
    TExpToken* value = EvaluateExpression(prepared.get(), &record, nullptr, test::FakeReader(), 0, 0);
    EXPECT_EQ(IntegerValue(*value) != 0, c.expected) << c.filter << " on " << (c.name ? c.name : "NULL");
    ReleaseExpToken(value);
  }
}

// The second expression fails halfway, so it also covers tokens that are in use when an error is
// raised.
TEST_F(EvaluateExpressionTest, ResultsGoBackToThePool) {
  size_t before = ExpTokenStack()->Count();
  EXPECT_EQ(Eval("UPPER(SUBSTRING(name + 'x' FROM 2)) = 'BX' AND i + 1 > 2", full_), "1");
  EXPECT_EQ(Eval("CAST(922337203685477 AS DECIMAL(20, 0)) * 10 > 1", full_), "error: Floating point overflow");
  // The parsed trees and every intermediate value came back.
  EXPECT_GE(ExpTokenStack()->Count(), before);
  // By now the pool holds enough tokens for the first expression, so a second run takes them from
  // there. A token not given back would make the count drop, which the exact comparison catches.
  size_t settled = ExpTokenStack()->Count();
  Eval("UPPER(SUBSTRING(name + 'x' FROM 2)) = 'BX' AND i + 1 > 2", full_);
  EXPECT_EQ(ExpTokenStack()->Count(), settled);
}

}  // namespace
}  // namespace korvel
