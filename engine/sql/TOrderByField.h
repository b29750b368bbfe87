#pragma once
// TOrderByField: one item of an ORDER BY list: a column, by name (with the
// correlation name written before ".") or by its 1-based place in the select list.

#include <cstdint>
#include <string>

namespace korvel {

class TDataQuery;

class TOrderByField {
 public:
  explicit TOrderByField(TDataQuery* query) : Query(query) {}
  virtual ~TOrderByField() = default;

  TDataQuery* Query;
  std::string ColumnName;
  std::string TableAlias;
  int16_t ColumnNumber = 0;  // select-list position when a number was written, else 0
  uint8_t Descending = 0;
};

}  // namespace korvel
