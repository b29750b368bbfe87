// A join of seven small tables, an index on every column, most of them tied only by
// their own IN lists and constants: the result is a partial cross product, the same
// with the join order the engine chooses as with NOJOINOPTIMIZE, and as many rows as
// the tables' own conditions and the one join comparison let through.

#include <algorithm>

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

constexpr int kTables[] = {2, 3, 4, 5, 6, 8, 9};
constexpr int kRows = 10;

int ValueOf(int table, int row, int column) {
  switch (column) {
    case 0: return row;
    case 1: return table == 4 && row == 0 ? 765 : (3 * row + table) % 10;
    case 2: return row % 5;
    case 3: return 7 * row % 10;
    default: return (row + table) % 10;
  }
}

class JoinInListsTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    for (int table : kTables) {
      const std::string n = std::to_string(table);
      Run("CREATE TABLE t" + n + " (a" + n + " INTEGER, b" + n + " INTEGER, c" + n + " INTEGER, d" + n +
          " INTEGER, e" + n + " INTEGER)");
      for (char column : std::string("abcde")) {
        Run(std::string("CREATE INDEX i") + column + n + " ON t" + n + " (" + column + n + ")");
      }
      for (int row = 0; row < kRows; ++row) {
        std::string values;
        for (int column = 0; column < 5; ++column) {
          values += (column > 0 ? ", " : "") + std::to_string(ValueOf(table, row, column));
        }
        Run("INSERT INTO t" + n + " VALUES (" + values + ")");
      }
    }
  }

  // Rows of `table` whose column passes `passes`.
  static int Passing(int table, int column, const std::vector<int>& list) {
    int count = 0;
    for (int row = 0; row < kRows; ++row) {
      count += std::find(list.begin(), list.end(), ValueOf(table, row, column)) != list.end() ? 1 : 0;
    }
    return count;
  }
};

TEST_F(JoinInListsTest, SameRowsAsWithoutJoinOptimizing) {
  const std::string text =
      "SELECT a4, a6, a8, a2, a3, a5, a9 FROM t4, t6, t8, t2, t3, t5, t9 WHERE a3 IN (0, 1, 2, 3, 4, 5) AND b9 IN "
      "(0, 1, 2, 3, 4, 5, 6) AND a2 IN (0, 1, 2, 3, 4) AND c5 = a9 AND d6 IN (0, 1, 2, 3) AND 765 = b4 AND e8 IN "
      "(0, 1, 2, 3)";
  std::vector<std::string> rows = Query(text);
  std::vector<std::string> plain = Query(text + " NOJOINOPTIMIZE");
  std::sort(rows.begin(), rows.end());
  std::sort(plain.begin(), plain.end());
  EXPECT_EQ(rows, plain);
  int pairs = 0;  // t5 and t9 rows with c5 = a9, t9's row in its list
  for (int five = 0; five < kRows; ++five) {
    for (int nine = 0; nine < kRows; ++nine) {
      const bool listed = ValueOf(9, nine, 1) <= 6;
      pairs += listed && ValueOf(5, five, 2) == ValueOf(9, nine, 0) ? 1 : 0;
    }
  }
  const size_t expected = static_cast<size_t>(Passing(4, 1, {765}) * Passing(6, 3, {0, 1, 2, 3}) *
                                              Passing(8, 4, {0, 1, 2, 3}) * Passing(2, 0, {0, 1, 2, 3, 4}) *
                                              Passing(3, 0, {0, 1, 2, 3, 4, 5}) * pairs);
  EXPECT_EQ(rows.size(), expected);
  EXPECT_GT(expected, 1000u);
}

}  // namespace
}  // namespace korvel::test
