#pragma once
// TSourceTable: one table a query reads or changes: a FROM or JOIN table, or the
// target of INSERT, UPDATE or DELETE. The parser names it; the executor opens its
// cursor on the database the name leads to.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/TTableJoin.h"

namespace korvel {

class TDataCursor;
class TDataDirectory;
class TDataQuery;

class TSourceTable {
 public:
  explicit TSourceTable(TDataQuery* query);
  // Frees the joins and the cursor and gives back the database use.
  virtual ~TSourceTable();
  TSourceTable(const TSourceTable&) = delete;
  TSourceTable& operator=(const TSourceTable&) = delete;

  // Stores the bare table name and the database it lies in: "Memory" for a MEMORY
  // table, the name's own folder when it has one, else the statement's database
  // folder. An empty Alias becomes the bare name. Only while the cursor is closed
  // and when the name differs from TableName.
  void SetTableName(std::string_view name);
  // Stores the correlation name while the cursor is closed, when it differs.
  void SetAlias(std::string_view name);

  bool CursorOpen() const;

  TDataQuery* Query;
  TDataDirectory* Database = nullptr;  // the use taken when the executor opens the table
  std::unique_ptr<TDataCursor> Cursor;
  uint8_t InMemory = 0;
  uint16_t JoinLevel = 0;
  int16_t TableNumber = 0;  // position among the statement's tables, from 1
  std::string DatabaseName;
  std::string TableName;
  std::string Alias;
  uint16_t RecordBufferSize = 0;
  std::vector<uint8_t> RecordBuffer;
  std::vector<std::unique_ptr<TTableJoin>> Joins;
  uint8_t AtEnd = 0;
};

// The two orders of source tables, both ascending, comparing the numbers unsigned.
bool TableNumberLess(const TSourceTable* a, const TSourceTable* b);
bool JoinLevelLess(const TSourceTable* a, const TSourceTable* b);

}  // namespace korvel
