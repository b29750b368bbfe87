#pragma once
// TUpdateField: one target column of INSERT or of an UPDATE assignment; "*" stands
// for all columns of the table.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/TFieldDescriptor.h"
#include "engine/expr/ExpressionTree.h"

namespace korvel {

class TDataQuery;

class TUpdateField {
 public:
  explicit TUpdateField(TDataQuery* query) : Query(query) {}
  virtual ~TUpdateField() { FreeExpression(Expression); }
  TUpdateField(const TUpdateField&) = delete;
  TUpdateField& operator=(const TUpdateField&) = delete;

  TDataQuery* Query;
  TFieldDescriptor TargetField;  // filled by the executor
  std::string ColumnName;
  int16_t FieldNumber = 0;
  std::string TableAlias;
  std::vector<uint8_t> WorkingBytes;  // the executor's
  std::string ExpressionText;
  TExpToken* Expression = nullptr;  // owned
};

}  // namespace korvel
