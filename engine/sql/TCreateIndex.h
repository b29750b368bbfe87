#pragma once
// TCreateIndex: one index definition: CREATE INDEX, a PRIMARY KEY constraint (empty
// name), the ADD, REDEFINE or DROP of a primary key in ALTER TABLE, or a table's
// TEXT INDEX.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/expr/ExpressionTree.h"

namespace korvel {

class TDataQuery;

// TCreateIndex.Compression
enum IndexCompression : uint8_t { icNone = 0, icDupByte = 1, icTrailByte = 2, icFull = 3 };

class TCreateIndex {
 public:
  explicit TCreateIndex(TDataQuery* query) : Query(query) {}
  virtual ~TCreateIndex();
  TCreateIndex(const TCreateIndex&) = delete;
  TCreateIndex& operator=(const TCreateIndex&) = delete;

  // ColumnNames from the column nodes: a column's name, or a string constant's text.
  void CollectColumnNames();

  TDataQuery* Query;
  std::string IndexName;  // at most 30 characters are used
  std::vector<std::string> ColumnNames;
  uint8_t Descending = 0;
  uint8_t Unique = 0;
  uint8_t NoCase = 0;
  uint8_t Compression = icNone;
  uint8_t IsAdd = 0;
  uint8_t IsRedefine = 0;
  uint8_t IsDrop = 0;
  std::string LastColumnText;         // source text of the last column read
  std::vector<TExpToken*> ColumnNodes;  // owned
};

}  // namespace korvel
