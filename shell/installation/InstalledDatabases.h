#pragma once
// The Access databases that an installation's data folder provides for the
// information-management program, and what a new one holds:
//   TOVU_SYS.mdb        the system database: users (with the super user SA), groups,
//                       the operation log, the key/value table TOVU, the subsystem list
//                       with subsystem 01, the information architecture Stan and the
//                       code-library list DzList
//   TOVU_DZ.mdb         the code-table database, empty
//   Template.mdb        the starting point of a new subsystem database, empty (a template
//                       table in it would collide with the copy that fills a new subsystem)
//   TOVU_TEMPLATE.mdb   the empty template database and
//   TOVU_DAT01.mdb      subsystem 01: the template tables of the catalogue, XLS,
//                       XLS_MASTER and CutList, without rows

#include <span>
#include <string>
#include <vector>

#include "shell/databases/Ut_functions.h"

namespace shell {

enum class DatabaseKind { System, Empty, Subsystem };

struct InstalledDatabase {
  const char* file;  // name inside the data folder
  DatabaseKind kind;
};

// In the order the set-up step makes them.
std::span<const InstalledDatabase> InstalledDatabases();

// The tables a database of the kind holds when new.
std::vector<std::string> TablesOf(DatabaseKind kind);

// Makes the tables (and rows) of the kind in a new, empty database. SA's row keeps the
// hash string of its password.
void MakeTablesOf(DatabaseKind kind, TADOConnection* connection, const std::string& saPasswordHash);

}  // namespace shell
