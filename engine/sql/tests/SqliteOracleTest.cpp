// Random tables and random SELECTs run on this engine and on SQLite, results
// compared as multisets of rows (in order where ORDER BY on a unique key fixes it).
// The seed and the statement are printed on a difference.
//
// The statements keep to what both systems answer alike: no '' literal (an empty
// text is NULL here), integers compared with integers, texts and LIKE over
// [a-z0-9] only, AVG of no values read as 0, TOP n written as LIMIT n.

#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "engine/sql/tests/SqliteFixture.h"

namespace korvel::test {
namespace {

// The kind decides the field type in both systems, the random cell values, the constants a column
// is compared with and the conditions it may appear in.
struct TColumn {
  std::string name;
  char kind;  // 'i' integer, 'f' float, 's' string, 'w' string with GBK words, never compared
};

struct TTable {
  std::string name;
  std::vector<TColumn> columns;  // the first is "id", unique
};

// The two texts of one statement.
struct TStatementPair {
  std::string korvel;
  std::string sqlite;
  bool ordered = false;  // rows compared in order
  // -1 means no limit, since 0 is a real one. It is not part of the korvel text: Compare hands it
  // to Query, while the sqlite text carries it inside LIMIT.
  int32_t maxRows = -1;  // the statement's row limit
};

// BuildTables puts the same random rows into both systems, the Select methods draw statements over
// tables_, and Compare runs a pair on both sides. All random choices come from rng_, so a seed
// repeats its run; adding or removing one draw changes everything drawn after it.
class OracleTest : public SqliteQueryTest {
 protected:
  // Each text starts with "v", which the LIKE patterns in Condition rely on: 'va%' finds va, vab
  // and va9.
  std::string RandomText() {
    static const char* const kTexts[] = {"va", "vb", "vab", "vc1", "vz", "va9", "vb0", "vq"};
    return kTexts[rng_() % 8];
  }

  // Columns with the same name link the tables: t1.a with t2.a, and t2.c with t3.c. JoinSelect and
  // CommaJoinSelect name them literally, and other statements use columns by position, so both
  // names and order matter here.
  void BuildTables() {
    tables_ = {{"t1", {{"id", 'i'}, {"a", 'i'}, {"b", 'i'}, {"s", 's'}, {"f", 'f'}, {"w", 'w'}}},
               {"t2", {{"id", 'i'}, {"a", 'i'}, {"c", 'i'}, {"s", 's'}}},
               {"t3", {{"id", 'i'}, {"c", 'i'}, {"d", 'i'}, {"f", 'f'}}}};
    for (const TTable& table : tables_) {
      std::vector<TFieldDescriptor> fields;
      std::string create = "CREATE TABLE " + table.name + " (";
      for (const TColumn& column : table.columns) {
        const bool text = column.kind == 's' || column.kind == 'w';
        const uint8_t type = column.kind == 'i' ? edtInteger : column.kind == 'f' ? edtFloat : edtString;
        fields.push_back(TypedField(column.name.c_str(), type, text ? 10 : 0));
        create += (create.back() == '(' ? "" : ", ") + column.name + (text ? " TEXT" : column.kind == 'f' ? " REAL" : " INTEGER");
      }
      Exec(create + ")");
      std::vector<std::vector<uint16_t>> indexes;
      // Each index exists about half the time, so the same shapes of statement run with and
      // without it and must give the same rows.
      if (rng_() % 2) indexes.push_back({2});
      if (rng_() % 2) indexes.push_back({3});
      MakeTable(table.name, fields, indexes);
      // 0 to 13 rows; a count of 0 leaves the table empty on both sides, which the statements must
      // also survive.
      const int count = static_cast<int>(rng_() % 14);
      std::vector<Row> rows;
      for (int r = 0; r < count; ++r) {
        Row row;
        std::string values;
        for (size_t i = 0; i < table.columns.size(); ++i) {
          const TColumn& column = table.columns[i];
          Cell cell;
          if (i == 0) {
            // Ids run from 1 without gaps or NULLs. The ordered statements depend on this
            // uniqueness to break ties.
            cell = int64_t{r + 1};
          } else if (rng_() % 6 == 0) {
            cell = std::monostate{};
          } else if (column.kind == 'i') {
            // Only 0 to 4, so that duplicates, join partners and groups of several rows turn up
            // even in small tables.
            cell = static_cast<int64_t>(rng_() % 5);
          } else if (column.kind == 'f') {
            // Halves from 0.0 to 4.0 are exact in binary, so equality tests and sums do not hang
            // on rounding.
            cell = static_cast<double>(rng_() % 9) / 2.0;
          } else if (column.kind == 'w' && rng_() % 2) {
            static const char* const kWords[] = {"\xd5\xc5\xc8\xfd", "\xc0\xee\xcb\xc4"};  // two GBK words
            cell = std::string(kWords[rng_() % 2]);
          } else {
            cell = RandomText();
          }
          row.push_back(cell);
          values += (i ? ", " : "") + SqlLiteral(cell);
        }
        rows.push_back(row);
        Exec("INSERT INTO " + table.name + " VALUES (" + values + ")");
      }
      Insert(table.name, rows);
    }
  }

  // Texts are quoted without escaping, which works because none of the generated ones contains a
  // quote.
  static std::string SqlLiteral(const Cell& cell) {
    if (std::holds_alternative<std::monostate>(cell)) return "NULL";
    if (const auto* n = std::get_if<int64_t>(&cell)) return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&cell)) {
      std::ostringstream out;
      out << *d;
      std::string text = out.str();
      // A whole double prints without a point; 2.0 would come out as "2" and be read as an
      // integer, so it becomes "2.0". 2.5 stays as it is.
      if (text.find('.') == std::string::npos) text += ".0";
      return text;
    }
    return "'" + std::get<std::string>(cell) + "'";
  }

  // A constant of the column's kind.
  std::string Constant(char kind) {
    if (kind == 'i') return std::to_string(rng_() % 5);
    if (kind == 'f') return SqlLiteral(static_cast<double>(rng_() % 9) / 2.0);
    return "'" + RandomText() + "'";
  }

  // A condition over the columns of the given tables (qualified when `qualify`).
  std::string Condition(const std::vector<const TTable*>& tables, bool qualify, int depth = 0) {
    // Choices 6 to 8 nest further conditions and are open only at depths 0 and 1, so recursion
    // ends at depth 2 with a plain comparison.
    const int choice = static_cast<int>(rng_() % (depth < 2 ? 9 : 6));
    const TTable& table = *tables[rng_() % tables.size()];
    // Column 0, the id, is never picked, so conditions test columns that can hold duplicates and
    // NULLs.
    const TColumn* picked = &table.columns[1 + rng_() % (table.columns.size() - 1)];
    // Column 1 is an integer in each table, so it can stand in for a column that must not be
    // compared.
    if (picked->kind == 'w') picked = &table.columns[1];
    const TColumn& column = *picked;
    const std::string name = qualify ? table.name + "." + column.name : column.name;
    static const char* const kOps[] = {"=", "<>", "<", ">", "<=", ">="};
    switch (choice) {
      case 0:
      case 1: return name + " " + kOps[rng_() % 6] + " " + Constant(column.kind);
      case 2: return name + (rng_() % 2 ? " IS NULL" : " IS NOT NULL");
      case 3: return name + (rng_() % 3 == 0 ? " NOT IN (" : " IN (") + Constant(column.kind) + ", " + Constant(column.kind) + ")";
      case 4: {
        if (column.kind == 's') return name + (rng_() % 3 == 0 ? " NOT LIKE 'v" : " LIKE 'v") + std::string(1, "abcz"[rng_() % 4]) + "%'";
        // The two bounds are drawn independently and not sorted, so reversed ranges such as
        // BETWEEN 4 AND 1 occur and both systems must treat them alike.
        const std::string low = Constant(column.kind);
        return name + (rng_() % 3 == 0 ? " NOT BETWEEN " : " BETWEEN ") + low + " AND " + Constant(column.kind);
      }
      case 5: {
        // Two columns of one table and of one kind.
        for (const TColumn& other : table.columns) {
          if (other.kind == column.kind && other.name != column.name && other.name != "id") {
            const std::string otherName = qualify ? table.name + "." + other.name : other.name;
            return name + " " + kOps[rng_() % 6] + " " + otherName;
          }
        }
        // Reached when the column has no partner of its kind: t1.a finds b, but s and f find
        // nothing.
        return name + " IS NOT NULL";
      }
      // The parentheses keep a nested OR together, also where a caller puts the whole condition
      // behind an AND.
      case 6: return "(" + Condition(tables, qualify, depth + 1) + " AND " + Condition(tables, qualify, depth + 1) + ")";
      case 7: return "(" + Condition(tables, qualify, depth + 1) + " OR " + Condition(tables, qualify, depth + 1) + ")";
      default: return "NOT (" + Condition(tables, qualify, depth + 1) + ")";
    }
  }

  // The id is always selected, because the list is still empty when the first column is looked at;
  // the others are each taken half the time.
  TStatementPair SingleTableSelect() {
    const TTable& table = tables_[rng_() % tables_.size()];
    std::string columns;
    for (const TColumn& column : table.columns) {
      if (rng_() % 2 || columns.empty()) columns += (columns.empty() ? "" : ", ") + column.name;
    }
    std::string text = "SELECT " + columns + " FROM " + table.name;
    if (rng_() % 4) text += " WHERE " + Condition({&table}, false);
    TStatementPair pair{text, text, false};
    if (rng_() % 3 == 0) {
      pair.korvel += " ORDER BY id";
      pair.sqlite += " ORDER BY id";
      pair.ordered = true;
      // A limit is added only under ORDER BY id; without a fixed order each system could rightly
      // keep different rows. TOP 0 is among the cases.
      if (rng_() % 2) {
        const std::string top = std::to_string(rng_() % 6);
        pair.korvel += " TOP " + top;
        pair.sqlite += " LIMIT " + top;
      }
    }
    return pair;
  }

  // The loop does not stop at the first match, so the last suitable number column is aggregated: f
  // when t1 is grouped by a, b when it is grouped by f.
  TStatementPair GroupedSelect() {
    const TTable& table = tables_[rng_() % tables_.size()];
    const TColumn& group = table.columns[1 + rng_() % (table.columns.size() - 1)];
    const TColumn* value = nullptr;
    for (const TColumn& column : table.columns) {
      if ((column.kind == 'i' || column.kind == 'f') && column.name != "id" && column.name != group.name) value = &column;
    }
    if (value == nullptr) value = &table.columns[0];
    const std::string v = value->name;
    // One in four has no GROUP BY. It then gives a single row even when no row passes the WHERE,
    // and the group column has to stay out of the list.
    const bool grouped = rng_() % 4 != 0;
    std::string korvel = "SELECT ";
    std::string sqlite = "SELECT ";
    if (grouped) {
      korvel += group.name + ", ";
      sqlite += group.name + ", ";
    }
    korvel += "COUNT(*), SUM(" + v + "), MIN(" + v + "), MAX(" + v + "), AVG(" + v + "), COUNT(" + v + ")";
    // Only AVG is wrapped. SUM, MIN and MAX of no values are compared as they are, so both systems
    // must answer NULL for them.
    sqlite += "COUNT(*), SUM(" + v + "), MIN(" + v + "), MAX(" + v + "), COALESCE(AVG(" + v + "), 0), COUNT(" + v + ")";
    const std::string from = " FROM " + table.name + (rng_() % 2 ? " WHERE " + Condition({&table}, false) : "");
    korvel += from;
    sqlite += from;
    if (grouped) {
      korvel += " GROUP BY " + group.name;
      sqlite += " GROUP BY " + group.name;
      if (rng_() % 2) {
        const char* const kAggs[] = {"SUM", "MIN", "MAX", "COUNT"};
        const std::string agg = kAggs[rng_() % 4];
        const std::string having = " HAVING " + agg + "(" + v + ") > " + std::to_string(rng_() % 4);
        korvel += having;
        sqlite += having;
      }
    }
    return {korvel, sqlite, false};
  }

  // Columns 1 and 2 are integers from 0 to 4 or NULL in all three tables, so repeated pairs are
  // likely and DISTINCT has something to remove.
  TStatementPair DistinctSelect() {
    const TTable& table = tables_[rng_() % tables_.size()];
    const std::string columns = table.columns[1].name + ", " + table.columns[2].name;
    std::string text = "SELECT DISTINCT " + columns + " FROM " + table.name;
    if (rng_() % 2) text += " WHERE " + Condition({&table}, false);
    return {text, text, false};
  }

  // Builds the joins twice: `from` lists them flat for this engine, `nested` says the same to
  // SQLite, which joins from left to right. The two differ only for a LEFT join to t2 followed by
  // an inner join to t3.
  TStatementPair JoinSelect() {
    const TTable& t1 = tables_[0];
    const TTable& t2 = tables_[1];
    const TTable& t3 = tables_[2];
    const bool left = rng_() % 2;
    const bool three = rng_() % 2;
    const bool leftThird = rng_() % 2;
    // An ON condition on the joined table limits what is joined.
    const std::string on = rng_() % 3 == 0 ? " AND " + Condition({&t2}, true) : "";
    std::string from = " FROM t1 " + std::string(left ? "LEFT JOIN" : "JOIN") + " t2 ON t1.a = t2.a" + on;
    // The joins are a tree: t3 hangs below t2, so under a LEFT join to t2 an inner
    // join to t3 belongs to the optional part.
    std::string nested = from;
    std::vector<const TTable*> used = {&t1, &t2};
    if (three) {
      const std::string third = std::string(leftThird ? " LEFT JOIN" : " JOIN") + " t3 ON t2.c = t3.c";
      from += third;
      // Take a t1 row whose t2 partner finds no t3 row. In the flat form SQLite would drop it;
      // with t2 and t3 joined inside the parentheses it stays, with NULL for both. The ON of t2
      // has to move behind the parenthesis with its extra condition.
      nested = left && !leftThird ? " FROM t1 LEFT JOIN (t2" + third + ") ON t1.a = t2.a" + on : from;
      used.push_back(&t3);
    }
    const std::string columns = "SELECT t1.id, t1.b, t2.id, t2.s" + std::string(three ? ", t3.id, t3.d" : "");
    // `used` holds t3 only when it was joined, so the WHERE cannot name a table that is not in the
    // FROM.
    const std::string where = rng_() % 2 ? " WHERE " + Condition(used, true) : "";
    if (rng_() % 4 == 0) {
      // Grouped over the joined rows.
      const std::string grouped = " GROUP BY t1.b";
      return {"SELECT t1.b, COUNT(*), SUM(t2.c)" + from + where + grouped,
              "SELECT t1.b, COUNT(*), SUM(t2.c)" + nested + where + grouped, false};
    }
    TStatementPair pair{columns + from + where, columns + nested + where, false};
    if (rng_() % 3 == 0) {
      // Columns 1, 3 and 5 are the ids of t1, t2 and t3. Together they identify a joined row, so
      // there are no ties and a limit keeps the same rows on both sides.
      const std::string order = std::string(" ORDER BY 1, 3") + (three ? ", 5" : "");
      pair.korvel += order;
      pair.sqlite += order;
      pair.ordered = true;
      AddLimits(pair);
    }
    return pair;
  }

  // UNION and UNION ALL differ only in how often a row appears; the sorted comparison keeps
  // duplicates and so notices a wrong count.
  TStatementPair UnionSelect() {
    const std::string all = rng_() % 2 ? " UNION ALL " : " UNION ";
    const std::string text = "SELECT a, s FROM t1 WHERE " + Condition({&tables_[0]}, false) + all +
                             "SELECT a, s FROM t2 WHERE " + Condition({&tables_[1]}, false);
    return {text, text, false};
  }

  // Both NULL filters are needed to compare fairly. SQLite finds NULL NOT IN an empty set true,
  // unlike this engine, and a NULL among the c values would keep NOT IN from ever being true
  // there.
  TStatementPair SubSelect() {
    // A NULL tested value is unknown here, also against an empty sub-select.
    // A DISTINCT sub-select has a result table of its own; a plain one is its source.
    const std::string text = "SELECT id, a FROM t1 WHERE a IS NOT NULL AND a " + std::string(rng_() % 3 ? "IN" : "NOT IN") +
                             " (SELECT " + std::string(rng_() % 2 ? "DISTINCT " : "") + "c FROM t3 WHERE c IS NOT NULL AND " +
                             Condition({&tables_[2]}, false) + ")";
    return {text, text, false};
  }

  // TOP n and the statement's row limit, or neither; SQLite's LIMIT is the smaller.
  void AddLimits(TStatementPair& pair) {
    const int top = rng_() % 3 == 0 ? static_cast<int>(rng_() % 5) : -1;
    pair.maxRows = rng_() % 4 == 0 ? static_cast<int32_t>(rng_() % 5) : -1;
    if (top >= 0) pair.korvel += " TOP " + std::to_string(top);
    int limit = top;
    // With TOP 3 and maxRows 1 SQLite gets LIMIT 1; with maxRows 2 and no TOP it gets LIMIT 2. A
    // plain minimum would let the -1 of a missing limit win.
    if (pair.maxRows >= 0) limit = limit < 0 ? pair.maxRows : std::min(limit, pair.maxRows);
    if (limit >= 0) pair.sqlite += " LIMIT " + std::to_string(limit);
  }

  TStatementPair OrderedSelect() {
    const TTable& table = tables_[0];
    // "/" of integers is a float quotient here; "+" of texts counts NULL as empty.
    const std::string columns = "SELECT id, a + b AS e, b * 3 - a AS w, s, f * 2 AS g, ";
    std::string korvel = columns + "a / 2 AS q, s + 'x' AS t FROM t1";
    std::string sqlite = columns + "a / 2.0 AS q, COALESCE(s, '') || 'x' AS t FROM t1";
    if (rng_() % 2) {
      const std::string where = " WHERE " + Condition({&table}, false);
      korvel += where;
      sqlite += where;
    }
    static const char* const kKeys[] = {"e", "w", "s", "g", "q", "t"};
    const std::string key = kKeys[rng_() % 6];
    // The id after the key settles ties, so rows can be compared in place. Where NULL keys sort,
    // ascending and descending, must therefore agree as well.
    const std::string order = " ORDER BY " + key + (rng_() % 2 ? " DESC" : "") + ", id";
    TStatementPair pair{korvel + order, sqlite + order, true};
    AddLimits(pair);
    return pair;
  }

  // Only t1 and t2 have a column a, hence the choice between two. Each group has its own a, so
  // ordering by it leaves no ties.
  TStatementPair GroupOrderedSelect() {
    const TTable& table = tables_[rng_() % 2];
    const std::string text = "SELECT a, COUNT(*), SUM(id) FROM " + table.name + " GROUP BY a ORDER BY a" +
                             std::string(rng_() % 2 ? " DESC" : "");
    TStatementPair pair{text, text, true};
    AddLimits(pair);
    return pair;
  }

  // Ordering by both selected columns leaves no ties, as DISTINCT lets each pair appear once.
  TStatementPair DistinctOrderedSelect() {
    const TTable& table = tables_[rng_() % 3];
    const std::string first = table.columns[1].name;
    const std::string second = table.columns[2].name;
    const std::string text = "SELECT DISTINCT " + first + ", " + second + " FROM " + table.name + " ORDER BY " + first +
                             (rng_() % 2 ? " DESC" : "") + ", " + second;
    TStatementPair pair{text, text, true};
    AddLimits(pair);
    return pair;
  }

  // The ORDER BY belongs to the whole union, not to its second SELECT. It covers both columns, so
  // the order of the merged rows is fixed.
  TStatementPair UnionOrderedSelect() {
    const std::string text = "SELECT a, s FROM t1 WHERE " + Condition({&tables_[0]}, false) +
                             " UNION SELECT a, s FROM t2 ORDER BY a" + std::string(rng_() % 2 ? " DESC" : "") + ", s";
    TStatementPair pair{text, text, true};
    AddLimits(pair);
    return pair;
  }

  // SQLite gets the running sum as a window over the group sums: groups 1 and 2 with sums 3 and 4
  // give 3 and 7. The engine's text has no ORDER BY, yet rows are compared in order, so its groups
  // must come out sorted by a.
  TStatementPair RunningSumSelect() {
    const std::string where = rng_() % 2 ? " WHERE " + Condition({&tables_[0]}, false) : "";
    return {"SELECT a, RUNSUM(b) FROM t1" + where + " GROUP BY a",
            "SELECT a, SUM(SUM(b)) OVER (ORDER BY a) FROM t1" + where + " GROUP BY a ORDER BY a", true};
  }

  // The joins are plain equalities in the WHERE, and the optional condition may touch all three
  // tables. The rows must not depend on how the engine orders the joins.
  TStatementPair CommaJoinSelect() {
    std::string text = "SELECT t1.id, t2.id, t3.id FROM t1, t2, t3 WHERE t1.a = t2.a AND t2.c = t3.c";
    if (rng_() % 2) text += " AND " + Condition({&tables_[0], &tables_[1], &tables_[2]}, true);
    return {text, text, false};
  }

  // a + b is NULL when either side is, so such a row is left out of SUM but still counted by
  // COUNT(*).
  TStatementPair ExpressionAggregateSelect() {
    const bool grouped = rng_() % 2;
    std::string text = std::string("SELECT ") + (grouped ? "s, " : "") + "SUM(a + b), COUNT(*), MAX(f * 2) FROM t1";
    if (rng_() % 2) text += " WHERE " + Condition({&tables_[0]}, false);
    if (grouped) text += " GROUP BY s";
    return {text, text, false};
  }

  // Writes each row as one line, cells joined by "|", to match the strings Query returns. The
  // format follows the type of each value, not the column's declaration.
  std::vector<std::string> SqliteRows(const std::string& text) {
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, text.c_str(), -1, &query, nullptr), SQLITE_OK) << sqlite3_errmsg(db_) << "\n" << text;
    std::vector<std::string> rows;
    // The EXPECT above records a failed prepare but does not stop, and then there is no statement
    // to step through.
    if (query == nullptr) return rows;
    while (sqlite3_step(query) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(query); ++i) {
        if (i) line += "|";
        switch (sqlite3_column_type(query, i)) {
          case SQLITE_NULL: line += "NULL"; break;
          case SQLITE_INTEGER: line += std::to_string(sqlite3_column_int64(query, i)); break;
          case SQLITE_FLOAT: {
            char buffer[64];
            // Six significant digits hide differences in the last bits of averages and quotients.
            // A float 3.0 prints as "3", just like the integer, so a mere difference in number
            // type is not reported.
            std::snprintf(buffer, sizeof buffer, "%.6g", sqlite3_column_double(query, i));
            line += buffer;
            break;
          }
          default: line += reinterpret_cast<const char*>(sqlite3_column_text(query, i));
        }
      }
      rows.push_back(line);
    }
    sqlite3_finalize(query);
    return rows;
  }

  // An engine error is recorded as a failure with the seed and text, and the rows are then not
  // compared. Sorting happens only where the order is open.
  void Compare(const TStatementPair& pair, bool live, uint32_t seed) {
    std::vector<std::string> expected = SqliteRows(pair.sqlite);
    std::vector<std::string> actual;
    try {
      actual = Query(pair.korvel, live, pair.maxRows);
    } catch (const EKORVELEngineError& e) {
      ADD_FAILURE() << "seed " << seed << (live ? " live" : "") << ": " << pair.korvel << "\n  raised " << e.ErrorCode
                    << " " << e.ErrorMessage;
      return;
    }
    if (!pair.ordered) {
      std::sort(expected.begin(), expected.end());
      std::sort(actual.begin(), actual.end());
    }
    EXPECT_EQ(actual, expected) << "seed " << seed << (live ? " live" : "") << ": " << pair.korvel;
  }

  std::mt19937 rng_;
  std::vector<TTable> tables_;
};

// Twenty fixed seeds with 40 statements each, and each statement run with `live` off and on: 1600
// comparisons when nothing fails.
TEST_F(OracleTest, RandomSelectsAgreeWithSqlite) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    // Seeding before BuildTables makes the seed decide tables and statements alike, so the seed in
    // a failure message is enough to get the same case again.
    rng_.seed(seed);
    // Starts each seed with empty databases; otherwise the second CREATE TABLE t1 would fail. The
    // first TearDown pairs with the SetUp GoogleTest has already run, and the last SetUp with its
    // closing TearDown.
    TearDown();
    SetUp();
    BuildTables();
    for (int i = 0; i < 40; ++i) {
      TStatementPair pair;
      // The modulus must equal the number of cases, default included; a new statement shape needs
      // it raised or would never be drawn.
      switch (rng_() % 13) {
        case 0: pair = SingleTableSelect(); break;
        case 1: pair = GroupedSelect(); break;
        case 2: pair = DistinctSelect(); break;
        case 3: pair = JoinSelect(); break;
        case 4: pair = UnionSelect(); break;
        case 5: pair = SubSelect(); break;
        case 6: pair = OrderedSelect(); break;
        case 7: pair = GroupOrderedSelect(); break;
        case 8: pair = DistinctOrderedSelect(); break;
        case 9: pair = UnionOrderedSelect(); break;
        case 10: pair = RunningSumSelect(); break;
        case 11: pair = CommaJoinSelect(); break;
        default: pair = ExpressionAggregateSelect(); break;
      }
      Compare(pair, false, seed);
      Compare(pair, true, seed);
      // Stops after the first statement that differs, once both of its runs are reported, so that
      // later failures do not bury it.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace korvel::test
