#pragma once
// TGroupByField: one item of a GROUP BY list: a column, by name (with the
// correlation name written before ".") or by its 1-based place in the select list.

#include <cstdint>
#include <string>

namespace korvel {

class TDataQuery;

class TGroupByField {
 public:
  explicit TGroupByField(TDataQuery* query) : Query(query) {}
  virtual ~TGroupByField() = default;

  TDataQuery* Query;
  std::string ColumnName;
  std::string TableAlias;
  int16_t ColumnNumber = 0;  // select-list position when a number was written, else 0
};

}  // namespace korvel
