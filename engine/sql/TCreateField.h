#pragma once
// TCreateField: one column definition of CREATE TABLE, or one ADD, REDEFINE or DROP
// of a column in ALTER TABLE. The parsed column node carries the name and the type;
// Resolve copies them into the definition.

#include <cstdint>
#include <string>

#include "engine/expr/ExpressionTree.h"

namespace korvel {

class TDataQuery;

// TCreateField.CharCase
enum CreateFieldCharCase : uint8_t { fccNoChange = 0, fccLower = 1, fccUpper = 2 };

class TCreateField {
 public:
  explicit TCreateField(TDataQuery* query) : Query(query) {}
  virtual ~TCreateField() { FreeExpression(Expression); }
  TCreateField(const TCreateField&) = delete;
  TCreateField& operator=(const TCreateField&) = delete;

  // Takes the column's number, name, type and subtype from the parsed node, and
  // the declared length of a string (the node's size less its zero byte) or bytes
  // column, or the scale of a BCD column. A REDEFINE written as old name, new name
  // and type names the old column in ColumnName and the new name in NewName.
  void Resolve(int16_t number);

  TDataQuery* Query;
  std::string ColumnName;
  std::string NewName;
  int16_t Number = 0;
  uint8_t DataType = 0;
  uint8_t SubType = 0;
  uint8_t Size = 0;
  uint8_t Scale = 0;
  std::string Description;
  uint8_t DescriptionGiven = 0;
  uint8_t Required = 0;  // NOT NULL
  uint8_t RequiredGiven = 0;
  uint8_t CharCase = fccNoChange;
  uint8_t CharCaseGiven = 0;
  std::string MinValue;
  uint8_t MinValueGiven = 0;
  std::string MaxValue;
  uint8_t MaxValueGiven = 0;
  std::string DefaultValue;
  uint8_t DefaultValueGiven = 0;
  uint8_t IsAdd = 0;
  uint8_t IsRedefine = 0;
  uint8_t IsDrop = 0;
  int16_t NewPosition = 0;  // AT n; 0 none
  std::string ExpressionText;
  // Owned: the column node with name and type; for REDEFINE with a second
  // definition the node of the old name hangs below it (its Child).
  TExpToken* Expression = nullptr;
};

}  // namespace korvel
