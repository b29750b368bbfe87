/*
 * Tests the typing of expression trees on two levels. The operator and cast rules are called
 * directly with type numbers and hand-built nodes; the checker runs on trees parsed from text,
 * with columns supplied by a fake resolver. Most checker tests go through Check, which parses,
 * checks, turns the typed tree or the error into one string and then frees the tree, or leaves it
 * in kept_ when keep_ is set, so that a test can look into its nodes. Tests that need a filter
 * owner or another resolver call the parser and CheckExpression themselves.
 */
#include <gtest/gtest.h>

#include "engine/base/EngineDates.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/ExpressionTypeRules.h"
#include "engine/expr/ExpressionValues.h"
#include "engine/expr/tests/ExprTestSupport.h"
#include "engine/expr/tests/FakeColumns.h"

namespace korvel {
namespace {

using test::Describe;
using test::FakeOwner;

// ---- Binary operator table -----------------------------------------------------

struct Operand {
  // These members become the DataType, SubType, DataSize and Scale of an operand node in
  // BinaryOperatorTable.
  uint8_t type, subType;
  int32_t size;
  uint8_t scale;
};
// The first number is the field type, the second its subtype. Memo and graphic are both type 3 and
// money shares type 7 with plain float, so only the subtype tells them apart; a NULL operand has
// type 0.
constexpr Operand kNull{0, 0, 0, 0}, kStr21{1, 0, 21, 0}, kStr11{1, 0, 11, 0}, kMemo{3, 22, 9, 0},
    kGraphic{3, 26, 9, 0}, kDate{2, 0, 4, 0}, kTime{10, 0, 4, 0}, kStamp{11, 0, 8, 0}, kBool{4, 0, 2, 0},
    kSmall{5, 0, 2, 0}, kInt{6, 0, 4, 0}, kWord{12, 0, 2, 0}, kLarge{18, 0, 8, 0}, kFloat{7, 0, 8, 0},
    kMoney{7, 21, 8, 0}, kBcd2{8, 0, 34, 2}, kBcd4{8, 0, 34, 4}, kBytes{9, 0, 10, 0};

// `valid` is the expected verdict; the members after it are the expected result type. Rows with
// false leave those out, which sets them to 0, and the test never reads them.
struct BinaryCase {
  uint8_t op;
  Operand left, right;
  bool valid;
  uint8_t type, subType;
  int32_t size;
  uint8_t scale;
};

// Rows come in contrasting pairs, because operand order and subtype matter: integer + date is a
// date, but integer - date is refused. Joined texts count their extra byte once, so sizes 21 and
// 11 give 31. Small + small widens to integer, two BCD operands keep the larger scale, and
// arithmetic with NULL has type 0.
const BinaryCase kBinaryCases[] = {
    {eoEqual, kStr21, kStr11, true, 4, 0, 2, 0},
    {eoEqual, kStr21, kMemo, true, 4, 0, 2, 0},
    {eoEqual, kMemo, kNull, true, 4, 0, 2, 0},
    {eoEqual, kGraphic, kStr21, false},
    {eoEqual, kGraphic, kNull, true, 4, 0, 2, 0},
    {eoEqual, kDate, kStamp, true, 4, 0, 2, 0},
    {eoEqual, kDate, kTime, false},
    {eoEqual, kBool, kBool, true, 4, 0, 2, 0},
    {eoGreater, kBool, kBool, false},
    {eoEqual, kBytes, kBytes, true, 4, 0, 2, 0},
    {eoLess, kBytes, kBytes, false},
    {eoGreaterEqual, kTime, kTime, true, 4, 0, 2, 0},
    {eoGreater, kTime, kDate, false},
    {eoEqual, kSmall, kLarge, true, 4, 0, 2, 0},
    {eoEqual, kInt, kStr21, false},
    {eoAnd, kBool, kBool, true, 4, 0, 2, 0},
    {eoOr, kInt, kBool, false},
    {eoAdd, kStr21, kStr11, true, 1, 0, 31, 0},
    {eoAdd, kStr21, kMemo, true, 3, 22, 29, 0},
    {eoAdd, kMemo, kStr11, true, 3, 22, 19, 0},
    {eoAdd, kInt, kStr21, false},
    {eoAdd, kDate, kInt, true, 2, 0, 4, 0},
    {eoAdd, kInt, kDate, true, 2, 0, 4, 0},
    {eoAdd, kTime, kLarge, true, 10, 0, 4, 0},
    {eoAdd, kSmall, kStamp, true, 11, 0, 8, 0},
    {eoAdd, kDate, kFloat, false},
    {eoAdd, kDate, kDate, false},
    {eoAdd, kMoney, kInt, true, 7, 21, 8, 0},
    {eoAdd, kInt, kMoney, true, 7, 21, 8, 0},
    {eoAdd, kBcd2, kBcd4, true, 8, 0, 34, 4},
    {eoAdd, kBcd2, kFloat, true, 7, 0, 8, 0},
    {eoAdd, kLarge, kInt, true, 18, 0, 8, 0},
    {eoAdd, kSmall, kSmall, true, 6, 0, 4, 0},
    {eoAdd, kWord, kWord, true, 6, 0, 4, 0},
    {eoAdd, kInt, kNull, true, 0, 0, 0, 0},
    {eoAdd, kBool, kBool, false},
    {eoSubtract, kDate, kDate, true, 6, 0, 4, 0},
    {eoSubtract, kDate, kStamp, false},
    {eoSubtract, kDate, kLarge, true, 2, 0, 4, 0},
    {eoSubtract, kTime, kTime, true, 6, 0, 4, 0},
    {eoSubtract, kTime, kDate, false},
    {eoSubtract, kStamp, kStamp, true, 7, 0, 8, 0},
    {eoSubtract, kStamp, kDate, true, 6, 0, 4, 0},
    {eoSubtract, kStamp, kTime, true, 6, 0, 4, 0},
    {eoSubtract, kStamp, kInt, true, 11, 0, 8, 0},
    {eoSubtract, kInt, kLarge, true, 18, 0, 8, 0},
    {eoSubtract, kInt, kDate, false},
    {eoSubtract, kMoney, kInt, true, 7, 21, 8, 0},
    {eoSubtract, kStr21, kStr11, false},
    {eoMultiply, kBcd2, kInt, true, 8, 0, 34, 2},
    {eoMultiply, kInt, kLarge, true, 18, 0, 8, 0},
    {eoMultiply, kInt, kMoney, true, 7, 21, 8, 0},
    {eoMultiply, kDate, kInt, false},
    {eoDivide, kInt, kInt, true, 7, 0, 8, 0},
    {eoDivide, kLarge, kSmall, true, 7, 0, 8, 0},
    {eoDivide, kInt, kBcd2, true, 8, 0, 34, 2},
    {eoDivide, kBcd2, kFloat, true, 7, 0, 8, 0},
    {eoDivide, kMoney, kInt, true, 7, 21, 8, 0},
    {eoDivide, kTime, kInt, false},
};

TEST(ExpressionTypeRules, BinaryOperatorTable) {
  for (const BinaryCase& c : kBinaryCases) {
    // The table has no row names, so a failure is identified by its operator and operand types.
    SCOPED_TRACE(::testing::Message() << "op " << int(c.op) << " left " << int(c.left.type) << "/"
                                      << int(c.left.subType) << " right " << int(c.right.type) << "/"
                                      << int(c.right.subType));
    // The right operand's subtype comes before its type here, unlike the left operand's. All of
    // them are uint8_t, so swapped arguments would compile unnoticed.
    bool valid = IsValidBinaryOperands(c.op, c.left.type, c.left.subType, c.right.subType, c.right.type);
    // A wrong verdict ends the whole test, so the rows after it are not tried.
    ASSERT_EQ(valid, c.valid);
    if (!valid) continue;
    // These nodes live on the stack and are linked by hand, so they must not be passed to
    // FreeExpression, which is for pool nodes.
    TExpToken left, right, node;
    for (auto [n, o] : {std::pair{&left, c.left}, std::pair{&right, c.right}}) {
      n->DataType = o.type;
      n->SubType = o.subType;
      n->SetDataSize(o.size);
      n->Scale = o.scale;
    }
    node.Kind = ekBinary;
    node.Operator = c.op;
    node.Child = &left;
    node.Right = &right;
    SetBinaryResultType(node);
    EXPECT_EQ(node.DataType, c.type);
    EXPECT_EQ(node.SubType, c.subType);
    EXPECT_EQ(node.DataSize, c.size);
    EXPECT_EQ(node.Scale, c.scale);
  }
}

// Covers the operators with one operand, where the sign matters: a word takes + but not -, while a
// date may be negated. The result keeps the operand's type, and for money its subtype.
TEST(ExpressionTypeRules, UnaryOperandsAndCasts) {
  EXPECT_FALSE(IsValidUnaryOperand(eoNegate, edtWord));
  EXPECT_TRUE(IsValidUnaryOperand(eoPositive, edtWord));
  EXPECT_TRUE(IsValidUnaryOperand(eoNegate, edtDate));
  EXPECT_FALSE(IsValidUnaryOperand(eoNegate, edtBoolean));
  EXPECT_FALSE(IsValidUnaryOperand(eoNot, edtInteger));
  EXPECT_EQ(UnaryResultType(eoNot, edtBoolean), edtBoolean);
  EXPECT_EQ(UnaryResultSubType(eoNegate, edsMoney), edsMoney);

  // The target type comes first. The rules are not uniform across similar types: a boolean (4)
  // casts to a small integer (5) but not to an integer (6), and a time (10) can be taken from a
  // timestamp (11) but not from a date (2).
  struct { uint8_t target, source; bool valid; } casts[] = {
      {2, 10, false}, {10, 2, false}, {11, 2, true}, {4, 7, false}, {5, 7, true}, {5, 4, true},
      {6, 4, false},  {6, 2, false},  {1, 3, true},  {3, 18, true}, {13, 1, false}, {10, 11, true},
  };
  for (const auto& c : casts) {
    EXPECT_EQ(IsValidCast(c.target, c.source), c.valid) << int(c.target) << " " << int(c.source);
  }
}

// ---- The checker on parsed texts -------------------------------------------------

class CheckExpressionTest : public test::ExprFixture {
 protected:
  // The typed tree "(op ...)" followed by ":type/size", or "error: " and the message.
  std::string Check(const std::string& text, bool booleanTests = true, TExpressionLinks* links = nullptr) {
    // Declared before the parser, which keeps a pointer to it for its whole life.
    FakeOwner owner = FakeOwner::Sql();
    TExpressionParser parser(&owner);
    // Lives outside the try block so that the handler can free it. When parsing itself fails it is
    // still null, as the parser frees its own partial tree.
    TExpToken* tree = nullptr;
    try {
      parser.SetText(text);
      // SetText only stands before the first token, while ParseExpression starts at the current
      // one.
      parser.NextToken();
      // Everything is permitted except "?" parameters, so a text holding one fails in the parser
      // and not in the checker.
      tree = parser.ParseExpression(epAggregates | epAllColumns | epExtendedPredicates | epSubSelects);
      // The pointer goes in by value, yet a bare boolean comes back as a comparison: the checker
      // rewrites the root node in place, and `tree` stays the root.
      CheckExpression(11949, "DB", "", true, booleanTests, test::FakeResolver(), links, nullptr, tree,
                      "WHERE clause");
      std::string described = Describe(tree) + ":" + std::to_string(tree->DataType) + "/" +
                              std::to_string(tree->DataSize);
      if (keep_) {
        // The tree now belongs to the fixture. The next successful call overwrites the pointer, so
        // a test that calls Check again must free the kept tree first.
        kept_ = tree;
      } else {
        FreeExpression(tree);
      }
      return described;
    } catch (const EKORVELEngineError& e) {
      FreeExpression(tree);
      // Checked on every failure, so each text with an expected error also proves that the code
      // and database name passed above reach the exception.
      EXPECT_EQ(e.ErrorCode, 11949);
      EXPECT_EQ(e.ErrorDatabase, "DB");
      return "error: " + e.ErrorMessage;
    }
  }
  // Frees the tree a test left behind before the base fixture winds up; tests that never set keep_
  // arrive here with a null pointer.
  void TearDown() override {
    FreeExpression(kept_);
    test::ExprFixture::TearDown();
  }
  // Set by a test just before the call whose tree it wants to inspect; it then stays on for later
  // calls.
  bool keep_ = false;
  TExpToken* kept_ = nullptr;
};

// In an outcome, [x] is a column, 'x' a text constant and c6:1 another constant with its type
// number. Thus "(3 [b] c4:True):4/2" is operator 3, equality, over column b and the boolean True,
// with a boolean result of size 2.
struct CheckCase {
  const char* text;
  const char* outcome;
};

// Outcomes are compared as whole strings, so a change to an operator code, to a message's wording
// or to the Describe notation shows up here.
TEST_F(CheckExpressionTest, TypesAndMessages) {
  // Some rows pin behavior that is easy to break. A quoted word that names a column becomes that
  // column, except when compared with one, where it stays a text. IF takes its type from the THEN
  // part, so NULL is accepted after ELSE but refused after THEN. CHAR(250) gives size 251. The
  // condition of IF stays a bare [b], while a boolean at the top or under AND is wrapped in a
  // comparison with True.
  const CheckCase cases[] = {
      // Columns, string constants naming columns, reverting them when compared with a column.
      {"name = 'abc'", "(3 [name] 'abc'):4/2"},
      {"'name' = 'abc'", "(3 [name] 'abc'):4/2"},
      {"'name' = 'nothing'", "(3 [name] 'nothing'):4/2"},
      // Turned back into a text, it keeps its text even after it was sized as a memo.
      {"name = 'memo'", "(3 [name] 'memo'):4/2"},
      {"[nope] = 1", "error: Invalid column name 'nope' or table correlation name '' specified in WHERE clause"},
      {"i + 'a'", "error: Type mismatch between column 'i' and constant 'a' in WHERE clause"},
      {"-w", "error: Type mismatch between '-' operator and 'w' in WHERE clause"},
      {"+w", "(16 [w]):12/2"},
      {"d = 'tomorrow'",
       "error: Date, time, or timestamp expression expected, instead found 'tomorrow' in WHERE clause"},
      // Boolean tests: a bare boolean under NOT, AND, OR or at the top becomes b = True.
      {"b", "(3 [b] c4:True):4/2"},
      {"NOT b", "(9 (3 [b] c4:True)):4/2"},
      {"b AND i > 1", "(10 (3 [b] c4:True) (5 [i] c6:1)):4/2"},
      {"b = True", "(3 [b] c4:True):4/2"},
      {"IF(b THEN 1 ELSE 2)", "(64 [b] c6:1 c6:2):6/4"},
      // Aggregates.
      {"SUM(name)",
       "error: SUM aggregate function must contain a numeric, date, time, or timestamp expression in WHERE clause"},
      {"COUNT(name)", "(25 [name]):6/4"},
      {"MAX(bcd)", "(27 [bcd]):8/34"},
      // Text functions.
      {"UPPER(i)", "error: Type mismatch between UPPER function and function argument in WHERE clause"},
      {"LOWER(memo)", "(37 [memo]):3/0"},
      {"SUBSTRING(name FROM 'x')",
       "error: FROM argument of SUBSTRING function must be an integer value in WHERE clause"},
      {"SUBSTRING(name FROM 1 FOR f)",
       "error: FOR argument of SUBSTRING function must be an integer value in WHERE clause"},
      {"SUBSTRING(i FROM 1)",
       "error: Expression argument of SUBSTRING function must be a string or memo in WHERE clause"},
      {"REPLACE('a' WITH 'b' IN i)",
       "error: IN argument of REPLACE function must be a string or memo in WHERE clause"},
      {"REPLACE(1 WITH 'b' IN name)",
       "error: Type mismatch between REPLACE function and search string argument in WHERE clause"},
      {"POS('a' IN i)", "error: Type mismatch between POS function and IN argument in WHERE clause"},
      {"OCCURS(1 IN name)",
       "error: Type mismatch between OCCURS function and search string argument in WHERE clause"},
      {"LENGTH(d)", "error: Type mismatch between LENGTH function and function argument in WHERE clause"},
      {"TRIM(LEADING 'ab' FROM name)",
       "error: Trim character argument of TRIM function must be a single character constant in WHERE clause"},
      {"TRIM(BOTH 'a' FROM i)", "error: FROM argument of TRIM function must be a string or memo in WHERE clause"},
      {"TRIM(BOTH 'a' FROM name)", "(52 'a' [name]):1/21"},
      // CAST targets.
      {"CAST('12' AS DECIMAL(10, 5))",
       "error: Scale argument must be an integer less than or equal to 4 but greater than or equal to 0 for "
       "the BCD data type WHERE clause"},
      {"CAST('12' AS DECIMAL(10, 2))", "(54 '12' c6:10 c6:2):8/34"},
      {"CAST(i AS CHAR(0))",
       "error: Length argument must be an integer greater than 0 and less than or equal to 250 in WHERE clause"},
      {"CAST(i AS CHAR(251))",
       "error: Length argument must be an integer greater than 0 and less than or equal to 250 in WHERE clause"},
      {"CAST(i AS CHAR(250))", "(54 [i] c6:250):1/251"},
      {"CAST(d AS TIME)", "error: Type mismatch between column 'd' and AS argument in WHERE clause"},
      {"CAST(NULL AS TIME)", "(54 NULL):10/4"},
      {"CAST(name AS BLOB(1, 4))",
       "error: BLOB type argument must be an integer with a value of 1,2,3,5, or 7 in WHERE clause"},
      {"CAST(i AS BOOLEAN)", "(3 (54 [i]) c4:True):4/2"},
      // EXTRACT, ABS, ROUND.
      {"EXTRACT(YEAR FROM name)",
       "error: FROM argument of EXTRACT function must be a date, time, or timestamp in WHERE clause"},
      {"EXTRACT(HOUR FROM t)", "(61 [t]):6/4"},
      {"ABS(name)",
       "error: Expression argument of ABS function must be an integer, floating-point, or BCD type in WHERE clause"},
      {"ABS(w)", "(67 [w]):12/2"},
      {"ROUND(i)", "error: Expression argument of ROUND function must be a floating-point or BCD type in WHERE clause"},
      {"ROUND(f TO 33)",
       "error: Decimal places argument of ROUND function must be an integer constant between 0 and 32 in WHERE "
       "clause"},
      {"ROUND(f TO i)",
       "error: Decimal places argument of ROUND function must be an integer constant in WHERE clause"},
      // IF, IFNULL, COALESCE.
      {"IF(i > 1 THEN 'a' ELSE NULL)", "(64 (5 [i] c6:1) 'a' NULL):1/2"},
      {"IF(i > 1 THEN NULL ELSE 'a')", "error: Type mismatch between IF expression arguments in WHERE clause"},
      {"IF(i THEN 1 ELSE 2)",
       "error: First expression argument of IF function must be a boolean type in WHERE clause"},
      {"COALESCE(NULL, NULL)",
       "error: At least one of the COALESCE expression arguments in WHERE clause must be a non-NULL value"},
      {"COALESCE([n50], [n10], [n5])", "(65 [n50] [n10] [n5]):1/50"},
      {"COALESCE(b, False)", "(3 (65 [b] c4:False) c4:True):4/2"},
      // TEXTSEARCH, TEXTOCCURS.
      {"TEXTSEARCH('a' IN i)",
       "error: Type mismatch between TEXTSEARCH function and column function argument in WHERE clause"},
      {"TEXTSEARCH(name IN name)",
       "error: TEXTSEARCH search text function argument must be a string constant in WHERE clause"},
      {"TEXTOCCURS('a' IN 'x')",
       "error: TEXTOCCURS function column argument must be a valid column name in WHERE clause"},
      {"TEXTSEARCH('a' IN memo)", "(3 (69 'a' [memo]) c4:True):4/2"},
      // Predicates.
      {"i LIKE 'a%'", "error: Type mismatch between LIKE operator and expression 'i' in WHERE clause"},
      {"name NOT LIKE 1", "error: Type mismatch between NOT LIKE operator and expression '1' in WHERE clause"},
      {"i BETWEEN 1 AND 'x'", "error: Type mismatch between BETWEEN operator and expression 'x' in WHERE clause"},
      {"d IN ('2005-01-31', 'bad')",
       "error: Date, time, or timestamp expression expected, instead found 'bad' in WHERE clause"},
      {"i NOT IN (1, 2.5)", "(44 [i] c6:1 c7:2.5):4/2"},
  };
  // EXPECT rather than ASSERT lets the remaining texts run after a mismatch; the text itself
  // labels the failure.
  for (const CheckCase& c : cases) EXPECT_EQ(Check(c.text), c.outcome) << c.text;
}

TEST_F(CheckExpressionTest, DateTextsBecomeStoredValues) {
  keep_ = true;
  // ASSERT, because the lines below follow kept_, which is null if the check failed. The prefix c2
  // shows that the text constant has become a date.
  ASSERT_EQ(Check("d = '2005-01-31'"), "(3 [d] c2:2005-01-31):4/2");
  EXPECT_EQ(kept_->Right->DataType, edtDate);
  EXPECT_EQ(IntegerValue(*kept_->Right), 731977);  // python: date(2005, 1, 31).toordinal()
  // Must come before the next Check, which would overwrite the only pointer to this tree.
  FreeExpression(kept_);
  ASSERT_EQ(Check("t BETWEEN '08:00' AND '17:30:15.5'"), "(41 [t] c10:08:00 c10:17:30:15.5):4/2");
  // Arguments 1 and 2 are the bounds of BETWEEN. Times are held as milliseconds since midnight, so
  // 08:00 is 28800000.
  EXPECT_EQ(IntegerValue(*kept_->GetArgument(1)), 8 * 3600000);
  // The .5 counts as 5 milliseconds, not half a second, hence 15005 and not 15500; the sum is
  // 63015005.
  EXPECT_EQ(IntegerValue(*kept_->GetArgument(2)), 17 * 3600000 + 30 * 60000 + 15005);
}

// A column callback may give a date column the size 0 (no declared size); the text
// compared with it still becomes the stored date.
TEST_F(CheckExpressionTest, DateTextsKeepTheirValueAgainstColumnsOfSizeZero) {
  FakeOwner owner = FakeOwner::Filter();
  TExpressionParser parser(&owner);
  ExpressionHolder tree(parser.ParseFilter("d = '2005-01-31'"));
  // Lets the fake resolver fill in the node first and then clears only the size, so an unknown
  // name is still reported as such.
  ColumnResolver unsized = [](TExpToken& node) {
    if (!test::FakeResolver()(node)) return false;
    node.SetDataSize(0);
    return true;
  };
  // The filter form of the call: code 10051 and a table name, with an empty database name and no
  // statement links.
  CheckExpression(10051, "", "TB", true, true, unsized, nullptr, nullptr, tree.get(), "filter expression");
  EXPECT_EQ(tree->Right->DataType, edtDate);
  EXPECT_EQ(IntegerValue(*tree->Right), 731977);
}

// With the flag off a bare boolean keeps its own form, at the top and under NOT, where
// TypesAndMessages expects a comparison with True for the same texts.
TEST_F(CheckExpressionTest, BooleanTestsOnlyWhenAsked) {
  EXPECT_EQ(Check("b", false), "[b]:4/2");
  EXPECT_EQ(Check("NOT b", false), "(9 [b]):4/2");
  // IF, IFNULL and COALESCE results are tested whatever the flag.
  EXPECT_EQ(Check("NOT IFNULL(i THEN b ELSE b)", false), "(9 (3 (66 [i] [b] [b]) c4:True)):4/2");
}

TEST_F(CheckExpressionTest, ExtractReadsStringsInRelease324) {
  const char* text = "EXTRACT(YEAR FROM '2005-01-31 10:00')";
  // The release is a setting outside the parser, so it must be in place before Check, which parses
  // the same text anew for each release.
  SetEngineRelease(EngineRelease::R312);
  EXPECT_EQ(Check(text), "error: FROM argument of EXTRACT function must be a date, time, or timestamp in WHERE clause");
  SetEngineRelease(EngineRelease::R324);
  keep_ = true;
  // The text constant is now of type 11, a timestamp, and its size must follow: 8 bytes instead of
  // the length of the text.
  EXPECT_EQ(Check(text), "(55 c11:2005-01-31 10:00):6/4");
  EXPECT_EQ(kept_->GetArgument(0)->DataSize, 8);
}

// Sub-selects and auto-increment sources come from the statement.
class FakeStatementLinks : public TExpressionLinks {
 public:
  // Tests change `columns` between calls to make the sub-select too wide for IN.
  int32_t SubSelectColumnCount(TDataQuery*) override { return columns; }
  // Every sub-select column is an integer, which fits `i IN` and clashes with `name IN`.
  bool ResolveSubSelectColumn(TDataQuery*, TExpToken& node) override {
    node.DataType = edtInteger;
    node.SetDataSize(4);
    return true;
  }
  // Records the table name and returns the address of the vector object, which stays the same as
  // the vector grows, so a test can recognize it in the node.
  void* AddAutoIncSource(std::string_view table) override {
    sources.emplace_back(table);
    return &sources;
  }
  int32_t columns = 1;
  std::vector<std::string> sources;
};

// Checks that the checker asks the links for what a tree alone cannot tell: the number and type of
// a sub-select's columns, and the source behind LASTAUTOINC.
TEST_F(CheckExpressionTest, SubSelectsAndAutoIncSourcesGoThroughTheStatement) {
  FakeStatementLinks links;
  EXPECT_EQ(Check("i IN (SELECT x FROM t)", true, &links), "(34 [i] SELECT):4/2");
  EXPECT_EQ(Check("name IN (SELECT x FROM t)", true, &links),
            "error: Type mismatch between IN operator and expression 'SELECT' in WHERE clause");
  links.columns = 2;
  EXPECT_EQ(Check("i NOT IN (SELECT x, y FROM t)", true, &links),
            "error: More than 1 column for sub-select  specified in WHERE clause");
  // Switched on only now, so that the tree of the successful call above is freed at once and not
  // left in kept_.
  keep_ = true;
  EXPECT_EQ(Check("LASTAUTOINC('people')", true, &links), "(71 'people'):6/4");
  // The node must hold exactly the pointer that AddAutoIncSource returned, and the name must have
  // been registered once.
  EXPECT_EQ(kept_->SourceTable, &links.sources);
  EXPECT_EQ(links.sources, std::vector<std::string>{"people"});
  FreeExpression(kept_);
  // `name` is a column and not a quoted text, so the call is refused.
  EXPECT_EQ(Check("IDENT_CURRENT(name)", true, &links),
            "error: IDENT_CURRENT table name function argument must be a string constant in WHERE clause");
}

TEST_F(CheckExpressionTest, FilterCallerGetsItsOwnCodeAndTable) {
  FakeOwner owner = FakeOwner::Filter();
  TExpressionParser parser(&owner);
  // Parsing succeeds, since the parser checks syntax only; the type clash appears in
  // CheckExpression. The holder stands outside the lambda and frees the tree after the exception.
  ExpressionHolder tree(parser.ParseFilter("i + 'a' > 1"));
  EKORVELEngineError e = test::CatchEngineError([&] {
    CheckExpression(10051, "", "TB", true, true, test::FakeResolver(), nullptr, nullptr, tree.get(),
                    "filter expression");
  });
  EXPECT_EQ(e.ErrorCode, 10051);
  EXPECT_EQ(e.ErrorTable, "TB");
  // The same clash as in TypesAndMessages, ending in the context passed by this caller.
  EXPECT_EQ(e.ErrorMessage, "Type mismatch between column 'i' and constant 'a' in filter expression");
}

// Wrapping a boolean in "= True" puts a new level into a finished tree, so every Parent link
// around it has to be right again, those of the function's arguments included.
TEST_F(CheckExpressionTest, MakeBooleanTestKeepsTheSubtreeLinked) {
  keep_ = true;
  Check("b OR TEXTSEARCH('x' IN name)");
  // The right side of OR was the TEXTSEARCH call; now the comparison stands there, with the call
  // as its Child and the constant True as its Right.
  const TExpToken* test = kept_->Right;
  ASSERT_EQ(test->Operator, eoEqual);
  EXPECT_EQ(test->Parent, kept_);
  EXPECT_EQ(test->Child->Parent, test);
  EXPECT_EQ(test->Child->GetArgument(1)->Parent, test->Child);
  EXPECT_EQ(test->Right->Parent, test);
  // True is stored as the integer 1.
  EXPECT_EQ(IntegerValue(*test->Right), 1);
}

TEST_F(CheckExpressionTest, TreePredicates) {
  keep_ = true;
  Check("NOT (i > 1 OR UPPER(name) = 'A')");
  // The tree is NOT over OR, with i > 1 on the left and UPPER(name) = 'A' on the right.
  const TExpToken* orNode = kept_->Child;
  EXPECT_TRUE(HasColumnReference(kept_));
  // The search runs from left to right, so i is found before name, although name stands in the
  // tree as well.
  EXPECT_EQ(FirstColumnReference(kept_)->ColumnName, "i");
  EXPECT_EQ(FirstColumnReference(orNode->Right)->ColumnName, "name");
  EXPECT_FALSE(ContainsAggregate(kept_));
  // Starting at the comparison, the way up passes only binary nodes until it meets NOT.
  EXPECT_TRUE(IsWithinNot(orNode->Right));
  EXPECT_FALSE(IsWithinNot(orNode->Right->Child));  // the first non-binary node is UPPER
  // Only the node itself counts: NOT above an OR is not an OR condition.
  EXPECT_FALSE(IsOrCondition(kept_));
  EXPECT_TRUE(IsOrCondition(orNode));
  FreeExpression(kept_);
  Check("SUM(i) + 1 > 2");
  // The aggregate sits two levels below the root, inside the addition on the left of the
  // comparison.
  EXPECT_TRUE(ContainsAggregate(kept_));
  EXPECT_FALSE(HasColumnReference(kept_->Right));
  EXPECT_FALSE(IsWithinNot(kept_));
}

// Preparation turns comparisons into partial compares; the predicates look into them
// as into the comparisons they were, and a prepared tree can be checked again.
TEST_F(CheckExpressionTest, PredicatesLookIntoPartialCompares) {
  FakeOwner owner = FakeOwner::Filter();
  TExpressionParser parser(&owner);
  // The trailing star makes name = 'a*' a partial match, and IF places that comparison inside a
  // function argument, where the searches have to reach it.
  ExpressionHolder tree(parser.ParseFilter("IF(name = 'a*' THEN 1 ELSE 2) = ABS(i)"));
  CheckExpression(10051, "", "TB", true, true, test::FakeResolver(), nullptr, nullptr, tree.get(),
                  "filter expression");
  // The prepared tree has a holder of its own, so it and the parsed tree are freed separately.
  ExpressionHolder prepared(
      PrepareExpression(tree.get(), BindConstantEvaluator(nullptr, test::FakeReader(), 0, 0), false, false));
  // The left side of the root comparison is the IF call, and its argument 0 is the condition.
  TExpToken* condition = prepared->Child->GetArgument(0);
  ASSERT_EQ(condition->Kind, ekPartialCompare);
  ASSERT_TRUE(HasColumnReference(prepared->Child));
  ASSERT_NE(FirstColumnReference(prepared->Child), nullptr);
  EXPECT_EQ(FirstColumnReference(prepared->Child)->ColumnName, "name");
  // The second check runs on the prepared tree, which now holds a node kind that the parser's tree
  // did not have.
  CheckExpression(10051, "", "TB", true, true, test::FakeResolver(), nullptr, nullptr, prepared.get(),
                  "filter expression");
  EXPECT_EQ(prepared->DataType, edtBoolean);

  // Borrows one pool node to stand in for MAX(...); it has no arguments, as the search only needs
  // its kind and operator.
  TExpToken* aggregate = AcquireExpToken();
  aggregate->Kind = ekFunction;
  aggregate->Operator = eoMax;
  TExpToken* column = condition->Child;
  condition->Child = aggregate;  // MAX(...) LIKE 'a%' after preparation
  EXPECT_TRUE(ContainsAggregate(condition));
  // The column goes back before the borrowed node is released; otherwise the holder would free the
  // aggregate a second time and the column would be lost. The EXPECT above does not leave the
  // test, so this step runs even when it fails.
  condition->Child = column;
  ReleaseExpToken(aggregate);
}

}  // namespace
}  // namespace korvel
