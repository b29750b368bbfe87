#pragma once
// TExpressionLinks: what the checker and the evaluator reach through the owner of an
// expression (a table cursor for filters, an SQL statement for its clauses): the
// column values of the record being evaluated, text searches on the table a column
// belongs to, and sub-selects. The cursor and the statement live in the layers above
// and implement this interface there, so this layer never includes their headers.
//
// A node's table link (TExpToken::SourceTable) is whatever the owner's column
// callback stored in it: a cursor, or a source table of a statement. Only the owner
// knows which, so every request about a link goes back to the owner.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/expr/TExpToken.h"

namespace korvel {

// Type check: resolves the column named by the node's column name (and correlation
// name). On success fills the field number, type, subtype, size and scale (and may
// link the node to its table) and returns true; false when no such column exists.
using ColumnResolver = std::function<bool(TExpToken& column)>;
// Evaluation: fills the copy of a column node with the column's value in the record
// (value, size and null flag; a string's or memo's size is its length + 1).
using ColumnReader = std::function<void(const void* recordData, TExpToken& column)>;

class TExpressionLinks {
 public:
  virtual ~TExpressionLinks() = default;

  // ---- Type check (SQL statements) ----
  // Number of result columns of a sub-select.
  virtual int32_t SubSelectColumnCount(TDataQuery* /*query*/) { return 1; }
  // Types the sub-select node from the sub-select's result column; false when that
  // column cannot be resolved.
  virtual bool ResolveSubSelectColumn(TDataQuery* /*query*/, TExpToken& /*node*/) { return false; }
  // LASTAUTOINC / IDENT_CURRENT: a statement makes a source table for the named
  // table and returns its link; a cursor returns nullptr.
  virtual void* AddAutoIncSource(std::string_view /*tableName*/) { return nullptr; }

  // ---- Evaluation ----
  // TEXTSEARCH / TEXTOCCURS on the table behind `tableLink`, over the field with the
  // column's field number, with the column's value in this record.
  virtual bool TextSearch(void* /*tableLink*/, uint16_t /*fieldNumber*/, std::string_view /*searchText*/,
                          const TExpToken& /*columnValue*/) {
    return false;
  }
  virtual int32_t TextOccurs(void* /*tableLink*/, uint16_t /*fieldNumber*/, std::string_view /*searchText*/,
                             const TExpToken& /*columnValue*/) {
    return 0;
  }
  // The last auto-increment value of the table behind the link.
  virtual int32_t LastAutoInc(void* /*tableLink*/) { return 0; }
  // IN (SELECT ...): filters the sub-select's result cursor by `condition` (tested
  // value = sub-select column, both evaluated) and tells whether a record remains.
  virtual bool SubSelectHasMatch(TDataQuery* /*query*/, TExpToken& /*condition*/) { return false; }
};

}  // namespace korvel
