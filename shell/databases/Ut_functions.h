#pragma once
// Ut_functions: database routines that the shell's units and the maintenance dialogs
// share: whether a table exists in an Access database, the built-in catalogue of table
// definitions from which template tables are made in a subsystem database, the
// creators of single tables, and pointing a connection at an Access file.
// Table names are compared with their ASCII letters upper-cased (GBK bytes unchanged).
// Every routine but OpenAccessConnection and DropAllCutTables lets a database failure
// reach its caller. Codes and table names read from data go into statements as bound
// values or quoted names, so they can only ever be a value or name a table.

#include <span>
#include <string>

namespace platform {
class TMemTable;
}
namespace platform::access {
class TADOConnection;
}

namespace shell {

using platform::access::TADOConnection;

// One table as the statements create it: its columns ("NAME varchar(8), ...") in Jet
// SQL and the columns of its primary key ("NAME" or "FCXTJ_NAME,FAUTONO").
struct TableDefinition {
  const char* name;
  const char* columns;
  const char* key;
};

// The catalogue that CreateTableIfAbsent knows, in catalogue order.
std::span<const TableDefinition> TableCatalogue();
// "CREATE TABLE <name> (<columns>, PRIMARY KEY(<key>))"
std::string CreateTableStatement(const TableDefinition& table);

// Whether the connection's user tables hold the name.
bool TableExists(const std::string& tableName, TADOConnection* connection);

// Makes the catalogue's table of that name unless the database has it; a name outside
// the catalogue makes nothing.
void CreateTableIfAbsent(TADOConnection* connection, const std::string& tableName);

// CutList, the list of cut tables, unless the database has it.
void CreateCutListTable(TADOConnection* connection);
// The master table of fixed query conditions on gDatConnection, unless it is there:
// an automatic FAUTONO and no XH (the catalogue's CXTJ_MASTER has both the other way;
// whichever routine makes the table first decides).
void CreateCXTJMasterTable();
// The catalogue's CXTJ on gDatConnection, unless it is there.
void CreateCXTJTable();
// XLS and XLS_MASTER, without asking first: a database that has the table already
// refuses the statement, and the error reaches the caller.
void CreateXLSTable(TADOConnection* connection);
void CreateXLSMasterTable(TADOConnection* connection);

// The type letter (ftype) of an item of the current subsystem's data dictionary stan
// (gDatConnection), by its code; empty when stan has no such row.
std::string GetFieldType(const std::string& itemCode);

// What the purge dialog shows while ClearAllSetData empties the information sets: its
// progress bar and the control that holds it.
class SetDataProgress {
 public:
  virtual ~SetDataProgress() = default;
  // Range 0 .. maximum; the control is shown.
  virtual void Start(int maximum) = 0;
  virtual void Step() = 0;
  // The control is hidden.
  virtual void Finish() = 0;
};

// Empties every information-set table of the current subsystem (stan rows of fmode "2",
// virtual sets left out), stopping at the first that cannot be emptied. With a progress
// display it counts the tables and ends with the message "清除完毕！".
void ClearAllSetData(SetDataProgress* progress);

// Drops every table the list of cut tables CutList names on gDatConnection, then empties
// the list. Reports nothing: a table that is gone, or a database without CutList, is
// passed over.
void DropAllCutTables();

// Points the connection at the Access file (Windows form) and opens it: false, with the
// connection closed, when the file cannot be opened. Raises nothing. The user name and
// the password are accepted and not used.
bool OpenAccessConnection(TADOConnection* connection, const std::string& file, const std::string& user,
                          const std::string& password);
// The same, raising when the file cannot be opened (a Windows Access file, a damaged or
// missing one): a std::runtime_error whose text says so in the programs' words, naming
// the file as the user knows it (platform::ShownPath).
void OpenAccessDatabase(TADOConnection* connection, const std::string& file);

// The join of the information sets of a comma-separated FROM list on their identity
// column A0000. When the main set occurs in the list text: "(M.A0000 = T.A0000)" for
// every other set T, joined with " And "; otherwise the sets are chained pairwise,
// "T.A0000 = P.A0000" with P the set before T. One set, or none, gives the empty text.
// Blanks around the entries and empty entries are skipped.
std::string BuildA0000Join(const std::string& fromList, const std::string& mainSetCode);

// The rights tables of a user group, read from the group's row of Tovu_UserGroup in the
// system database (gSysConnection) by the group's name, a bound parameter. Each empties
// its table first and then loads the stored stream (permitted subsystems, data rights
// sorted on "fcode", record-access conditions); a missing row, or for the data rights an
// empty column, leaves the table empty. A stream that cannot be read raises
// EConvertError naming the group and the column; the table is then empty, with the
// definitions it had before.
void LoadGroupSubSysRight(platform::TMemTable* table, const std::string& groupName);
void LoadGroupDBRight(platform::TMemTable* table, const std::string& groupName);
void LoadGroupRcdRight(platform::TMemTable* table, const std::string& groupName);

}  // namespace shell
