// Join graphs over a few tables give the same rows in every FROM order: a tree, a
// star, a forest (a table tied to nothing joined to a chain), two separate pairs; only
// join comparisons that close a real circle are refused.

#include <algorithm>
#include <array>

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

constexpr int kTables = 4;
constexpr int kRows = 4;

// One join comparison: table p's column a or b equals table q's.
struct Tie {
  int p;
  char pColumn;
  int q;
  char qColumn;
};

class JoinFromOrderTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    for (int t = 0; t < kTables; ++t) {
      const std::string name = "t" + std::to_string(t + 1);
      MakeTable(name, {TypedField("k", edtInteger), TypedField("a", edtInteger), TypedField("b", edtInteger)});
      std::vector<Row> rows;
      for (int r = 0; r < kRows; ++r) {
        rows.push_back({int64_t{r + 1}, int64_t{Value(t, r, 'a')}, int64_t{Value(t, r, 'b')}});
      }
      Insert(name, rows);
    }
  }

  static int Value(int table, int row, char column) { return (row * (column == 'a' ? 1 : 3) + table) % 3; }

  // The rows "k1|k2|k3|k4" of the cross product that satisfy every tie, in order.
  static std::vector<std::string> Expected(const std::vector<Tie>& ties) {
    std::vector<std::string> rows;
    std::array<int, kTables> at{};
    for (int n = 0; n < kRows * kRows * kRows * kRows; ++n) {
      for (int t = 0, rest = n; t < kTables; ++t, rest /= kRows) at[kTables - 1 - t] = rest % kRows;
      const bool holds = std::all_of(ties.begin(), ties.end(), [&](const Tie& tie) {
        return Value(tie.p, at[tie.p], tie.pColumn) == Value(tie.q, at[tie.q], tie.qColumn);
      });
      if (!holds) continue;
      std::string row;
      for (int t = 0; t < kTables; ++t) row += (t > 0 ? "|" : "") + std::to_string(at[t] + 1);
      rows.push_back(row);
    }
    return rows;
  }

  static std::string Where(const std::vector<Tie>& ties) {
    std::string text;
    for (const Tie& tie : ties) {
      text += (text.empty() ? " WHERE " : " AND ") + ("t" + std::to_string(tie.p + 1)) + "." + tie.pColumn + " = t" +
              std::to_string(tie.q + 1) + "." + tie.qColumn;
    }
    return text;
  }
};

TEST_F(JoinFromOrderTest, EveryOrderGivesTheSameRows) {
  const std::vector<std::vector<Tie>> graphs = {
      {{0, 'b', 1, 'a'}, {1, 'b', 2, 'a'}, {2, 'b', 3, 'a'}},  // a chain
      {{0, 'a', 1, 'a'}, {0, 'a', 2, 'b'}, {0, 'b', 3, 'a'}},  // a star
      {{2, 'b', 1, 'a'}, {1, 'a', 3, 'a'}},                    // a chain and a table tied to nothing
      {{3, 'b', 2, 'a'}, {2, 'b', 0, 'a'}},                    // the same, the loose table second
      {{0, 'a', 1, 'b'}, {2, 'a', 3, 'b'}},                    // two separate pairs
      {{1, 'a', 3, 'b'}},                                      // one pair and two loose tables
      {},                                                      // the whole cross product
  };
  for (const auto& ties : graphs) {
    const std::vector<std::string> expected = Expected(ties);
    std::array<int, kTables> order = {0, 1, 2, 3};
    do {
      std::string from;
      for (int t : order) from += (from.empty() ? "" : ", ") + ("t" + std::to_string(t + 1));
      for (const char* option : {"", " NOJOINOPTIMIZE"}) {
        const std::string text = "SELECT t1.k, t2.k, t3.k, t4.k FROM " + from + Where(ties) + option;
        std::vector<std::string> rows;
        try {
          rows = Query(text);
        } catch (const EKORVELEngineError& e) {
          ADD_FAILURE() << text << ": " << e.ErrorMessage;
          continue;
        }
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, expected) << text;
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(JoinFromOrderTest, OnlyARealCircleIsRefusedInEveryOrder) {
  const std::vector<Tie> circle = {{0, 'a', 1, 'a'}, {1, 'b', 2, 'a'}, {2, 'b', 0, 'b'}};
  std::array<int, kTables> order = {0, 1, 2, 3};
  do {
    std::string from;
    for (int t : order) from += (from.empty() ? "" : ", ") + ("t" + std::to_string(t + 1));
    const std::string text = "SELECT t1.k FROM " + from + Where(circle);
    EXPECT_NE(ErrorOf(text), "") << text;
  } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
}  // namespace korvel::test
