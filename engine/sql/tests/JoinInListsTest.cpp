// Joins of seven tables, most of them tied only by their own IN lists and constants:
// the result is a partial cross product. A small fixed join must give the same rows
// with the join order the engine chooses as with NOJOINOPTIMIZE, and as many as the
// tables' own conditions and the join comparison let through; a chain of inner joins
// that plain joins reach is driven by its smallest table; seeded random joins of that
// shape over tables of a hundred random rows, with and without indexes, and equality
// joins without an index over columns of several types must give the rows SQLite gives.

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <random>

#include "engine/sql/tests/SqliteFixture.h"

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

std::string ColumnName(int table, int column) {
  return std::string(1, static_cast<char>('a' + column)) + std::to_string(table);
}

std::string CreateText(int table) {
  const std::string n = std::to_string(table);
  return "CREATE TABLE t" + n + " (a" + n + " INTEGER, b" + n + " INTEGER, c" + n + " INTEGER, d" + n +
         " INTEGER, e" + n + " INTEGER)";
}

std::string IndexText(int table, int column) {
  const std::string name = ColumnName(table, column);
  return "CREATE INDEX i" + name + " ON t" + std::to_string(table) + " (" + name + ")";
}

// An index over the five columns, the fifth first.
std::string WholeIndexText(int table) {
  std::string columns;
  for (int column : {4, 3, 2, 1, 0}) columns += (columns.empty() ? "" : ", ") + ColumnName(table, column);
  return "CREATE INDEX w" + std::to_string(table) + " ON t" + std::to_string(table) + " (" + columns + ")";
}

class JoinInListsTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    for (int table : kTables) {
      Run(CreateText(table));
      for (int column = 0; column < 5; ++column) Run(IndexText(table, column));
      for (int row = 0; row < kRows; ++row) {
        std::string values;
        for (int column = 0; column < 5; ++column) {
          values += (column > 0 ? ", " : "") + std::to_string(ValueOf(table, row, column));
        }
        Run("INSERT INTO t" + std::to_string(table) + " VALUES (" + values + ")");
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

// t4 drives with its one row; the chain t5 -> t9 turns so that t9, whose IN list keeps
// two of its rows, drives it: the look-ups into t5 follow those two rows, for each row
// of the tables before the chain. A list that no index answers (over b9 + 0) counts as
// much as one that an index answers.
TEST_F(JoinInListsTest, ASideChainIsDrivenByItsSmallestTable) {
  for (const std::string list : {"b9 IN (0, 1)", "b9 + 0 IN (0, 1)"}) {
    const std::string text = "SELECT a4, a5, a9 FROM t4, t5, t9 WHERE 765 = b4 AND c5 = a9 AND " + list;
    std::vector<std::string> rows = Query(text);
    std::string order;
    for (const auto& table : statement->MasterQuery->Sources) order += table->Alias + " ";
    EXPECT_EQ(order, "t4 t9 t5 ") << text;
    std::vector<std::string> plain = Query(text + " NOJOINOPTIMIZE");
    std::sort(rows.begin(), rows.end());
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(rows, plain) << text;
    // Rows 4 and 7 of t9 pass its list; the one row of t4 stands beside each pair.
    EXPECT_EQ(rows.size(), static_cast<size_t>(Passing(5, 2, {ValueOf(9, 4, 0), ValueOf(9, 7, 0)}))) << text;
    EXPECT_FALSE(rows.empty()) << text;
  }
}

// The same seven tables with a hundred rows of values below 1000 (now and then NULL),
// made alike in the engine and in SQLite; each seed draws the rows, each table's
// indexes and four joins.
class RandomJoinInListsTest : public SqliteQueryTest {
 protected:
  static constexpr int kRandomRows = 100;

  // Each table's indexes, drawn: none, one on a column, one on every column, or one
  // over all five columns.
  void MakeTables() {
    for (int table : kTables) {
      Run(CreateText(table));
      Exec(CreateText(table));
      std::vector<std::string> indexes;
      const int column = static_cast<int>(rng_() % 5);
      switch (rng_() % 4) {
        case 1: indexes.push_back(IndexText(table, column)); break;
        case 2:
          for (int each = 0; each < 5; ++each) indexes.push_back(IndexText(table, each));
          break;
        case 3: indexes.push_back(WholeIndexText(table)); break;
        default: break;
      }
      for (const std::string& index : indexes) {
        Run(index);
        Exec(index);
      }
      Exec("BEGIN");
      std::vector<Row> rows;
      auto& values = values_[table];
      values.assign(5, {});
      for (int row = 0; row < kRandomRows; ++row) {
        Row cells;
        std::string text;
        for (int column = 0; column < 5; ++column) {
          const int value = static_cast<int>(rng_() % 1000);
          const bool null = rng_() % 32 == 0;
          if (!null) values[static_cast<size_t>(column)].push_back(value);
          cells.push_back(null ? Cell{} : Cell{int64_t{value}});
          text += (column > 0 ? ", " : "") + (null ? std::string("NULL") : std::to_string(value));
        }
        rows.push_back(cells);
        Exec("INSERT INTO t" + std::to_string(table) + " VALUES (" + text + ")");
      }
      Exec("COMMIT");
      Insert("t" + std::to_string(table), rows);
    }
  }

  // A value the column holds, now and then one it most likely does not.
  int ListedValue(int table, int column) {
    const std::vector<int>& held = values_[table][static_cast<size_t>(column)];
    if (held.empty() || rng_() % 8 == 0) return static_cast<int>(rng_() % 1000);
    return held[rng_() % held.size()];
  }

  // One table's own condition: an IN list of three to eight values, or a comparison
  // with one value written either way round.
  std::string OwnCondition(int table) {
    const int column = static_cast<int>(rng_() % 5);
    const std::string name = ColumnName(table, column);
    if (rng_() % 4 == 0) {
      const std::string value = std::to_string(ListedValue(table, column));
      return rng_() % 2 ? value + "=" + name : name + "=" + value;
    }
    std::string list;
    const int count = 3 + static_cast<int>(rng_() % 6);
    for (int i = 0; i < count; ++i) list += (i > 0 ? "," : "") + std::to_string(ListedValue(table, column));
    return name + " in (" + list + ")";
  }

  std::string Equality(int table, int other) {
    return ColumnName(table, static_cast<int>(rng_() % 5)) + "=" + ColumnName(other, static_cast<int>(rng_() % 5));
  }

  // A join of the seven tables in a random FROM order: an equality between two of them,
  // now and then a second one to a third, the first table without a condition of its
  // own, every other table with one.
  std::string RandomJoin() {
    std::vector<int> tables(std::begin(kTables), std::end(kTables));
    std::shuffle(tables.begin(), tables.end(), rng_);
    std::vector<std::string> conditions = {Equality(tables[0], tables[1])};
    if (rng_() % 3 == 0) conditions.push_back(Equality(tables[2], tables[rng_() % 2]));
    for (size_t i = 1; i < tables.size(); ++i) conditions.push_back(OwnCondition(tables[i]));
    std::shuffle(conditions.begin(), conditions.end(), rng_);
    std::shuffle(tables.begin(), tables.end(), rng_);
    std::string columns, from, where;
    for (int table : tables) {
      columns += (columns.empty() ? "" : ", ") + ColumnName(table, static_cast<int>(rng_() % 5));
      from += (from.empty() ? "" : ", ") + std::string("t") + std::to_string(table);
    }
    for (const std::string& condition : conditions) where += (where.empty() ? "" : " AND ") + condition;
    return "SELECT " + columns + " FROM " + from + " WHERE " + where;
  }

  std::vector<std::string> SqliteRows(const std::string& text) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, text.c_str(), -1, &statement, nullptr), SQLITE_OK) << text;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        line += i > 0 ? "|" : "";
        if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
          line += "NULL";
        } else if (sqlite3_column_type(statement, i) == SQLITE_TEXT) {
          line += reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        } else {
          line += std::to_string(sqlite3_column_int64(statement, i));
        }
      }
      rows.push_back(line);
    }
    sqlite3_finalize(statement);
    return rows;
  }

  std::mt19937 rng_;
  std::map<int, std::vector<std::vector<int>>> values_;
};

TEST_F(RandomJoinInListsTest, SameRowsAsSqlite) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    rng_.seed(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    MakeTables();
    for (int join = 0; join < 4; ++join) {
      const std::string text = RandomJoin();
      std::vector<std::string> rows = Query(text);
      std::vector<std::string> expected = SqliteRows(text);
      std::sort(rows.begin(), rows.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(rows, expected) << text;
    }
    for (int table : kTables) {
      Run("DROP TABLE t" + std::to_string(table));
      Exec("DROP TABLE t" + std::to_string(table));
    }
  }
}

// Equality joins that no index answers, over two tables of small values with repeats
// and NULLs: columns of one whole-number or date type find their partners among the
// slots of every value of the target, the other types (and two different types)
// through the target's filter; either way the rows are SQLite's.
TEST_F(RandomJoinInListsTest, EqualityJoinsWithoutIndexesOverSeveralTypes) {
  rng_.seed(7);
  const std::vector<TFieldDescriptor> fields = {TypedField("k", edtInteger), TypedField("s", edtSmallInt),
                                                TypedField("d", edtDate), TypedField("f", edtFloat),
                                                TypedField("t", edtString, 8)};
  for (const auto& [name, count] : {std::pair<std::string, int>{"p", 40}, {"q", 50}}) {
    MakeTable(name, fields);
    Exec("CREATE TABLE " + name + " (k INTEGER, s INTEGER, d INTEGER, f REAL, t TEXT)");
    std::vector<Row> rows;
    for (int row = 0; row < count; ++row) {
      Row cells;
      std::string text;
      for (size_t column = 0; column < fields.size(); ++column) {
        const int value = static_cast<int>(rng_() % 8);
        Cell cell = int64_t{value};
        std::string literal = std::to_string(value);
        if (rng_() % 8 == 0) {
          cell = Cell{};
          literal = "NULL";
        } else if (fields[column].FieldType == edtFloat) {
          cell = value / 2.0;
          literal = std::to_string(value / 2.0);
        } else if (fields[column].FieldType == edtString) {
          cell = std::string(1, static_cast<char>('a' + value));
          literal = "'" + std::get<std::string>(cell) + "'";
        }
        cells.push_back(cell);
        text += (column > 0 ? ", " : "") + literal;
      }
      rows.push_back(cells);
      Exec("INSERT INTO " + name + " VALUES (" + text + ")");
    }
    Insert(name, rows);
  }
  for (const char* text : {
           "SELECT p.k, q.k, q.s FROM p, q WHERE p.k = q.k",
           "SELECT p.k, q.k FROM p, q WHERE q.s = p.s",
           "SELECT p.d, q.k FROM p, q WHERE p.d = q.d",
           "SELECT p.k, q.s FROM p, q WHERE p.k = q.s",
           "SELECT p.k, q.k FROM p, q WHERE p.f = q.f",
           "SELECT p.k, q.k FROM p, q WHERE p.t = q.t",
           "SELECT p.k, q.k FROM p, q WHERE p.k = q.k AND p.s = q.s",
           "SELECT p.k, q.s FROM p, q WHERE p.k = q.k AND q.s IN (1, 2, 3) AND p.s > 2",
           "SELECT p.k, q.k FROM p LEFT JOIN q ON p.k = q.k",
           "SELECT p.k, q.s FROM p LEFT JOIN q ON p.k = q.k WHERE q.s IN (1, 2) OR q.s IS NULL",
       }) {
    std::vector<std::string> rows = Query(text);
    std::vector<std::string> expected = SqliteRows(text);
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected) << text;
    EXPECT_FALSE(rows.empty()) << text;
  }
}

// A table that a plain join reaches and that has no row ends the walk where every
// joined row needs the row before it: then no row can follow. Past a LEFT join the
// walk goes on, and the outer rows come as the join tree gives them (its targets at
// their ends, read as NULL).
TEST_F(RandomJoinInListsTest, AnEmptyPlainJoinedTableEndsTheWalkWhereEveryRowNeedsIt) {
  for (const char* name : {"p", "q", "o", "r"}) {
    MakeTable(name, {TypedField("k", edtInteger)});
    Exec(std::string("CREATE TABLE ") + name + " (k INTEGER)");
  }
  Insert("p", {{int64_t{1}}, {int64_t{2}}});
  Insert("q", {{int64_t{1}}});
  Insert("o", {{int64_t{5}}});
  Exec("INSERT INTO p VALUES (1), (2)");
  Exec("INSERT INTO q VALUES (1)");
  Exec("INSERT INTO o VALUES (5)");
  for (const char* text : {"SELECT p.k, q.k, r.k FROM p JOIN q ON p.k = q.k, r",
                           "SELECT p.k, o.k, r.k FROM p, o, r WHERE p.k > 0",
                           "SELECT p.k, r.k FROM r, p",
                           "SELECT p.k, q.k, r.k FROM p, r LEFT JOIN q ON r.k = q.k"}) {
    EXPECT_EQ(Query(text), SqliteRows(text)) << text;
    EXPECT_EQ(Query(std::string(text) + " NOJOINOPTIMIZE"), SqliteRows(text)) << text;
  }
  const std::vector<std::string> outer = {"1|NULL|NULL|NULL", "2|NULL|NULL|NULL"};
  EXPECT_EQ(Query("SELECT p.k, q.k, o.k, r.k FROM p LEFT JOIN q ON p.k = q.k, o, r"), outer);
}

}  // namespace
}  // namespace korvel::test
