/*
 * Checks the trees and errors that TExpressionParser makes from expression text, with each test
 * run under both engine releases. A FakeOwner tells the parser whether it works for a filter or an
 * SQL statement, which decides error code, table and wording. A filter goes through ParseFilter in
 * one call; for SQL the order is SetText, NextToken, ParseExpression. Describe turns the finished
 * tree into a string for comparison, and the nodes go back through FreeExpression or an
 * ExpressionHolder. Failures arrive as EKORVELEngineError.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/expr/tests/ExprTestSupport.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

using test::CatchEngineError;
using test::Describe;
using test::FakeOwner;

constexpr uint32_t kAllSql = epAggregates | epAllColumns | epExtendedPredicates | epParameters | epSubSelects;

// The tree of `text` as a filter (whole text, flags 4) or as an SQL expression, or
// "error: " and the message; "%c" in expectations stands for the owner's context.
std::string Outcome(bool filter, const std::string& text, uint32_t sqlFlags = kAllSql) {
  FakeOwner owner = filter ? FakeOwner::Filter() : FakeOwner::Sql();
  TExpressionParser parser(&owner);
  try {
    TExpToken* tree = nullptr;
    // ParseFilter takes the text itself and insists on reading to its end. The SQL path must load
    // the text and fetch the first token beforehand, since ParseExpression starts at the current
    // token and leaves the first one it cannot use as current.
    if (filter) {
      tree = parser.ParseFilter(text);
    } else {
      parser.SetText(text);
      parser.NextToken();
      tree = parser.ParseExpression(sqlFlags);
    }
    std::string described = Describe(tree);
    FreeExpression(tree);
    return described;
  } catch (const EKORVELEngineError& e) {
    // Filter errors carry code 10051 and the owner's table TB; SQL errors carry 11949 and no
    // table. Checking this here covers each failing text that passes through this helper.
    EXPECT_EQ(e.ErrorCode, filter ? 10051 : 11949);
    EXPECT_EQ(e.ErrorTable, filter ? "TB" : "");
    return "error: " + e.ErrorMessage;
  }
}

// Replaces only the first "%c", which is enough because an expected text holds at most one. Texts
// without it, such as a tree, come back unchanged; the "%" in 'a_%' is followed by a quote and so
// is not matched.
std::string WithContext(std::string expected, bool filter) {
  size_t at = expected.find("%c");
  if (at != std::string::npos) expected.replace(at, 2, filter ? "filter expression" : "SQL statement");
  return expected;
}

class ExpressionParserTest : public test::ExprFixture,
                             public ::testing::WithParamInterface<EngineRelease> {
 protected:
  // The release is set after the base SetUp, so the test parameter is what holds when the test
  // body starts.
  void SetUp() override {
    test::ExprFixture::SetUp();
    SetEngineRelease(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Releases, ExpressionParserTest,
                         ::testing::Values(EngineRelease::R312, EngineRelease::R324),
                         [](const auto& info) { return info.param == EngineRelease::R312 ? "R312" : "R324"; });

// One text with its expected result in both contexts. A tree is written in parentheses as operator
// number and operands, a column in brackets, a constant as "c" with its data type and text, and a
// string in quotes. So "X = 1" gives (3 [X] c6:1): operator 3, column X, constant 1 of type 6.
struct EdgeCase {
  std::string text;
  std::string filter;  // as a filter
  std::string sql;     // as an SQL expression with every permission
};

// Precedence shows in the nesting: A + B * C - D / E becomes (18 (17 [A] (19 [B] [C])) (20 [D]
// [E])), so products group first and sums from the left. In A BETWEEN 1 AND 2 AND B the first AND
// belongs to BETWEEN, and only the second makes the operator 10 node. A minus takes no second
// sign, so "- -5" is refused. In NOT NOT A the second NOT is read as a column name, which leaves A
// over: an error for a filter, but (9 [NOT]) for SQL.
TEST_P(ExpressionParserTest, EdgeCasesAsFilterAndAsSql) {
  const std::string name = platform::Gbk("编号");
  const std::string unit = platform::Gbk("归口");
  // Integer constants widen by value: 2147483647 has type 6, 2147483648 has 18, and a 20-digit
  // number gets 7. The lexer takes 1.2.3 and 1e as one number token each, and the parser then
  // refuses them. An empty string becomes NULL, and IS NULL becomes operator 3 with NULL on the
  // right. A table name given as a path loses its directory and extension, so [c:\data\TB.DAT] is
  // TB. Brackets turn a function word into a column, which is why [POS] = 1 parses and POS = 1
  // does not.
  const EdgeCase cases[] = {
      {"/* a */ X = 1", "(3 [X] c6:1)", "(3 [X] c6:1)"},
      {"'O''Brien'", "'O'Brien'", "'O'Brien'"},
      {"''", "NULL", "NULL"},
      {"#65", "'A'", "'A'"},
      {"#256", "error: Character constants (#) must be within the range of 0 to 255 in %c",
       "error: Character constants (#) must be within the range of 0 to 255 in %c"},
      {"#", "error: Character constants (#) must be within the range of 0 to 255 in %c",
       "error: Character constants (#) must be within the range of 0 to 255 in %c"},
      {"2147483647", "c6:2147483647", "c6:2147483647"},
      {"2147483648", "c18:2147483648", "c18:2147483648"},
      {"12345678901234567890", "c7:12345678901234567890", "c7:12345678901234567890"},
      {"1.2.3", "error: Constant '1.2.3' is not a valid number  in %c",
       "error: Constant '1.2.3' is not a valid number  in %c"},
      {"1e", "error: Constant '1e' is not a valid number  in %c", "error: Constant '1e' is not a valid number  in %c"},
      {".5 < 1.5E+3", "(6 c7:.5 c7:1.5E+3)", "(6 c7:.5 c7:1.5E+3)"},
      {"A < > 1", "(4 [A] c6:1)", "(4 [A] c6:1)"},
      {"A <> 1", "(4 [A] c6:1)", "(4 [A] c6:1)"},
      {"A <= 1 OR A >= 2 OR A > 3 OR A < 4", "(11 (11 (11 (8 [A] c6:1) (7 [A] c6:2)) (5 [A] c6:3)) (6 [A] c6:4))",
       "(11 (11 (11 (8 [A] c6:1) (7 [A] c6:2)) (5 [A] c6:3)) (6 [A] c6:4))"},
      // Something left after a complete filter is an error; an SQL caller reads on.
      {"A = 1 = 2", "error: Unknown or unexpected symbol '=' found in %c", "(3 [A] c6:1)"},
      {"A = 1 B", "error: Unknown or unexpected symbol 'B' found in %c", "(3 [A] c6:1)"},
      {name + "=1 " + unit + "=0", "error: Unknown or unexpected symbol '" + unit + "' found in %c",
       "(3 [" + name + "] c6:1)"},
      {"(" + unit + "=0) and (" + name + "='x')", "(10 (3 [" + unit + "] c6:0) (3 [" + name + "] 'x'))",
       "(10 (3 [" + unit + "] c6:0) (3 [" + name + "] 'x'))"},
      {"-5", "(15 c6:5)", "(15 c6:5)"},
      {"- -5", "error: Unknown or unexpected symbol '-' found in %c",
       "error: Unknown or unexpected symbol '-' found in %c"},
      {"A IS NOT NULL", "(4 [A] NULL)", "(4 [A] NULL)"},
      {"A is null", "(3 [A] NULL)", "(3 [A] NULL)"},
      {"A IS 5", "error: Unknown or unexpected symbol '5' found in %c",
       "error: Unknown or unexpected symbol '5' found in %c"},
      {"A IS NOT 5", "error: Unknown or unexpected symbol '5' found in %c",
       "error: Unknown or unexpected symbol '5' found in %c"},
      {"POS = 1", "error: Left parentheses expected after POS keyword, instead found '=' in %c",
       "error: Left parentheses expected after POS keyword, instead found '=' in %c"},
      {"[POS] = 1", "(3 [POS] c6:1)", "(3 [POS] c6:1)"},
      {"[c:\\data\\TB.DAT]." + name, "[TB." + name + "]", "[TB." + name + "]"},
      {"'x:\\a.dat'.[b c]", "[a.b c]", "[a.b c]"},
      {"T.*", "error: * (all columns) symbol is not allowed in %c", "[T.*]"},
      {"T.", "error: Symbol or string expression expected after table correlation name separator '.', instead found '' in %c",
       "error: Symbol or string expression expected after table correlation name separator '.', instead found '' in %c"},
      {"COUNT(X)", "error: Aggregate functions are not allowed in %c", "(25 [X])"},
      {"COUNT(*)", "error: Aggregate functions are not allowed in %c", "(25 [*])"},
      {"X IN (SELECT a FROM t)", "error: Sub-select queries are not allowed in %c", "(34 [X] SELECT)"},
      {"X NOT IN (SELECT a FROM t)", "error: Sub-select queries are not allowed in %c", "(45 [X] SELECT)"},
      {"A = ?", "error: Parameters are not allowed in %c", "(3 [A] ?)"},
      {"*", "error: * (all columns) symbol is not allowed in %c", "[*]"},
      {"NOT A = 1", "(9 (3 [A] c6:1))", "(9 (3 [A] c6:1))"},
      {"NOT NOT A", "error: Unknown or unexpected symbol 'A' found in %c", "(9 [NOT])"},
      {"A NOT 5", "error: Unknown or unexpected symbol '5' in %c", "error: Unknown or unexpected symbol '5' in %c"},
      {"A LIKE 'a_%'", "(32 [A] 'a_%')", "(32 [A] 'a_%')"},
      {"A NOT LIKE 'x' || B", "(43 [A] (17 'x' [B]))", "(43 [A] (17 'x' [B]))"},
      {"A BETWEEN 1 AND 2 AND B", "(10 (41 [A] c6:1 c6:2) [B])", "(10 (41 [A] c6:1 c6:2) [B])"},
      {"A NOT BETWEEN 1 AND 2", "(42 [A] c6:1 c6:2)", "(42 [A] c6:1 c6:2)"},
      {"A IN (1, 'b', C + 1)", "(33 [A] c6:1 'b' (17 [C] c6:1))", "(33 [A] c6:1 'b' (17 [C] c6:1))"},
      {"A NOT IN (1)", "(44 [A] c6:1)", "(44 [A] c6:1)"},
      {"A + B * C - D / E", "(18 (17 [A] (19 [B] [C])) (20 [D] [E]))", "(18 (17 [A] (19 [B] [C])) (20 [D] [E]))"},
      {"A OR B AND C", "(11 [A] (10 [B] [C]))", "(11 [A] (10 [B] [C]))"},
      {"(A OR B) AND C", "(10 (11 [A] [B]) [C])", "(10 (11 [A] [B]) [C])"},
      {"\"x\" || 'y'", "(17 'x' 'y')", "(17 'x' 'y')"},
      {"TRUE = FALSE", "(3 c4:TRUE c4:FALSE)", "(3 c4:TRUE c4:FALSE)"},
      {"", "error: Unknown or unexpected symbol '' found in %c", "error: Unknown or unexpected symbol '' found in %c"},
      {"FOO(1)", "error: Unknown or unexpected function 'FOO' found in %c",
       "error: Unknown or unexpected function 'FOO' found in %c"},
      {"(A", "error: Right parentheses expected, instead found '' in %c",
       "error: Right parentheses expected, instead found '' in %c"},
      {"A | B", "error: Second concatenation symbol '|' expected after first concatentation symbol, instead found 'B' in %c",
       "error: Second concatenation symbol '|' expected after first concatentation symbol, instead found 'B' in %c"},
      {"A BETWEEN 1 OR 2", "error: Expected AND operator in BETWEEN operator, instead found 'OR' in %c",
       "error: Expected AND operator in BETWEEN operator, instead found 'OR' in %c"},
      {"A NOT BETWEEN 1 2", "error: Expected AND operator in NOT BETWEEN operator, instead found '2' in %c",
       "error: Expected AND operator in NOT BETWEEN operator, instead found '2' in %c"},
      {"A IN 1", "error: Expected left parentheses for IN operator, instead found '1' in %c",
       "error: Expected left parentheses for IN operator, instead found '1' in %c"},
      {"A NOT IN 1", "error: Expected left parentheses for NOT IN operator, instead found '1' in %c",
       "error: Expected left parentheses for NOT IN operator, instead found '1' in %c"},
      {"A IN (1 2)", "error: Expected right parentheses after IN operator, instead found '2' in %c",
       "error: Expected right parentheses after IN operator, instead found '2' in %c"},
      {"A NOT IN (1", "error: Expected right parentheses after NOT IN operator, instead found '' in %c",
       "error: Expected right parentheses after NOT IN operator, instead found '' in %c"},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Outcome(true, c.text), WithContext(c.filter, true));
    EXPECT_EQ(Outcome(false, c.text), WithContext(c.sql, false));
  }
}

// Each construct is tried twice: with all flags but one, where it must be refused with the exact
// message, and with just the flags it needs, where it must parse. The first shows that no other
// flag opens it, the second that no further flag is required.
TEST_P(ExpressionParserTest, EachPermissionFlagOpensItsConstruct) {
  struct Case {
    const char* text;
    uint32_t needed;    // the flags with which it parses
    // A sub-select needs two flags, since IN is itself an extended predicate. Only epSubSelects is
    // withheld there, so that the refusal comes from the sub-select and not from IN.
    uint32_t withheld;  // the flag whose absence refuses it
    const char* refused;
  } cases[] = {
      {"SUM(A)", epAggregates, epAggregates, "Aggregate functions are not allowed in SQL statement"},
      {"*", epAllColumns, epAllColumns, "* (all columns) symbol is not allowed in SQL statement"},
      {"A LIKE 'x'", epExtendedPredicates, epExtendedPredicates,
       "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in SQL statement"},
      {"A NOT IN (1)", epExtendedPredicates, epExtendedPredicates,
       "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in SQL statement"},
      {"A IS NULL", epExtendedPredicates, epExtendedPredicates,
       "Extended predicate operators (LIKE, BETWEEN, IN, IS NULL) are not allowed in SQL statement"},
      {"?", epParameters, epParameters, "Parameters are not allowed in SQL statement"},
      {"A IN (SELECT B FROM T)", epSubSelects | epExtendedPredicates, epSubSelects,
       "Sub-select queries are not allowed in SQL statement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Outcome(false, c.text, kAllSql & ~c.withheld), std::string("error: ") + c.refused);
    // With position 0, rfind looks only at the start of the string, so npos means that the outcome
    // is a tree and not an error.
    EXPECT_EQ(Outcome(false, c.text, c.needed).rfind("error", 0), std::string::npos);
  }
}

// The type and subtype are those of the root node right after parsing. They are 0 where the parse
// sets no type: ROUND(1.5) has 7 from its constant, but ROUND(A TO 2) has 0, as does IF(A OR B, 1,
// 2) although both of its results are integers.
struct FunctionCase {
  const char* text;
  const char* shape;
  uint8_t type;
  uint8_t subType;
};

TEST_P(ExpressionParserTest, EveryFunctionGivesItsNodeShape) {
  // Words that select a variant change the operator number and leave no argument behind: TRIM with
  // LEADING, TRAILING or BOTH gives 50, 51 or 52, and the EXTRACT parts give 55 to 63. CAST keeps
  // operator 54 instead: the target goes into DataType and SubType, and sizes follow the operand,
  // so NUMERIC(10, 2) gives (54 [A] c6:10 c6:2). Sizes can change the subtype too: BLOB has 23,
  // BLOB(10, 1) has 0. IF and IFNULL give the same shape with commas as with THEN and ELSE.
  const FunctionCase cases[] = {
      {"LOWER(A)", "(37 [A])", 1, 0},
      {"upper(A || 'x')", "(36 (17 [A] 'x'))", 1, 0},
      {"LENGTH(A)", "(53 [A])", 6, 0},
      {"SUBSTRING(A FROM 2)", "(46 [A] c6:2)", 1, 0},
      {"SUBSTRING(A FROM 2 FOR 3)", "(46 [A] c6:2 c6:3)", 1, 0},
      {"REPLACE('a' WITH 'b' IN C)", "(47 'a' 'b' [C])", 1, 0},
      {"POS('a' IN C)", "(48 'a' [C])", 6, 0},
      {"OCCURS('a' IN C)", "(49 'a' [C])", 6, 0},
      {"CAST(A AS INTEGER)", "(54 [A])", 6, 0},
      {"CAST(A AS INT)", "(54 [A])", 6, 0},
      {"CAST(A AS SMALLINT)", "(54 [A])", 5, 0},
      {"CAST(A AS WORD)", "(54 [A])", 12, 0},
      {"CAST(A AS LARGEINT)", "(54 [A])", 18, 0},
      {"CAST(A AS AUTOINC)", "(54 [A])", 6, 29},
      {"CAST(A AS DECIMAL(10))", "(54 [A] c6:10)", 8, 0},
      {"CAST(A AS NUMERIC(10, 2))", "(54 [A] c6:10 c6:2)", 8, 0},
      {"CAST(A AS FLOAT)", "(54 [A])", 7, 0},
      {"CAST(A AS FLOAT(15, 2))", "(54 [A] c6:15 c6:2)", 7, 0},
      {"CAST(A AS MONEY)", "(54 [A])", 7, 21},
      {"CAST(A AS VARCHAR(20))", "(54 [A] c6:20)", 1, 0},
      {"CAST(A AS CHARACTER(20))", "(54 [A] c6:20)", 1, 0},
      {"CAST(A AS VARBYTES(8))", "(54 [A] c6:8)", 9, 0},
      {"CAST(A AS DATE)", "(54 [A])", 2, 0},
      {"CAST(A AS TIME)", "(54 [A])", 10, 0},
      {"CAST(A AS TIMESTAMP)", "(54 [A])", 11, 0},
      {"CAST(A AS BIT)", "(54 [A])", 4, 0},
      {"CAST(A AS BLOB)", "(54 [A])", 3, 23},
      {"CAST(A AS BLOB(10, 1))", "(54 [A] c6:10 c6:1)", 3, 0},
      {"CAST(A AS LONGVARBINARY)", "(54 [A])", 3, 23},
      {"CAST(A AS MEMO)", "(54 [A])", 3, 22},
      {"CAST(A AS GRAPHIC)", "(54 [A])", 3, 26},
      {"TRIM(LEADING ' ' FROM A)", "(50 ' ' [A])", 1, 0},
      {"TRIM(TRAILING 'x' FROM A)", "(51 'x' [A])", 1, 0},
      {"TRIM(BOTH #32 FROM A || B)", "(52 ' ' (17 [A] [B]))", 1, 0},
      {"EXTRACT(YEAR FROM D)", "(55 [D])", 6, 0},
      {"EXTRACT(MONTH FROM D)", "(56 [D])", 6, 0},
      {"EXTRACT(WEEK FROM D)", "(57 [D])", 6, 0},
      {"EXTRACT(DAY FROM D)", "(58 [D])", 6, 0},
      {"EXTRACT(DAYOFWEEK FROM D)", "(59 [D])", 6, 0},
      {"EXTRACT(DAYOFYEAR FROM D)", "(60 [D])", 6, 0},
      {"EXTRACT(HOUR FROM D)", "(61 [D])", 6, 0},
      {"EXTRACT(MINUTE FROM D)", "(62 [D])", 6, 0},
      {"EXTRACT(SECOND FROM D)", "(63 [D])", 6, 0},
      {"ABS(-A)", "(67 (15 [A]))", 0, 0},
      {"ROUND(1.5)", "(68 c7:1.5)", 7, 0},
      {"ROUND(A TO 2)", "(68 [A] c6:2)", 0, 0},
      {"IF(A > 1 THEN 'x' ELSE 'y')", "(64 (5 [A] c6:1) 'x' 'y')", 0, 0},
      {"IF(A OR B, 1, 2)", "(64 (11 [A] [B]) c6:1 c6:2)", 0, 0},
      {"IFNULL(A THEN 0 ELSE A)", "(66 [A] c6:0 [A])", 0, 0},
      {"IFNULL(A, 0, A)", "(66 [A] c6:0 [A])", 0, 0},
      {"COALESCE(A)", "(65 [A])", 0, 0},
      {"COALESCE(A, B, 1)", "(65 [A] [B] c6:1)", 0, 0},
      {"TEXTSEARCH('x y' IN A)", "(69 'x y' [A])", 4, 0},
      {"TEXTOCCURS('x' IN A)", "(70 'x' [A])", 12, 0},
      {"LASTAUTOINC('T')", "(71 'T')", 6, 0},
      {"IDENT_CURRENT('T')", "(72 'T')", 6, 0},
      {"SUM(A)", "(23 [A])", 0, 0},
      {"RUNSUM(A)", "(24 [A])", 0, 0},
      {"count(*)", "(25 [*])", 0, 0},
      {"MIN(A)", "(26 [A])", 0, 0},
      {"MAX(A)", "(27 [A])", 0, 0},
      {"AVG(A + 1)", "(28 (17 [A] c6:1))", 0, 0},
      {"TRUE", "c4:TRUE", 4, 0},
      {"false", "c4:false", 4, 0},
      {"NULL", "NULL", 0, 0},
      {"CURRENT_DATE", "c2:CURRENT_DATE", 2, 0},
      {"CURRENT_TIME()", "c10:CURRENT_TIME", 10, 0},
      {"CURRENT_TIMESTAMP", "c11:CURRENT_TIMESTAMP", 11, 0},
  };
  for (const FunctionCase& c : cases) {
    SCOPED_TRACE(c.text);
    FakeOwner owner = FakeOwner::Sql();
    TExpressionParser parser(&owner);
    parser.SetText(c.text);
    parser.NextToken();
    TExpToken* tree = parser.ParseExpression(kAllSql);
    // ParseExpression stops without complaint at a token it cannot use, so the end of the text is
    // checked separately; the shape alone would not show that something was left unread.
    EXPECT_TRUE(parser.IsToken(0));
    EXPECT_EQ(Describe(tree), c.shape);
    EXPECT_EQ(tree->DataType, c.type);
    EXPECT_EQ(tree->SubType, c.subType);
    // TRUE, NULL and the CURRENT_ words have operator 0 and come out as constants, even when
    // written with empty parentheses.
    EXPECT_EQ(tree->Kind, tree->Operator != 0 ? ekFunction : ekConstant);
    FreeExpression(tree);
  }
}

// A constant keeps its value as bytes in Value, lowest byte first, and DataSize gives the stored
// length: 4 for 2147483647, 8 for 4294967296, 2 for a boolean, and for a string its characters
// plus a closing zero.
TEST_P(ExpressionParserTest, ConstantsHoldTheirStoredValues) {
  FakeOwner owner = FakeOwner::Sql();
  TExpressionParser parser(&owner);
  // One parser serves all the texts, as SetText starts over with the new one. Each tree stays with
  // its holder, so the earlier ones remain readable after the next parse.
  auto parse = [&](const char* text) {
    parser.SetText(text);
    parser.NextToken();
    return ExpressionHolder(parser.ParseExpression(kAllSql));
  };
  // The minus is a node of its own, and the constant below it stays positive: 2147483647 is
  // 7FFFFFFF, so Value starts with FF and its fourth byte is 7F.
  ExpressionHolder integer = parse("-2147483647");
  EXPECT_EQ(integer->Child->DataSize, 4);
  EXPECT_EQ(integer->DataType, edtInteger);  // the sign takes its operand's type
  EXPECT_EQ(integer->Child->Value[0], 0xFF);
  EXPECT_EQ(integer->Child->Value[3], 0x7F);
  // 4294967296 is 2 to the power of 32, one more than four bytes can hold, so its only set bit
  // lies in the fifth byte, Value[4].
  ExpressionHolder large = parse("4294967296");
  EXPECT_EQ(large->DataSize, 8);
  EXPECT_EQ(large->Value[4], 1);
  ExpressionHolder real = parse("0.5");
  double value;
  std::memcpy(&value, real->Value.data(), 8);
  EXPECT_EQ(value, 0.5);
  ExpressionHolder text = parse("'ab'");
  EXPECT_EQ(text->DataSize, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text->Value.data()), 3), std::string("ab\0", 3));
  ExpressionHolder boolean = parse("TRUE");
  EXPECT_EQ(boolean->DataSize, 2);
  EXPECT_EQ(boolean->Value[0] | (boolean->Value[1] << 8), 1);
  // Code 0 is a real one-character value: the size is 2, for the character and the closing zero,
  // and IsNull stays 0. An empty string, in contrast, parses to NULL.
  ExpressionHolder code = parse("#0");
  EXPECT_EQ(code->DataSize, 2);
  EXPECT_EQ(code->Text, "0");
  EXPECT_EQ(code->IsNull, 0);
  ExpressionHolder today = parse("CURRENT_DATE");
  // The value follows the current date, so only a lower bound can be checked: 693594 + 45000 =
  // 738594 days.
  int32_t day = today->Value[0] | (today->Value[1] << 8) | (today->Value[2] << 16) | (today->Value[3] << 24);
  EXPECT_GT(day, 693594 + 45000);  // after 2023, counted from 0001-01-01
  ExpressionHolder now = parse("CURRENT_TIMESTAMP()");
  EXPECT_EQ(now->DataSize, 8);
  ExpressionHolder moment = parse("CURRENT_TIME");
  // The time of day is counted in milliseconds, so it must stay below a full day, 24 * 60 * 60 *
  // 1000 = 86400000.
  int32_t ms = moment->Value[0] | (moment->Value[1] << 8) | (moment->Value[2] << 16) | (moment->Value[3] << 24);
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 86400000);
}

// Node text keeps the case in which the words were typed and puts one blank between the tokens of
// an operator. So "A<=1" gives "< =", because the lexer delivers "<" and "=" separately, and "A is
// Not null" gives "is Not null". Concatenation differs, as the end of the test shows: its two bars
// join to "||".
TEST_P(ExpressionParserTest, ComparisonAndPredicateNodesAreBooleanWithTheirWrittenText) {
  FakeOwner owner = FakeOwner::Sql();
  TExpressionParser parser(&owner);
  // In the last case concatenation binds more tightly than comparison, so the root is "=" and not
  // "||".
  struct Case {
    const char* text;
    const char* nodeText;
  } cases[] = {{"A < > 1", "< >"}, {"A<=1", "< ="}, {"A not like 'x'", "not like"},
               {"A is Not null", "is Not null"}, {"A Or B", "Or"}, {"A || B = 1", "="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    parser.SetText(c.text);
    parser.NextToken();
    ExpressionHolder tree(parser.ParseExpression(kAllSql));
    EXPECT_EQ(tree->Text, c.nodeText);
    EXPECT_EQ(tree->DataType, edtBoolean);
  }
  parser.SetText("A IS NULL");
  parser.NextToken();
  ExpressionHolder isNull(parser.ParseExpression(kAllSql));
  // IS NULL is stored as a comparison, so the NULL can be examined as an ordinary right operand;
  // it has no data type of its own.
  EXPECT_EQ(isNull->Right->Text, "NULL");
  EXPECT_EQ(isNull->Right->DataType, 0);
  parser.SetText("A || B");
  parser.NextToken();
  ExpressionHolder concatenation(parser.ParseExpression(kAllSql));
  EXPECT_EQ(concatenation->Text, "||");
}

// Each text breaks at one point, and the message must name that place and the token found there,
// which is '' at the end of the text. Function and type names appear in capitals however they were
// typed, as with "char" and CHAR, whereas aggregates repeat the source spelling, as with Sum and
// Max. A parenthesis can be used up further in: in CAST(A AS VARCHAR(10) the only ")" closes
// VARCHAR, so the error is about CAST.
TEST_P(ExpressionParserTest, EveryMissingTokenMessageIsExact) {
  const std::pair<const char*, const char*> cases[] = {
      {"LOWER A", "Left parentheses expected after LOWER keyword, instead found 'A'"},
      {"LOWER(A", "Right parentheses expected after LOWER function argument, instead found ''"},
      {"UPPER 1", "Left parentheses expected after UPPER keyword, instead found '1'"},
      {"UPPER(A,", "Right parentheses expected after UPPER function argument, instead found ','"},
      {"LENGTH", "Left parentheses expected after LENGTH keyword, instead found ''"},
      {"LENGTH(A B", "Right parentheses expected after LENGTH function argument, instead found 'B'"},
      {"SUBSTRING A", "Left parentheses expected after SUBSTRING keyword, instead found 'A'"},
      {"SUBSTRING(A, 1)", "FROM keyword expected after first SUBSTRING function argument, instead found ','"},
      {"SUBSTRING(A FROM 1, 2)", "Right parentheses expected after SUBSTRING function arguments, instead found ','"},
      {"REPLACE A", "Left parentheses expected after REPLACE keyword, instead found 'A'"},
      {"REPLACE(A IN B)", "WITH keyword expected after first REPLACE function argument, instead found 'IN'"},
      {"REPLACE(A WITH B C)", "IN keyword expected after second REPLACE function argument, instead found 'C'"},
      {"REPLACE(A WITH B IN C", "Right parentheses expected after REPLACE function arguments, instead found ''"},
      {"POS A", "Left parentheses expected after POS keyword, instead found 'A'"},
      {"POS(A, B)", "IN keyword expected after first POS function argument, instead found ','"},
      {"POS(A IN B C)", "Right parentheses expected after POS function arguments, instead found 'C'"},
      {"OCCURS A", "Left parentheses expected after OCCURS keyword, instead found 'A'"},
      {"OCCURS(A, B)", "IN keyword expected after first OCCURS function argument, instead found ','"},
      {"OCCURS(A IN B C)", "Right parentheses expected after OCCURS function arguments, instead found 'C'"},
      {"CAST A", "Left parentheses expected after CAST keyword, instead found 'A'"},
      {"CAST(A INTEGER)", "AS keyword expected after first CAST function argument, instead found 'INTEGER'"},
      {"CAST(A AS INTEGER", "Right parentheses expected after CAST function arguments, instead found ''"},
      {"CAST(A AS NUMBER)", "SQL data type keyword expected, instead found 'NUMBER'"},
      {"CAST(A AS 'INTEGER')", "SQL data type keyword expected, instead found 'INTEGER'"},
      {"CAST(A AS char)", "Left parentheses expected after CHAR data type, instead found ')'"},
      {"CAST(A AS VARCHAR(10)", "Right parentheses expected after CAST function arguments, instead found ''"},
      {"CAST(A AS VARCHAR(10 2))", "Right parentheses expected after VARCHAR data type arguments, instead found '2'"},
      {"CAST(A AS BINARY 8)", "Left parentheses expected after BINARY data type, instead found '8'"},
      {"CAST(A AS decimal(10 2))", "Comma expected after first DECIMAL argument, instead found '2'"},
      {"CAST(A AS NUMERIC(10, 2 3))", "Right parentheses expected after NUMERIC data type arguments, instead found '3'"},
      {"CAST(A AS FLOAT(10 2))", "Comma expected after first FLOAT argument, instead found '2'"},
      {"CAST(A AS FLOAT(10, 2 3))", "Right parentheses expected after FLOAT data type arguments, instead found '3'"},
      {"CAST(A AS BLOB(10))", "Comma expected after first BLOB argument, instead found ')'"},
      {"CAST(A AS BLOB(10, 1 2))", "Right parentheses expected after BLOB data type arguments, instead found '2'"},
      {"TRIM A", "Left parentheses expected after TRIM keyword, instead found 'A'"},
      {"TRIM(' ' FROM A)", "LEADING, TRAILING, or BOTH keyword expected after TRIM keyword, instead found ' '"},
      {"TRIM(BOTH ' ' IN A)", "FROM keyword expected after second TRIM function argument, instead found 'IN'"},
      {"TRIM(BOTH ' ' FROM A B)", "Right parentheses expected after TRIM function arguments, instead found 'B'"},
      {"EXTRACT A", "Left parentheses expected after EXTRACT keyword, instead found 'A'"},
      {"EXTRACT(CENTURY FROM D)",
       "YEAR, MONTH, WEEK, DAY, DAYOFWEEK, DAYOFYEAR, HOUR, MINUTE, or SECOND keyword expected after EXTRACT keyword, instead found 'CENTURY'"},
      {"EXTRACT(YEAR D)", "FROM keyword expected after second EXTRACT function argument, instead found 'D'"},
      {"EXTRACT(YEAR FROM D", "Right parentheses expected after EXTRACT function arguments, instead found ''"},
      {"ABS A", "Left parentheses expected after ABS keyword, instead found 'A'"},
      {"ABS(A B)", "Right parentheses expected after ABS function argument, instead found 'B'"},
      {"ROUND A", "Left parentheses expected after ROUND keyword, instead found 'A'"},
      {"ROUND(A, 2)", "Right parentheses expected after ROUND function arguments, instead found ','"},
      {"IF A", "Left parentheses expected after IF keyword, instead found 'A'"},
      {"IF(A 1)", "THEN keyword or comma expected after first IF function argument, instead found '1'"},
      {"IF(A THEN 1 2)", "ELSE keyword or comma expected after second IF function argument, instead found '2'"},
      {"IF(A, 1, 2 3)", "Right parentheses expected after IF function arguments, instead found '3'"},
      {"IFNULL A", "Left parentheses expected after IFNULL keyword, instead found 'A'"},
      {"IFNULL(A 1)", "THEN keyword or comma expected after first IFNULL function argument, instead found '1'"},
      {"IFNULL(A, 1 2)", "ELSE keyword or comma expected after second IFNULL function argument, instead found '2'"},
      {"IFNULL(A, 1, 2 3)", "Right parentheses expected after IFNULL function arguments, instead found '3'"},
      {"COALESCE A", "Left parentheses expected after COALESCE keyword, instead found 'A'"},
      {"COALESCE(A B)", "Expected right parentheses after COALESCE expression arguments, instead found 'B'"},
      {"TEXTSEARCH A", "Left parentheses expected after TEXTSEARCH keyword, instead found 'A'"},
      {"TEXTSEARCH('x', A)", "IN keyword expected after first TEXTSEARCH function argument, instead found ','"},
      {"TEXTSEARCH('x' IN A B)", "Right parentheses expected after TEXTSEARCH function argument, instead found 'B'"},
      {"TEXTOCCURS A", "Left parentheses expected after TEXTOCCURS keyword, instead found 'A'"},
      {"TEXTOCCURS('x', A)", "IN keyword expected after first TEXTOCCURS function argument, instead found ','"},
      {"TEXTOCCURS('x' IN A B)", "Right parentheses expected after TEXTOCCURS function argument, instead found 'B'"},
      {"LASTAUTOINC A", "Left parentheses expected after LASTAUTOINC keyword, instead found 'A'"},
      {"LASTAUTOINC('T' B)", "Right parentheses expected after LASTAUTOINC function argument, instead found 'B'"},
      {"IDENT_CURRENT A", "Left parentheses expected after IDENT_CURRENT keyword, instead found 'A'"},
      {"IDENT_CURRENT('T' B)", "Right parentheses expected after IDENT_CURRENT function argument, instead found 'B'"},
      {"CURRENT_DATE(1)", "Right parentheses expected after first CURRENT_DATE function parentheses, instead found '1'"},
      {"CURRENT_TIME(", "Right parentheses expected after first CURRENT_TIME function parentheses, instead found ''"},
      {"CURRENT_TIMESTAMP(x)",
       "Right parentheses expected after first CURRENT_TIMESTAMP function parentheses, instead found 'x'"},
      {"Sum A", "Left parentheses expected after aggregate function 'Sum', instead found 'A'"},
      {"Max(A B)", "Right parentheses expected after aggregate Max function argument, instead found 'B'"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    // Outcome grants every permission by default, so these failures come from the grammar and not
    // from a withheld flag.
    EXPECT_EQ(Outcome(false, text), std::string("error: ") + message + " in SQL statement");
  }
}

TEST_P(ExpressionParserTest, DataTypeWordMayBeOptional) {
  FakeOwner owner = FakeOwner::Sql();
  TExpressionParser parser(&owner);
  TExpToken node;
  parser.SetText("PRIMARY KEY");
  parser.NextToken();
  // The last argument makes the type optional. PRIMARY is no type word, so the call returns
  // normally, leaves DataType at 0 and keeps PRIMARY as the current token for the caller to go on
  // with.
  parser.ParseDataType(&node, kAllSql, true);
  EXPECT_EQ(node.DataType, 0);
  EXPECT_TRUE(parser.IsKeyword("PRIMARY"));
  parser.SetText("Char(30) NOT NULL");
  parser.NextToken();
  parser.ParseDataType(&node, kAllSql, true);
  EXPECT_EQ(node.DataType, edtString);
  // The size is argument 1 and not 0, because the first place is the one that holds the operand in
  // a CAST; with no operand here it is null.
  ASSERT_EQ(node.ArgumentCount(), 2);
  EXPECT_EQ(node.GetArgument(0), nullptr);
  EXPECT_EQ(node.GetArgument(1)->Text, "30");
  EXPECT_TRUE(parser.IsKeyword("NOT"));
  TExpToken* size = node.GetArgument(1);
  FreeExpression(size);
}

TEST_P(ExpressionParserTest, ParametersReachTheOwnerInOrder) {
  FakeOwner owner = FakeOwner::Sql();
  TExpressionParser parser(&owner);
  parser.SetText("A = ? AND B IN (?, 1)");
  parser.NextToken();
  TExpToken* tree = parser.ParseExpression(kAllSql);
  // The owner is handed the very nodes that sit in the tree, so they must be looked at before
  // FreeExpression. The first "?" is the right side of "=", which is the left child of AND. The
  // second is argument 1 of IN, because argument 0 is the tested column B.
  ASSERT_EQ(owner.parameters.size(), 2u);
  EXPECT_EQ(owner.parameters[0], tree->Child->Right);
  EXPECT_EQ(owner.parameters[1], tree->Right->GetArgument(1));
  EXPECT_EQ(owner.parameters[0]->Text, "?");
  FreeExpression(tree);
}

// A sub-select is argument 1 of its IN node and has a SubQuery object of its own. The inner IN (1,
// 2) belongs to the first sub-select, so the outer tree shows just two SELECT nodes under AND.
// Whichever side takes the closing parenthesis, the parser must arrive at the outer AND and then
// at the end of the text in both releases.
TEST_P(ExpressionParserTest, SubSelectsAreMadeAndParsedByTheOwner) {
  bool r324 = GetParam() == EngineRelease::R324;
  FakeOwner owner = FakeOwner::Sql();
  TExpressionParser parser(&owner);
  parser.SetText("X IN (SELECT A FROM T WHERE B IN (1, 2)) AND Y NOT IN (SELECT C FROM U)");
  parser.NextToken();
  TExpToken* tree = parser.ParseExpression(kAllSql);
  EXPECT_TRUE(parser.IsToken(0));
  EXPECT_EQ(Describe(tree), "(10 (34 [X] SELECT) (45 [Y] SELECT))");
  TExpToken* first = tree->Child->GetArgument(1);
  TExpToken* second = tree->Right->GetArgument(1);
  EXPECT_EQ(first->Kind, ekSubSelect);
  EXPECT_EQ(first->Text, "SELECT");
  EXPECT_NE(first->SubQuery, nullptr);
  EXPECT_NE(first->SubQuery, second->SubQuery);
  // Release 3.12 lets the sub-select parse take the closing parenthesis.
  EXPECT_EQ(owner.subQueryInParentheses, std::vector<bool>(2, !r324));
  FreeExpression(tree);

  // Here the expression parser itself looks for the closing parenthesis after the sub-select, so a
  // text that ends too early gets its message, with IN and NOT IN named apart.
  if (r324) {
    EXPECT_EQ(Outcome(false, "X IN (SELECT A"), "error: Expected right parentheses for IN operator, instead found '' in SQL statement");
    EXPECT_EQ(Outcome(false, "X NOT IN (SELECT A"),
              "error: Expected right parentheses for NOT IN operator, instead found '' in SQL statement");
  }
}

TEST_P(ExpressionParserTest, MessagesAreCutAt255BytesWithoutSplittingACharacter) {
  std::string ascii(300, 'n');
  // Outcome puts "error: " in front, which is 7 bytes, so substr(7) leaves the engine's message.
  // The opening words take 32 bytes and the name 300, so the cut falls inside the name, after 223
  // of its letters.
  std::string message = Outcome(false, ascii + "(1)").substr(7);
  EXPECT_EQ(message.size(), 255u);
  EXPECT_EQ(message.rfind("Unknown or unexpected function 'nnn", 0), 0u);
  // Text in GBK whose 255th byte would be the lead byte of a character.
  std::string gbk = "nn";
  for (int i = 0; i < 150; ++i) gbk += platform::Gbk("号");
  message = Outcome(false, gbk + "(1)").substr(7);
  // "Unknown or unexpected function '" is 32 bytes, "nn" 2: characters start at odd
  // offsets up to 253, so the last whole one ends at 254.
  EXPECT_EQ(message.size(), 254u);
  // Bytes 252 and 253, counted from 0, must form one whole character; a message ending in half of
  // one would fail here.
  EXPECT_EQ(message.substr(252), platform::Gbk("号"));
}

TEST_P(ExpressionParserTest, ColumnNamesAreShortStrings) {
  FakeOwner owner = FakeOwner::Sql();
  TExpressionParser parser(&owner);
  // Both column names are longer than 255 bytes, 300 and 260, and ColumnName is cut to 255 each
  // time, whereas Text keeps the full 300 of the first. The second also shows a quoted string
  // before the dot taken as the correlation name.
  parser.SetText("[" + std::string(300, 'c') + "] = 'T'." + std::string(260, 'd'));
  parser.NextToken();
  ExpressionHolder tree(parser.ParseExpression(kAllSql));
  EXPECT_EQ(tree->Child->ColumnName.size(), 255u);
  EXPECT_EQ(tree->Child->Text.size(), 300u);
  EXPECT_EQ(tree->Right->ColumnName.size(), 255u);
  EXPECT_EQ(tree->Right->CorrelationName, "T");
}

TEST_P(ExpressionParserTest, AbandonedParsesReturnTheirNodesToThePool) {
  FakeOwner owner = FakeOwner::Sql();
  TExpressionParser parser(&owner);
  // Fill the pool's free list first so that a leak shows as a missing node.
  std::vector<TExpToken*> nodes;
  // All 40 are taken before any is given back, since taking and releasing one at a time could keep
  // reusing the same node.
  for (int i = 0; i < 40; ++i) nodes.push_back(AcquireExpToken());
  for (TExpToken*& node : nodes) ReleaseExpToken(node);
  size_t pooled = ExpTokenStack()->Count();
  // The parse fails at 3, where the IN list needs a comma or ")". By then the comparison, the
  // SUBSTRING with its arguments, two list items and the COALESCE exist but are not yet joined
  // into one tree, so nodes held at several levels have to be given back. They number well under
  // 40, so the filled pool can supply them all.
  parser.SetText("A = 1 AND SUBSTRING(B || 'x' FROM 1 FOR 2) IN (1, 2, COALESCE(C, D) 3");
  parser.NextToken();
  CatchEngineError([&] { parser.ParseExpression(kAllSql); });
  EXPECT_EQ(ExpTokenStack()->Count(), pooled);
}

}  // namespace
}  // namespace korvel
