/*
 * Serves one value at a time from a stretch of rows held for its column. Read looks for the row id
 * in that stretch and has ReadStretch refill it when the id is absent or the connection's moment
 * has moved on. ReadStretch fills rowids, found and bytes slot for slot, so one index addresses
 * all three.
 */
#include "platform/access/BlobReadAhead.h"

#include <algorithm>
#include <numeric>

#include "platform/access/AccessError.h"
#include "platform/access/AccessRowStore.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"

namespace platform::access {
namespace {

// A slot starts as kMissing and leaves that state only when the query returns its row.
enum Found : uint8_t { kMissing, kNull, kValue };

}  // namespace

void BlobReadAhead::Reset() { stretches_.clear(); }

std::string_view BlobReadAhead::Read(TADOConnection& connection, const AccessRowStore& rows, size_t row, size_t column,
                                     const AccessColumn& shape) {
  // Growing may move the stretches, so the reference is taken after it.
  if (stretches_.size() <= column) stretches_.resize(column + 1);
  Stretch& stretch = stretches_[column];
  const int64_t rowid = rows.RowId(row);
  // The size stands for "not found", as std::find reports it, so a stale stretch and an absent row
  // id both lead to a new read.
  size_t at = stretch.rowids.size();
  if (stretch.valid && stretch.moment == connection.Now())
    at = static_cast<size_t>(std::find(stretch.rowids.begin(), stretch.rowids.end(), rowid) - stretch.rowids.begin());
  if (at == stretch.rowids.size()) {
    ReadStretch(connection, rows, row, column, shape, stretch);
    // ReadStretch puts the row asked for first.
    at = 0;
  }
  // A row read ahead and found gone raises only here, when it is itself asked for.
  if (stretch.found[at] == kMissing) RaiseAccessError(kRowNotLocated);
  return stretch.found[at] == kNull ? std::string_view() : std::string_view(stretch.bytes[at]);
}

// Reads the value of the row and of the rows after it whose value is not read, as many
// as the stretch takes now; the next stretch takes as many as the budget holds of the
// largest value of this one.
void BlobReadAhead::ReadStretch(TADOConnection& connection, const AccessRowStore& rows, size_t row, size_t column,
                                const AccessColumn& shape, Stretch& stretch) {
  // Stays false until the end, so an exception midway leaves no half-filled stretch to serve from.
  stretch.valid = false;
  stretch.rowids.clear();
  for (size_t r = row; r < rows.Count() && stretch.rowids.size() < stretch.nextRows; ++r)
    if (r == row || rows.Kind(r, column) == AccessCell::BlobNotRead) stretch.rowids.push_back(rows.RowId(r));
  const size_t count = stretch.rowids.size();
  stretch.found.assign(count, kMissing);
  if (stretch.bytes.size() < count) stretch.bytes.resize(count);
  // The rows come back in the order of their row ids.
  std::vector<size_t> order(count);
  // Slots sorted by row id, for the binary search below, while rowids keeps the result's order:
  // ids 30, 10, 20 give 1, 2, 0.
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return stretch.rowids[a] < stretch.rowids[b]; });

  std::string sql = "SELECT rowid, " + QuoteIdentifier(shape.originColumn) + " FROM " +
                    QuoteIdentifier(shape.originTable) + " WHERE rowid IN (?";
  // The number of places is fixed, so the SQL text is the same for any count and one prepared
  // statement can serve them all.
  for (size_t i = 1; i < kMostRows; ++i) sql += ", ?";
  sql += ")";
  size_t largest = 0;
  {
    CachedStatement statement = connection.Prepare(sql, sql);
    // Places past count are bound to null, which IN matches with no row.
    for (size_t i = 0; i < kMostRows; ++i) {
      if (i < count) statement->BindInteger(static_cast<int>(i) + 1, stretch.rowids[i]);
      else statement->BindNull(static_cast<int>(i) + 1);
    }
    while (statement->Step()) {
      const int64_t rowid = statement->ColumnInteger(0);
      const auto place = std::lower_bound(order.begin(), order.end(), rowid,
                                          [&](size_t a, int64_t wanted) { return stretch.rowids[a] < wanted; });
      if (place == order.end() || stretch.rowids[*place] != rowid) continue;
      const AccessCell::Kind kind = statement->ColumnKind(1);
      if (kind == AccessCell::Null) {
        stretch.found[*place] = kNull;
        continue;
      }
      stretch.found[*place] = kValue;
      statement->ColumnBytesInto(1, kind, stretch.bytes[*place]);
      largest = std::max(largest, stretch.bytes[*place].size());
    }
  }
  // A largest value of 300000 bytes gives 1048576 / 300000 = 3 rows; one above the budget gives 0,
  // raised to 1; nulls alone give the full 64.
  stretch.nextRows = std::clamp<size_t>(kBudgetBytes / std::max<size_t>(largest, 1), 1, kMostRows);
  stretch.moment = connection.Now();
  stretch.valid = true;
}

}  // namespace platform::access
