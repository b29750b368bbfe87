// WHERE trees of AND, OR and NOT that mix comparisons of columns with comparisons of
// constants alone: the rows a statement gives are the rows for which the same tree,
// evaluated here row by row, holds. A seeded generator makes the trees.

#include <algorithm>
#include <functional>
#include <random>

#include "engine/sql/tests/QueryFixture.h"

namespace korvel::test {
namespace {

using Value = std::optional<int64_t>;
using Values = std::vector<Value>;

// The truth of a condition for one row in three values, as filters answer it: a
// comparison with a NULL operand is unknown, NOT keeps unknown, AND and OR take the
// least and the greatest of false < unknown < true. A row is given when it is true.
enum class Truth { False, Unknown, True };

Truth TruthOf(bool value) { return value ? Truth::True : Truth::False; }

// A condition tree as text and as its truth for one row of column values.
struct Condition {
  std::string text;
  std::function<Truth(const Values&)> truth;
};

Truth Compares(const std::string& op, Value left, Value right) {
  if (!left || !right) return Truth::Unknown;
  if (op == "=") return TruthOf(*left == *right);
  if (op == "<>") return TruthOf(*left != *right);
  if (op == ">") return TruthOf(*left > *right);
  if (op == "<") return TruthOf(*left < *right);
  if (op == ">=") return TruthOf(*left >= *right);
  return TruthOf(*left <= *right);
}

class TreeMaker {
 public:
  TreeMaker(uint32_t seed, std::vector<std::string> columns) : random_(seed), columns_(std::move(columns)) {}

  Condition Make(int depth) {
    const int pick = Below(depth > 0 ? 6 : 3);
    if (pick == 0) return ColumnComparison();
    if (pick == 1) return ConstantComparison();
    if (pick == 2) return NullTest();
    if (pick == 3) {
      Condition inner = Make(depth - 1);
      return {"NOT (" + inner.text + ")", [f = inner.truth](const Values& row) {
                const Truth t = f(row);
                return t == Truth::Unknown ? t : TruthOf(t == Truth::False);
              }};
    }
    Condition left = Make(depth - 1);
    Condition right = Make(depth - 1);
    const bool isAnd = pick == 4;
    auto f = left.truth;
    auto g = right.truth;
    return {"(" + left.text + (isAnd ? " AND " : " OR ") + right.text + ")", [f, g, isAnd](const Values& row) {
              return isAnd ? std::min(f(row), g(row)) : std::max(f(row), g(row));
            }};
  }

 private:
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Operator() {
    static const char* const kOperators[] = {"=", "<>", ">", "<", ">=", "<="};
    return kOperators[Below(6)];
  }

  Condition ColumnComparison() {
    const size_t column = static_cast<size_t>(Below(static_cast<int>(columns_.size())));
    const std::string op = Operator();
    const int64_t constant = Below(100);
    return {columns_[column] + " " + op + " " + std::to_string(constant),
            [=](const Values& row) { return Compares(op, row[column], constant); }};
  }

  Condition ConstantComparison() {
    const std::string op = Operator();
    const int64_t a = Below(4);
    const int64_t b = Below(4);
    const Truth truth = Compares(op, a, b);
    return {std::to_string(a) + " " + op + " " + std::to_string(b), [=](const Values&) { return truth; }};
  }

  // A column's or a quotient's NULL test; a quotient by 0 is NULL.
  Condition NullTest() {
    const bool negated = Below(2) == 1;
    const std::string tail = negated ? " IS NOT NULL" : " IS NULL";
    if (Below(2) == 0) {
      const size_t column = static_cast<size_t>(Below(static_cast<int>(columns_.size())));
      return {columns_[column] + tail, [=](const Values& row) { return TruthOf(row[column].has_value() == negated); }};
    }
    const int64_t a = Below(70);
    const int64_t b = Below(3) == 0 ? 0 : Below(50);
    const bool isNull = b == 0;
    return {std::to_string(a) + " / " + std::to_string(b) + tail, [=](const Values&) { return TruthOf(isNull != negated); }};
  }

  std::mt19937 random_;
  std::vector<std::string> columns_;
};

class WhereTreesTest : public QueryTest {
 protected:
  // Rows numbered from 1 in k, with c0..c2 spread over 0..99 and some NULLs.
  std::vector<Values> FillTable(const std::string& name, uint32_t seed, int count) {
    MakeTable(name, {TypedField("k", edtInteger), TypedField(name == "t" ? "c0" : "d0", edtInteger),
                     TypedField(name == "t" ? "c1" : "d1", edtInteger), TypedField(name == "t" ? "c2" : "d2", edtInteger)},
              {{3}});
    std::mt19937 random(seed);
    std::vector<Values> values;
    std::vector<Row> rows;
    for (int k = 1; k <= count; ++k) {
      Values row;
      Row cells{int64_t{k}};
      for (int c = 0; c < 3; ++c) {
        const bool isNull = random() % 6 == 0;
        const int64_t v = static_cast<int64_t>(random() % 100);
        row.push_back(isNull ? Value() : Value(v));
        if (isNull) {
          cells.emplace_back();
        } else {
          cells.emplace_back(v);
        }
      }
      values.push_back(row);
      rows.push_back(cells);
    }
    Insert(name, rows);
    return values;
  }
};

TEST_F(WhereTreesTest, OneTableRowsAreThoseTheTreeHoldsFor) {
  const std::vector<Values> table = FillTable("t", 7, 40);
  TreeMaker maker(20261215, {"c0", "c1", "c2"});
  for (int n = 0; n < 300; ++n) {
    const Condition condition = maker.Make(3);
    std::vector<std::string> expected;
    for (size_t i = 0; i < table.size(); ++i) {
      if (condition.truth(table[i]) == Truth::True) expected.push_back(std::to_string(i + 1));
    }
    EXPECT_EQ(Query("SELECT k FROM t WHERE " + condition.text), expected) << condition.text;
  }
}

// Over two tables the trees name columns of either table but compare none with
// another table's: a tree over both is tested whole on the joined rows.
TEST_F(WhereTreesTest, TwoTablesRowsAreThoseTheTreeHoldsFor) {
  const std::vector<Values> first = FillTable("t", 11, 12);
  const std::vector<Values> second = FillTable("u", 12, 6);
  TreeMaker maker(5, {"c0", "c1", "d0", "d2"});
  for (int n = 0; n < 150; ++n) {
    const Condition condition = maker.Make(3);
    std::vector<std::string> expected;
    for (size_t i = 0; i < first.size(); ++i) {
      for (size_t j = 0; j < second.size(); ++j) {
        const Values row = {first[i][0], first[i][1], second[j][0], second[j][2]};
        if (condition.truth(row) == Truth::True) expected.push_back(std::to_string(i + 1) + "|" + std::to_string(j + 1));
      }
    }
    std::vector<std::string> rows = Query("SELECT t.k, u.k FROM t, u WHERE " + condition.text);
    std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
      return std::make_pair(std::stoi(a), std::stoi(a.substr(a.find('|') + 1))) <
             std::make_pair(std::stoi(b), std::stoi(b.substr(b.find('|') + 1)));
    });
    EXPECT_EQ(rows, expected) << condition.text;
  }
}

TEST_F(WhereTreesTest, TheRowsNamedInTheFaultReport) {
  MakeTable("t", {TypedField("c0", edtInteger), TypedField("c2", edtInteger)});
  Insert("t", {{int64_t{1}, int64_t{10}}, {int64_t{2}, int64_t{60}}, {int64_t{3}, Cell()}});
  const struct {
    const char* where;
    std::vector<std::string> rows;
  } cases[] = {
      {"1 = 2 OR c2 > 50", {"2"}},
      {"1 = 1 OR c2 > 1000", {"1", "2", "3"}},
      {"c2 IS NULL OR NOT 62 / 38 IS NULL", {"1", "2", "3"}},
      {"c2 > 50 OR 1 = 2", {"2"}},
      {"1 = 2 AND c2 > 5", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Query(std::string("SELECT c0 FROM t WHERE ") + c.where), c.rows) << c.where;
}

}  // namespace
}  // namespace korvel::test
