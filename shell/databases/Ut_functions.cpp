/*
 * Keeps table layouts as data and runs the shell's maintenance work on Access databases: creating
 * tables, clearing or dropping a subsystem's data, opening files and building join conditions. A
 * table is made by passing its definition through CreateTableStatement to the connection's
 * Execute, in several routines only after TableExists has said no. Routines without a connection
 * parameter work on gDatConnection, which must be set and open before they are called.
 * OpenAccessDatabase reports failure by raising, and OpenAccessConnection wraps it for callers
 * that want a bool.
 */
#include "shell/databases/Ut_functions.h"

#include <exception>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/access/ConnectionString.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/Ut_string.h"

namespace shell {
namespace {

// Each entry holds the table name, the column list and the key columns. CreateTableStatement
// pastes all three into the SQL unchanged, so a key may name only columns of its own entry.
// CatalogueEntry returns the first match, so a second entry under the same name would never be
// found.
const TableDefinition kCatalogue[] = {
    {"CXJG",
     "FCXJG_NAME varchar(50), FAUTONO INT IDENTITY(1,1), FNAME varchar(6), DNAME varchar(20), WIDTH decimal(3), "
     "XH decimal(2), DM varchar(3), USERNAME varchar(10), REM varchar(20), EXP varchar(40)",
     "FCXJG_NAME,FAUTONO"},
    {"CXJG_MASTER", "FCXJG_NAME varchar(50), XH INTEGER, FAUTONO INT IDENTITY(1,1), FMEMO TEXT", "FCXJG_NAME"},
    {"CXTJ",
     "FCXTJ_NAME varchar(50), FAUTONO INT IDENTITY(1,1), FNAME varchar(6), DNAME varchar(4), LOP varchar(3), "
     "COP INTEGER, VALUE1 varchar(20), VALUE2 varchar(20), FLEN INTEGER, USENAME varchar(10), REM varchar(30)",
     "FCXTJ_NAME,FAUTONO"},
    {"CXTJ_MASTER", "FCXTJ_NAME varchar(50), XH INTEGER, FAUTONO INTEGER, FMEMO TEXT", "FCXTJ_NAME"},
    {"DZ1", "NAME varchar(16), DDZ varchar(16), SDZ varchar(12)", "NAME"},
    {"DZLIST", "NAME varchar(8), HZMS varchar(30), NOLEN decimal(2), DZLEN decimal(2), JCLEN decimal(2)", "NAME"},
    {"PIC",
     "FHINT varchar(40), FNAME varchar(10), FROW decimal(3), FCOL decimal(3), FLEN decimal(5), FDZ varchar(10), "
     "FTYPE varchar(1)",
     "FHINT,FNAME"},
    {"SBDW", "NAME varchar(40), SG decimal, DISKNUM decimal, SYSLabel varchar(5), TovuVersion Varchar(10)", "NAME"},
    {"SBGS",
     "FAUTONO INT IDENTITY(1,1), FNO integer, FMODE varchar(1), DNAME varchar(14), SNAME varchar(10), EXP varchar(30)",
     "FAUTONO"},
    {"SBGS_MASTER",
     "FAUTONO Integer, FXH Integer, FSBGS_NAME varchar(60), FMEMO varchar(60), Ftype varchar(2)", "FAUTONO"},
    {"STAN",
     "FCODE varchar(7), FMODE varchar(1), FNAME varchar(40), FTYPE varchar(1), FLEN decimal(5,1), FDZ varchar(15), "
     "FPICT varchar(2), AMEMO TEXT, FDefault varchar(40)",
     "FCODE"},
    {"STANV", "FDBF varchar(4), FCODE varchar(6), FNAME varchar(40)", "FDBF,FCODE"},
    {"TOVU_SysName", "NAME varchar(16), ANO varchar(2), SC varchar(1), USED decimal(3)", "NAME"},
    {"TBLIST",
     "FNO int, FNAME varchar(40), USERNAME varchar(10), BTM varchar(50), STB TEXT, ITEM TEXT, LPP INTEGER, "
     "PMODE varchar(3), FONT TEXT, RD TEXT, TBBS Image",
     "FNO"},
    {"USER1", "NAME varchar(11), PASSW varchar(11), FNO varchar(11), EXP varchar(60)", "NAME"},
    {"XHTJ",
     "FNO decimal(4), FMODE varchar(1), REMARK varchar(30), FD1 varchar(10), OP1 varchar(1), VAL1 varchar(16), "
     "FD2 varchar(10), OP2 varchar(1), VAL2 varchar(16)",
     "FNO"},
    {"XHK",
     "FNO decimal(4), FTYPE varchar(1), FNAME varchar(30), FF1 varchar(10), FS1 varchar(2), VAL11 varchar(16), "
     "VAL12 varchar(16), FF2 varchar(10), FS2 varchar(2), VAL21 varchar(16), VAL22 varchar(16), TJ varchar(254)",
     "FNO"},
    {"ZHGS",
     "FAUTONO INT IDENTITY(1,1), FNO decimal(2), FMODE varchar(1), DNAME varchar(10), DDZ varchar(8), "
     "SNAME varchar(20), SDZ varchar(8), EXP varchar(30)",
     "FAUTONO"},
    {"ZHGS_MASTER", "FAUTONO Integer, FXH Integer, FZHGS_NAME varchar(30), FMEMO varchar(60)", "FAUTONO"},
    {"TJLIST", "FNO varChar(6), FNAME varChar(40), FTJBS image, FTJHTJ TEXT, FTJLTJ TEXT, FTJAithmetic TEXT", "FNO"},
    {"UNITDICT", "FCODE varChar(30), XH INTEGER, FMODE varChar(1), DZ varChar(20), FCAPTION varChar(40)", "FCODE"},
};

// DropAllCutTables reads Cut_NAME from this table and takes each value as the name of a table to
// drop.
const TableDefinition kCutList = {"CutList",
                                  "Cut_NAME VARCHAR(40), Cut_Describe VARCHAR(40), JRNum INTEGER, Cut_Where TEXT",
                                  "Cut_NAME"};
// Differs from the catalogue's CXTJ_MASTER although the name is the same apart from case: there is
// no XH, and FAUTONO numbers itself. CreateCXTJMasterTable uses this layout, CreateTableIfAbsent
// the catalogue's.
const TableDefinition kCXTJMaster = {"CXTJ_Master", "FCXTJ_NAME VARCHAR(50), FAUTONO INT IDENTITY(1,1), FMEMO TEXT",
                                     "FCXTJ_NAME"};
// Neither this definition nor kXLSMaster is in kCatalogue, so CreateTableIfAbsent creates nothing
// when given their names.
const TableDefinition kXLS = {
    "XLS",
    "FAUTONO INT IDENTITY(1,1), FNO int, FDate varChar(10), FNAME varChar(50), FFILE image, UserGroupName varChar(50)",
    "FAUTONO"};
const TableDefinition kXLSMaster = {"XLS_MASTER",
                                    "FAUTONO INT IDENTITY(1,1), FNO int, FTEMPLATENAME varChar(50), PMODE varChar(3)",
                                    "FAUTONO"};

const TableDefinition* CatalogueEntry(const std::string& tableName) {
  // Both sides are upper-cased, so "stan" finds STAN. The pointer returned leads into the static
  // array and stays valid for the whole run.
  const std::string wanted = platform::GbkUpperAscii(tableName);
  for (const TableDefinition& table : kCatalogue) {
    if (platform::GbkUpperAscii(table.name) == wanted) return &table;
  }
  return nullptr;
}

// Only the name is checked: an existing table stays as it is, even when its columns differ from
// the definition.
void CreateUnlessPresent(TADOConnection* connection, const TableDefinition& table) {
  if (!TableExists(table.name, connection)) connection->Execute(CreateTableStatement(table));
}

}  // namespace

std::span<const TableDefinition> TableCatalogue() { return kCatalogue; }

// The DZ1 entry, for example, gives "CREATE TABLE DZ1 (NAME varchar(16), DDZ varchar(16), SDZ
// varchar(12), PRIMARY KEY(NAME))".
std::string CreateTableStatement(const TableDefinition& table) {
  return std::string("CREATE TABLE ") + table.name + " (" + table.columns + ", PRIMARY KEY(" + table.key + "))";
}

bool TableExists(const std::string& tableName, TADOConnection* connection) { return connection->HasTable(tableName); }

void CreateTableIfAbsent(TADOConnection* connection, const std::string& tableName) {
  if (TableExists(tableName, connection)) return;
  // A name the catalogue does not know is passed over silently, so returning normally does not
  // prove that the table exists.
  if (const TableDefinition* table = CatalogueEntry(tableName)) connection->Execute(CreateTableStatement(*table));
}

void CreateCutListTable(TADOConnection* connection) { CreateUnlessPresent(connection, kCutList); }

void CreateCXTJMasterTable() { CreateUnlessPresent(gDatConnection, kCXTJMaster); }

// The dereference relies on kCatalogue having a CXTJ entry; removing or renaming that entry would
// make this a null dereference.
void CreateCXTJTable() { CreateUnlessPresent(gDatConnection, *CatalogueEntry("CXTJ")); }

// Unlike CreateCutListTable, this does not look for an existing table, so the caller has to know
// that XLS is absent. CreateXLSMasterTable works the same way.
void CreateXLSTable(TADOConnection* connection) { connection->Execute(CreateTableStatement(kXLS)); }

void CreateXLSMasterTable(TADOConnection* connection) { connection->Execute(CreateTableStatement(kXLSMaster)); }

std::string GetFieldType(const std::string& itemCode) {
  platform::access::TADOQuery query;
  query.SetConnection(gDatConnection);
  query.SQL().Add("select * from stan where fcode = :Code");
  query.Parameters().ParamByName("Code").SetAsString(itemCode);
  query.Open();
  query.First();
  // An empty result can mean that stan has no row for the code.
  return query.IsEmpty() ? std::string() : query.FieldByName("ftype")->AsString();
}

// Empties the tables but keeps them: each stan row with fmode '2' names one table through its
// fcode. A null progress makes the run silent, without the closing message box.
void ClearAllSetData(SetDataProgress* progress) {
  // Leaves out codes whose second character is V: "AV1" is skipped, "A01" is taken. The count and
  // the list share this condition so that the total given to Start matches the number of Step
  // calls.
  static const char* const kRealSets = "  And mid(fcode,2,1)<>'V'  ";
  if (progress != nullptr) {
    platform::access::TADOQuery count;
    count.SetConnection(gDatConnection);
    count.SQL().Add(std::string("  Select Count(fcode) As iMax from stan where fmode='2' ") + kRealSets);
    count.Open();
    progress->Start(count.FieldByName("iMax")->AsInteger());
  }
  platform::access::TADOQuery sets;
  sets.SetConnection(gDatConnection);
  sets.SQL().Add(std::string("  Select * from stan where fmode='2'      ") + kRealSets);
  sets.Open();
  for (sets.First(); !sets.Eof(); sets.Next()) {
    // A delete that raises ends the loop and reaches the caller, so the sets after it keep their
    // rows.
    gDatConnection->Execute("delete from " + platform::access::QuoteIdentifier(sets.FieldByName("fcode")->AsString()));
    if (progress != nullptr) progress->Step();
  }
  if (progress != nullptr) {
    progress->Finish();
    platform::Dialogs().MessageBox(platform::Gbk("清除完毕！"), platform::Gbk("确认"), platform::MessageButtons::Ok);
  }
}

void DropAllCutTables() {
  platform::access::TADOQuery cuts;
  cuts.SetConnection(gDatConnection);
  cuts.SQL().Add("Select * From CutList");
  try {
    cuts.Open();
  } catch (const std::exception&) {
    // A CutList that cannot be opened is treated as having no tables to drop.
    return;
  }
  for (cuts.First(); !cuts.Eof(); cuts.Next()) {
    // Each drop has its own try, so a failure with one name does not stop the tables after it from
    // being dropped.
    try {
      gDatConnection->Execute("Drop Table " + platform::access::QuoteIdentifier(cuts.FieldByName("Cut_Name")->AsString()));
    } catch (const std::exception&) {
      // A table the query module's list names but that is gone already.
    }
  }
  // The list is emptied only after the loop, because the loop takes the table names from it.
  try {
    gDatConnection->Execute(" Delete From CutList ");
  } catch (const std::exception&) {
    // The purge goes on; the list keeps its rows.
  }
}

void OpenAccessDatabase(TADOConnection* connection, const std::string& file) {
  try {
    // The connection may still be open on another file, so it is closed before its string changes.
    // If a later step fails, the earlier file is not opened again.
    connection->SetConnected(false);
    // The file goes in quoted: a ";" or "=" in a folder's name is part of the path,
    // never the end of the value or another setting.
    connection->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;Data Source=" +
                                    platform::access::QuotedConnectionStringValue(file) + ";");
    connection->SetConnected(true);
  } catch (const std::exception& error) {
    // The reason names the file when the layer knows which it is.
    const bool reasonNamesFile = !platform::FaultOf(error).file.empty();
    // The file name is added to the action only when the error carries none, so the message does
    // not name it twice.
    throw std::runtime_error(platform::RefusalText(
        platform::Gbk("打开数据库") +
            (reasonNamesFile ? std::string() : platform::NameInQuotes(platform::ShownPath(file))),
        error));
  }
}

// The user and password are ignored. The reason for a failure is lost here, so a caller that wants
// to show it should use OpenAccessDatabase.
bool OpenAccessConnection(TADOConnection* connection, const std::string& file, const std::string& /*user*/,
                          const std::string& /*password*/) {
  try {
    OpenAccessDatabase(connection, file);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Links the sets of a comma-separated list through their A0000 columns. With the main set in the
// list, every other set is tied to it: "A01,B02,B03" with main set "A01" gives "(A01.A0000 =
// B02.A0000) And (A01.A0000 = B03.A0000)".
std::string BuildA0000Join(const std::string& fromList, const std::string& mainSetCode) {
  std::vector<std::string> parts;
  SplitString(fromList, ",", parts);
  std::vector<std::string> pieces;
  for (const std::string& part : parts) {
    const std::string_view piece = platform::TrimText(part);
    // Blank parts are dropped, so a doubled or trailing comma does not produce a condition without
    // a set name.
    if (!piece.empty()) pieces.emplace_back(piece);
  }
  std::string join;
  if (fromList.find(mainSetCode) != std::string::npos) {
    for (const std::string& set : pieces) {
      if (set == mainSetCode) continue;
      const std::string condition = "(" + mainSetCode + ".A0000 = " + set + ".A0000)";
      join = platform::TrimText(join).empty() ? condition : join + " And " + condition;
    }
    return join;
  }
  // Without the main set, each set is chained to the one before it: "B01,B02,B03" gives "B02.A0000
  // = B01.A0000 And B03.A0000 = B02.A0000". Fewer than two sets give an empty text, which the
  // caller must allow for when adding it to a Where clause.
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::string condition = pieces[i] + ".A0000 = " + pieces[i - 1] + ".A0000";
    join = join.empty() ? condition : join + " And " + condition;
  }
  return join;
}

}  // namespace shell
