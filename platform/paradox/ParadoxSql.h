#pragma once
// The local SQL that the programs run on a folder of Paradox tables:
//   Create Table name ( column type, ..., Primary Key(column, ...) )
//     name bare or quoted with its extension ('A51.DB'); types Varchar(n),
//     Integer, AUTOINC, Float, Decimal(p[,s]), BLOB(n,1) (memo) and
//     BLOB(n,2) (binary); the key's columns lead the table, in order.
//   Delete From name
//   Select * From name [Where column = :parameter]
//   Select Count(*) As alias From name
// Keywords and type names are matched without regard to case. Anything else raises
// EDBEngineError kDbiInvalidRequest naming what was not understood.

#include <string>

#include "platform/paradox/ParadoxSchema.h"

namespace platform {

struct ParadoxStatement {
  enum class Kind { CreateTable, DeleteFrom, SelectAll, SelectCount };
  Kind StatementKind = Kind::SelectAll;
  std::string Table;
  ParadoxSchema Schema;        // Create Table
  std::string WhereField;      // Select *: empty without a Where clause
  std::string WhereParameter;  // the parameter's name, without its colon
  std::string CountAlias;      // Select Count(*)
};

ParadoxStatement ParseParadoxSql(const std::string& sql);

// Refuses (kDbiInvalidRequest) a table name that could reach outside its folder or
// is empty: one holding "\", "/", ":" or "..".
void CheckParadoxTableName(const std::string& name);

}  // namespace platform
