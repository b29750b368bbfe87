// The numeric functions over a bare column give the column's value through them,
// whatever the column's type: a column's declared size is 0 for every number type,
// and the function's result must still hold the whole value.

#include <regex>

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

using Lines = std::vector<std::string>;

class NumericFunctionColumnsTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    for (const char* text :
         {"CREATE TABLE t (k INTEGER, s SMALLINT, w WORD, i INTEGER, l LARGEINT, f FLOAT, b DECIMAL(10, 2))",
          "INSERT INTO t VALUES (1, -3, 5, 104, -9, -2.5, -2.5)",
          "INSERT INTO t VALUES (2, 4, 6, -7, 8, 1.25, 3.75)",
          "INSERT INTO t (k) VALUES (3)"}) {
      Run(text);
    }
  }
};

// Every call of `form` with each column of `columns` for x, the same call over
// "x + 0" (an operand whose size the arithmetic sets), in the select list of a copied
// and of a live result, and in WHERE.
TEST_F(NumericFunctionColumnsTest, BareColumnGivesTheSameAsColumnPlusZero) {
  const std::vector<std::string> allNumbers = {"s", "w", "i", "l", "f", "b"};
  const std::vector<std::string> fractions = {"f", "b"};
  const struct {
    const char* form;
    const std::vector<std::string>& columns;
  } calls[] = {
      {"ABS(x)", allNumbers},
      {"ROUND(x)", fractions},
      {"ROUND(x TO 1)", fractions},
      {"COALESCE(x, 1)", allNumbers},
      {"IF(k > 1 THEN x ELSE x)", allNumbers},
      {"IFNULL(x THEN 1 ELSE x)", allNumbers},
      {"CAST(ABS(x) AS FLOAT)", allNumbers},
      {"SUM(ABS(x))", allNumbers},
      {"MAX(COALESCE(x, 0))", allNumbers},
  };
  for (const auto& call : calls) {
    for (const std::string& column : call.columns) {
      const std::string bare = std::regex_replace(call.form, std::regex("\\bx\\b"), column);
      const std::string summed = std::regex_replace(call.form, std::regex("\\bx\\b"), "(" + column + " + 0)");
      const bool aggregate = bare.rfind("SUM", 0) == 0 || bare.rfind("MAX", 0) == 0;
      const std::string list = aggregate ? "" : "k, ";
      const Lines expected = Query("SELECT " + list + summed + " FROM t");
      EXPECT_EQ(Query("SELECT " + list + bare + " FROM t"), expected) << bare;
      if (aggregate) continue;
      EXPECT_EQ(Query("SELECT k, " + bare + " FROM t", true), expected) << bare << ", live";
      EXPECT_EQ(Query("SELECT k FROM t WHERE " + bare + " > 1"), Query("SELECT k FROM t WHERE " + summed + " > 1"))
          << bare;
    }
  }
}

TEST_F(NumericFunctionColumnsTest, ValuesOfTheCalls) {
  const struct {
    const char* text;
    Lines rows;
  } cases[] = {
      {"SELECT ABS(i) FROM t", {"104", "7", "NULL"}},
      {"SELECT ABS(f), ROUND(f), COALESCE(f, 1.5) FROM t", {"2.5|-3|-2.5", "1.25|1|1.25", "NULL|NULL|1.5"}},
      {"SELECT ABS(b), ROUND(b TO 1) FROM t", {"2.5|-2.5", "3.75|3.8", "NULL|NULL"}},
      {"SELECT k FROM t WHERE COALESCE(i, s) = 104", {"1"}},
      {"SELECT k FROM t WHERE COALESCE(s, 0) = 0", {"3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Query(c.text), c.rows) << c.text;
}

}  // namespace
}  // namespace korvel::test
