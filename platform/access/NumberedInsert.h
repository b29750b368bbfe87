#pragma once
// NumberedInsert: a one-row INSERT ... VALUES a program runs through the layer, made
// to give the table's identity columns their numbers itself: each identity value is
// the counter's next number, read in the same statement, so the row is written once
// (the guard lets it through while the connection grants numbering, see
// JetIdentity.h). The program's statement is kept as it is when its identity values
// are anything but absent, NULL or a parameter (which must then be bound null), when
// it inserts more rows or from a query, and when the table is one whose triggers
// number its rows themselves.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/JetIdentity.h"

namespace platform::access {

struct NumberedInsert {
  std::string table;  // the table inserted into ("" when the statement is kept as it is)
  std::string sql;    // the SQLite text that numbers the row ("" when kept as it is)
  // The "?" places (from 1) that stand for an identity value: numbered only when
  // bound null, since a value given is the program's own and the guard refuses it.
  std::vector<int> identityParameters;
};

// `identitiesOf` answers for the table the statement (SQLite text) inserts into.
NumberedInsert NumberInsert(std::string_view sqliteInsert,
                            const std::function<const TableIdentities&(std::string_view table)>& identitiesOf);

}  // namespace platform::access
