/*
 * Holds the list of databases an installation needs and the schema and starting rows of each kind.
 * InstalledDatabases names the files, MakeTablesOf fills a new one by its kind, and TablesOf gives
 * the table names that an existing one is checked against. Making and checking read the same
 * arrays, so a table added to an array reaches both. The system database also gets SA's row, the
 * key rows and the row of the first subsystem.
 */
#include "shell/installation/InstalledDatabases.h"

#include <iterator>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/text/Gbk.h"

namespace shell {
namespace {


// The kind picks both the tables made and the tables checked for, so two files of one kind, such
// as TOVU_TEMPLATE.mdb and TOVU_DAT01.mdb, start out alike.
const InstalledDatabase kDatabases[] = {
    {"TOVU_SYS.mdb", DatabaseKind::System},          {"TOVU_DZ.mdb", DatabaseKind::Empty},
    {"Template.mdb", DatabaseKind::Empty},           {"TOVU_TEMPLATE.mdb", DatabaseKind::Subsystem},
    {"TOVU_DAT01.mdb", DatabaseKind::Subsystem},
};

// The system database's own tables. Text widths hold what the programs write: a hash
// string for a password, the subsystem database's name "TOVU_DATnn", a subsystem name
// of up to 30 characters; log values of any length.
const TableDefinition kSystemTables[] = {
    {"TOVU_User",
     "Login_Name varchar(20), User_Password varchar(255), CurrentSubSys varchar(10), "
     "CurrentQueryOutFormat varchar(50), Group_Name varchar(50), Status INTEGER, Log_Flag varchar(2)",
     "Login_Name"},
    {"Tovu_UserGroup",
     "Group_name varchar(50), Group_MenuRunRight TEXT, Group_SubSysRight_Store image, Group_DBRight image, "
     "Group_RcdRight_Store image",
     "Group_name"},
    {"TOVU_Log",
     "FAUTONO INT IDENTITY(1,1), FType INTEGER, Login_Name varchar(20), Machine_Name Varchar(50), "
     "Operate_Date varchar(20), Operate_Time varchar(20), Operate_module varchar(100), Identity_Value varchar(100), "
     "Operate_DB varchar(50), Operate_Set varchar(50), Operate_Field varchar(50), Value_BeforeOperate TEXT, "
     "Value_AfterOperate TEXT, FMemo TEXT",
     "FAUTONO"},
    {"TOVU", "FKeyName varchar(20), FKeyValue varchar(255)", "FKeyName"},
    {"TOVU_SysName", "NAME varchar(30), ANO varchar(2), SC varchar(1), USED decimal(3)", "NAME"},
};

// The rows the programs read and update but never insert.
const char* const kKeyNames[] = {"SysName", "SysPath",     "UserUnit", "AuthorsUnit",
                                 "Authors", "InspectUnit", "SysTovu",  "SysVersion"};

// The system name of a new installation.
const char* const kDefaultSystemName = "Tovusys";

// Catalogue tables of the system database.
const char* const kSystemCatalogueTables[] = {"Stan", "DzList"};

// The template tables a subsystem database gets from the catalogue.
const char* const kSubsystemCatalogueTables[] = {"Stan", "STANV", "CXTJ", "CXTJ_MASTER", "CXJG",
                                                 "CXJG_MASTER", "TBLIST", "ZHGS", "ZHGS_MASTER", "XHK",
                                                 "SBGS", "SBGS_MASTER", "TJLIST"};

// Tables come first because the inserts below need them. Nothing here undoes a partial result: an
// exception from a statement leaves the earlier tables in the file, and the caller discards that
// file.
void MakeSystemTables(TADOConnection* connection, const std::string& saPasswordHash) {
  for (const TableDefinition& table : kSystemTables) connection->Execute(CreateTableStatement(table));
  for (const char* name : kSystemCatalogueTables) CreateTableIfAbsent(connection, name);
  // SA starts in TOVU_DAT01, which is the name of the first subsystem's database file without its
  // extension; the two have to stay equal.
  connection->Execute(
      "INSERT INTO TOVU_User (Login_Name, User_Password, CurrentSubSys, CurrentQueryOutFormat, Group_Name, Status, "
      "Log_Flag) VALUES ('SA', " +
      platform::access::QuoteText(saPasswordHash) + ", 'TOVU_DAT01', '', '', 0, '0')");
  // Each key needs its row from the start, since an update of an absent row would change nothing.
  // SysName gets the default name and the other seven keys get an empty text.
  for (const char* key : kKeyNames) {
    // The system name that 系统环境 shows is the product's name.
    const std::string value = std::string(key) == "SysName" ? kDefaultSystemName : "";
    connection->Execute("INSERT INTO TOVU (FKeyName, FKeyValue) VALUES (" + platform::access::QuoteText(key) + ", " +
                        platform::access::QuoteText(value) + ")");
  }
  static const std::string kFirstSubsystem = platform::Gbk("子系统01");
  // ANO '01' is the number that ends TOVU_DAT01, so this row, SA's current subsystem and the
  // database file describe the same subsystem.
  connection->Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES (" + platform::access::QuoteText(kFirstSubsystem) +
                      ", '01', '0', 0)");
}

// The catalogue supplies 13 tables and three functions of their own make the rest. A table added
// by such a function also needs its name in TablesOf, or a later check will not miss it.
void MakeSubsystemTables(TADOConnection* connection) {
  for (const char* name : kSubsystemCatalogueTables) CreateTableIfAbsent(connection, name);
  CreateXLSTable(connection);
  CreateXLSMasterTable(connection);
  CreateCutListTable(connection);
}

}  // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it.
std::span<const InstalledDatabase> InstalledDatabases() { return kDatabases; }

// System gives 5 + 2 = 7 names and Subsystem 13 + 3 = 16.
std::vector<std::string> TablesOf(DatabaseKind kind) {
  std::vector<std::string> tables;
  switch (kind) {
    case DatabaseKind::System:
      for (const TableDefinition& table : kSystemTables) tables.push_back(table.name);
      tables.insert(tables.end(), std::begin(kSystemCatalogueTables), std::end(kSystemCatalogueTables));
      break;
    case DatabaseKind::Subsystem:
      tables.assign(std::begin(kSubsystemCatalogueTables), std::end(kSubsystemCatalogueTables));
      // These literals stand for the tables of the three Create calls in MakeSubsystemTables,
      // which no array lists.
      tables.insert(tables.end(), {"XLS", "XLS_MASTER", "CutList"});
      break;
    case DatabaseKind::Empty:
      break;
  }
  return tables;
}

// Only the System kind uses the hash; for the others the argument may be empty.
void MakeTablesOf(DatabaseKind kind, TADOConnection* connection, const std::string& saPasswordHash) {
  switch (kind) {
    case DatabaseKind::System:
      MakeSystemTables(connection, saPasswordHash);
      break;
    case DatabaseKind::Subsystem:
      MakeSubsystemTables(connection);
      break;
    case DatabaseKind::Empty:
      break;
  }
}

}  // namespace shell
