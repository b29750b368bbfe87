#pragma once
// TUpdateValue: one value of INSERT ... VALUES or of an UPDATE assignment.

#include <string>

#include "engine/expr/ExpressionTree.h"

namespace korvel {

class TDataQuery;

class TUpdateValue {
 public:
  explicit TUpdateValue(TDataQuery* query) : Query(query) {}
  virtual ~TUpdateValue() { FreeExpression(Expression); }
  TUpdateValue(const TUpdateValue&) = delete;
  TUpdateValue& operator=(const TUpdateValue&) = delete;

  TDataQuery* Query;
  std::string ExpressionText;
  TExpToken* Expression = nullptr;  // owned
};

}  // namespace korvel
