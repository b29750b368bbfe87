#pragma once
// TResultField: one item of a select list: a column, an aggregate over a column or
// an expression, with the name it takes in the result.

#include <cstdint>
#include <string>

#include "engine/expr/ExpressionTree.h"

namespace korvel {

class TDataQuery;
class TSourceTable;

// TResultField.AggregateKind
enum ResultAggregateKind : uint8_t {
  rakNone = 0,
  rakSum = 1,
  rakRunSum = 2,
  rakMin = 3,
  rakMax = 4,
  rakAvg = 5,
  rakCount = 6,
};

// The aggregate kind of an aggregate call's operator; rakNone for other operators.
uint8_t ResultAggregateKindOf(uint8_t op);

class TResultField {
 public:
  explicit TResultField(TDataQuery* query) : Query(query) {}
  virtual ~TResultField() { FreeExpression(Expression); }
  TResultField(const TResultField&) = delete;
  TResultField& operator=(const TResultField&) = delete;

  // Stores the column name; while no display name is set and the name is not "*",
  // it becomes the display name too.
  void SetName(const std::string& name);

  TDataQuery* Query;
  TSourceTable* SourceTable = nullptr;  // filled by the executor
  std::string ColumnName;               // a plain column reference's name, or "*"
  int16_t SourceFieldNumber = 0;
  std::string TableAlias;  // the correlation or table name written before "."
  uint8_t ExpressionType = 0;
  uint8_t ExpressionSubType = 0;
  uint8_t ExpressionSize = 0;
  uint8_t ExpressionScale = 0;
  std::string DisplayName;
  uint8_t DefaultName = 1;  // cleared by AS
  int16_t ResultFieldNumber = 0;
  uint8_t ResultType = 0;
  uint8_t ResultSubType = 0;
  uint8_t ResultSize = 0;
  uint8_t ResultScale = 0;
  uint8_t IsExpression = 0;
  uint8_t AggregateKind = rakNone;
  uint16_t AvgCountFieldNumber = 0;  // the hidden count field of an AVG
  uint8_t CountStar = 0;
  std::string ExpressionText;
  TExpToken* Expression = nullptr;  // owned
};

}  // namespace korvel
