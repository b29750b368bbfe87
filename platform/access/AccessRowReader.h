#pragma once
// AccessRowReader: the rows of one Jet query read forward, one row at a time, for a
// caller that goes through a result once (a copy from one database into another).
// Unlike a query, it keeps nothing of the rows it has passed: a blob is read with its
// row, and its bytes last until the next row. The columns are shaped as a query's
// fields are (AccessColumns.h), so a caller converts the cells as those fields would.
//
// The statement stays open while the reader lives (it holds the file's read lock then).

#include <cstddef>
#include <string>
#include <vector>

#include "platform/access/AccessColumns.h"
#include "platform/access/StatementCache.h"

namespace platform::access {

class TADOConnection;

class AccessRowReader {
 public:
  // Runs `jetSql` (a SELECT without parameters) on the connection and reads its first
  // row; raises as a query's Open does, for a failure up to and with the first row.
  AccessRowReader(TADOConnection& connection, const std::string& jetSql);

  const std::vector<AccessColumn>& Columns() const { return columns_; }
  // The index of the column of that name (case-insensitive), -1 when there is none.
  int FindColumn(const std::string& name) const;

  // Moves to the next row (the first at the first call); false after the last.
  // Raises EAccessError when the statement fails on its way.
  bool Next();
  // A value of the current row, as SQLite stored it (a blob read whole).
  const AccessCell& Cell(size_t column) const { return cells_[column]; }

 private:
  void ReadColumns();
  void ShapeByValues();
  void ReadCells();

  bool live_ = false;  // set before the statement: the SELECT is a live one
  CachedStatement statement_;
  std::vector<AccessColumn> columns_;
  std::vector<AccessCell> cells_;
  bool pending_ = false;  // the row stepped to is not handed out yet
  bool done_ = false;     // the last row was handed out
};

}  // namespace platform::access
