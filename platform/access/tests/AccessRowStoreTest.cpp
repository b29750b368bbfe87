// The flat row store keeps every row's values as they were read or set, wherever its
// rows fall among its slot blocks: rows crossing from one block to the next, a store
// emptied and filled again with another width, rows wider than a block, and a row
// inserted at a block's edge and taken out again, or one from among the others; runs
// given back by one store and taken by the next. A value seen before more rows were
// read still shows the same bytes after.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/access/AccessRowStore.h"
#include "platform/access/SqliteStatement.h"

namespace platform::access::testing {
namespace {

// The value of row `row`, column `column` in these tests: every kind in turn, and a
// NULL now and then.
AccessCell Expected(size_t row, size_t column) {
  AccessCell cell;
  if ((row + column) % 11 == 0) return cell;
  const std::string tag = "r" + std::to_string(row) + "c" + std::to_string(column);
  switch (column % 4) {
    case 0: cell.kind = AccessCell::Integer, cell.integer = static_cast<int64_t>(row * 1000 + column); break;
    case 1: cell.kind = AccessCell::Real, cell.real = static_cast<double>(row) + 0.5; break;
    case 2: cell.kind = AccessCell::Text, cell.bytes = tag; break;
    default: cell.kind = AccessCell::Blob, cell.bytes = tag + std::string(1, '\0') + "b"; break;
  }
  return cell;
}

// A cell as text, for messages that say which value differs.
std::string Shown(const AccessCellView& cell) {
  switch (cell.kind) {
    case AccessCell::Null: return "null";
    case AccessCell::Integer: return "int " + std::to_string(cell.integer);
    case AccessCell::Real: return "real " + std::to_string(cell.real);
    case AccessCell::Text: return "text " + std::string(cell.bytes);
    case AccessCell::Blob: return "blob " + std::string(cell.bytes);
    default: return "unread";
  }
}

// Row `row` of the store holds Expected(`valuesOf`, column) in every column.
void ExpectRow(const AccessRowStore& rows, size_t row, size_t valuesOf) {
  for (size_t column = 0; column < rows.Columns(); ++column)
    ASSERT_EQ(Shown(rows.Cell(row, column)), Shown(Expected(valuesOf, column).View()))
        << "row " << row << ", column " << column;
}

// A statement giving `count` rows of `columns` values, each Expected(row, column), and
// the row's number after them as its row id.
class RowSource {
 public:
  RowSource(size_t columns, size_t count) {
    sqlite3_open(":memory:", &db_);
    std::string values;
    for (size_t column = 0; column < columns; ++column) {
      const std::string k = std::to_string(column);
      const std::string tag = "'r' || i || 'c" + k + "'";
      std::string value;
      switch (column % 4) {
        case 0: value = "i * 1000 + " + k; break;
        case 1: value = "i + 0.5"; break;
        case 2: value = tag; break;
        default: value = "cast(" + tag + " || char(0) || 'b' as blob)"; break;
      }
      values += "case when (i + " + k + ") % 11 = 0 then null else " + value + " end, ";
    }
    const std::string sql = "with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < " +
                            std::to_string(count) + ") select " + values + "i from n";
    statement_.emplace(db_, sql, sql);
  }
  ~RowSource() {
    statement_.reset();
    sqlite3_close(db_);
  }
  // Appends every row the statement gives to `rows`.
  void ReadInto(AccessRowStore& rows) {
    const std::vector<bool> unread(rows.Columns(), false);
    statement_->Rewind();
    while (statement_->Step())
      rows.AppendFromStatement(*statement_, unread, true, static_cast<int32_t>(rows.Count()) + 1);
  }

 private:
  sqlite3* db_ = nullptr;
  std::optional<SqliteStatement> statement_;
};

TEST(AccessRowStore, RowsReadAcrossManySlotBlocksKeepTheirValues) {
  // Seven columns do not divide a block, so rows stop short of each block's end.
  AccessRowStore rows;
  rows.Reset(7);
  RowSource source(7, 3000);
  source.ReadInto(rows);
  ASSERT_EQ(rows.Count(), 3000u);
  for (size_t row = 0; row < rows.Count(); ++row) {
    ExpectRow(rows, row, row);
    EXPECT_EQ(rows.RowId(row), static_cast<int64_t>(row));
    EXPECT_EQ(rows.Id(row), static_cast<int32_t>(row) + 1);
  }
  EXPECT_EQ(rows.IndexOfId(2500, true), 2499);
}

TEST(AccessRowStore, AValueSeenStaysAsMoreRowsAreRead) {
  AccessRowStore rows;
  rows.Reset(3);
  RowSource first(3, 1), more(3, 5000);
  first.ReadInto(rows);
  const AccessCellView seen = rows.Cell(0, 2);
  more.ReadInto(rows);
  EXPECT_EQ(std::string(seen.bytes), "r0c2");
  ExpectRow(rows, 0, 0);
  ExpectRow(rows, 5000, 4999);
}

TEST(AccessRowStore, AStoreEmptiedAndFilledAgainHoldsOnlyTheNewRows) {
  AccessRowStore rows;
  // Wide rows, then narrow ones, then none, then wide again: each fill past a block.
  for (const size_t columns : {30u, 3u, 0u, 41u}) {
    rows.Reset(columns);
    if (columns == 0) {
      rows.Insert(0, 1, 0);
      EXPECT_EQ(rows.Count(), 1u);
      continue;
    }
    RowSource source(columns, 2000);
    source.ReadInto(rows);
    ASSERT_EQ(rows.Count(), 2000u);
    ASSERT_EQ(rows.Columns(), columns);
    for (size_t row = 0; row < rows.Count(); ++row) ExpectRow(rows, row, row);
  }
}

TEST(AccessRowStore, RowsWiderThanASlotBlockAreKeptWhole) {
  const size_t columns = 9000;
  AccessRowStore rows;
  rows.Reset(columns);
  for (size_t row = 0; row < 3; ++row) {
    const size_t at = rows.Insert(row == 2 ? 1 : rows.Count(), static_cast<int32_t>(row), 0);
    for (size_t column = 0; column < columns; ++column) rows.Set(at, column, Expected(row, column).View());
  }
  ASSERT_EQ(rows.Count(), 3u);
  ExpectRow(rows, 0, 0);
  ExpectRow(rows, 1, 2);
  ExpectRow(rows, 2, 1);
  rows.Erase(1);
  ExpectRow(rows, 0, 0);
  ExpectRow(rows, 1, 1);
}

TEST(AccessRowStore, ARowTakenBackAtABlocksEdgeLeavesTheOthersAsTheyWere) {
  // 64 columns fill a block with whole rows, so the next row starts a new block.
  const size_t columns = 64;
  AccessRowStore rows;
  rows.Reset(columns);
  RowSource source(columns, 64);
  source.ReadInto(rows);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const size_t at = rows.Insert(rows.Count(), 100, 0);
    for (size_t column = 0; column < columns; ++column) rows.Set(at, column, Expected(500, column).View());
    rows.Erase(at);
  }
  // A row inserted in the middle takes the slots given back; the rows around it stay.
  const size_t at = rows.Insert(10, 200, 0);
  for (size_t column = 0; column < columns; ++column) rows.Set(at, column, Expected(700, column).View());
  ASSERT_EQ(rows.Count(), 65u);
  for (size_t row = 0; row < 10; ++row) ExpectRow(rows, row, row);
  ExpectRow(rows, 10, 700);
  for (size_t row = 11; row < 65; ++row) ExpectRow(rows, row, row - 1);
  EXPECT_EQ(rows.IndexOfId(200, false), 10);
  // A row taken out from among the others keeps its slots from a row inserted after.
  rows.Erase(0);
  const size_t last = rows.Insert(rows.Count(), 300, 0);
  for (size_t column = 0; column < columns; ++column) rows.Set(last, column, Expected(900, column).View());
  ExpectRow(rows, 9, 700);
  ExpectRow(rows, 63, 63);
  ExpectRow(rows, 64, 900);
}

TEST(AccessRowStore, RunsGivenBackHoldOnlyTheRowsOfTheStoreThatTakesThemNext) {
  // The large runs of an emptied or destroyed store serve the next store that reads
  // many rows, in another width; the rows it reads are its own, whatever the runs held.
  AccessRowStore later;
  {
    AccessRowStore first;
    first.Reset(7);
    RowSource wide(7, 20000);
    wide.ReadInto(first);
    first.Reset(5);
    RowSource again(5, 3000);
    again.ReadInto(first);
    ASSERT_EQ(first.Count(), 3000u);
    for (size_t row = 0; row < first.Count(); ++row) ExpectRow(first, row, row);
  }
  later.Reset(13);
  RowSource source(13, 12000);
  source.ReadInto(later);
  ASSERT_EQ(later.Count(), 12000u);
  for (size_t row = 0; row < later.Count(); ++row) ExpectRow(later, row, row);
}

}  // namespace
}  // namespace platform::access::testing
