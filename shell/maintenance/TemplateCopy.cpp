#include "shell/maintenance/TemplateCopy.h"

#include <sqlite3.h>

#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/access/AccessRowReader.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/InfoSetTables.h"
#include "shell/maintenance/TemplateRowInsert.h"

namespace shell {

using platform::access::AccessRowReader;
using platform::access::TADOConnection;
using platform::access::TADOQuery;

namespace {

// How a column's value goes from the source row into the new row.
using Transfer = TemplateTransfer;

struct CopiedColumn {
  const char* name;
  Transfer transfer = Transfer::Text;
  bool whereBoth = false;  // copied only where both tables have the column
};

// When the source table cannot be opened.
enum class OpenFailure { Message, Silent, Raise };

// One template table: its name, the statements that read it in the source and the
// destination, the columns copied, and what a source that cannot be opened does.
// Rows that cannot be stored stop the table's copy unless `rowsGuarded` is false, when
// they end the whole copy.
struct TemplateTable {
  const char* name;
  const char* sourceSql;
  const char* destinationSql;
  std::vector<CopiedColumn> columns;
  OpenFailure openFailure;
  bool rowsGuarded = true;
  bool sourceBeforeDestination = false;  // the source opens before the table is made
};

// A template table and its master table, copied one after the other.
struct TemplateCopier {
  TemplateTable table;
  std::vector<TemplateTable> master;  // none or one
};

constexpr Transfer kText = Transfer::Text;
constexpr Transfer kInt = Transfer::Integer;
constexpr Transfer kBlob = Transfer::Blob;

// The members in the order the copy runs them. The dictionary keeps each row's memo and
// default; the master of the fixed query conditions keeps its number and key where the
// destination has plain columns for them (an identity column is numbered afresh).
const std::vector<TemplateCopier>& Copiers() {
  static const std::vector<TemplateCopier> copiers = {
      {{"STAN", " Select * from Stan ", "Select * from STAN",
        {{"FCODE"}, {"FMODE"}, {"FNAME"}, {"FTYPE"}, {"FLEN"}, {"FDZ"}, {"FPICT"}, {"AMEMO", kText, true}, {"FDefault", kText, true}},
        OpenFailure::Message},
       {}},
      {{"STANV", " Select * from STANV ", "Select * from Stanv ", {{"FDBF"}, {"FCODE"}, {"FNAME"}}, OpenFailure::Message},
       {}},
      {{"CXTJ", " Select * from CXTJ ", " Select * from CXTJ ",
        {{"FCXTJ_NAME"}, {"FNAME"}, {"DNAME"}, {"LOP"}, {"COP"}, {"VALUE1"}, {"VALUE2"}, {"FLEN"}, {"USENAME"}, {"REM"}},
        OpenFailure::Message},
       {{"CXTJ_MASTER", " Select * from CXTJ_MASTER ", " Select * from CXTJ_MASTER ",
         {{"FCXTJ_NAME"}, {"XH", kInt, true}, {"FAUTONO", kInt, true}, {"FMEMO"}}, OpenFailure::Raise}}},
      {{"CXJG", "Select * From CXJG", " Select * from CXJG ",
        {{"FCXJG_NAME"}, {"FNAME"}, {"DNAME"}, {"WIDTH"}, {"XH"}, {"DM"}, {"USERNAME"}, {"REM"}, {"EXP"}},
        OpenFailure::Message},
       {{"CXJG_MASTER", " Select * from CXJG_MASTER", "Select * from CXJG_MASTER ", {{"FCXJG_NAME"}, {"XH"}, {"FMEMO"}},
         OpenFailure::Raise}}},
      {{"TBLIST", " Select * from TBLIST ", "Select * from TBLIST ",
        {{"TBBS", kBlob}, {"FNO", kInt}, {"FNAME"}, {"USERNAME"}, {"BTM"}, {"STB"}, {"ITEM"}, {"LPP"}, {"PMODE"},
         {"FONT"}, {"RD"}},
        OpenFailure::Message},
       {}},
      {{"ZHGS", " Select * from ZHGS ", " Select * from ZHGS ",
        {{"FNO"}, {"FMODE"}, {"DNAME"}, {"DDZ"}, {"SNAME"}, {"SDZ"}, {"EXP"}}, OpenFailure::Message},
       {{"ZHGS_MASTER", " Select * from ZHGS_MASTER ", " Select * from ZHGS_MASTER ",
         {{"FAUTONO"}, {"FXH"}, {"FZHGS_NAME"}, {"FMEMO"}}, OpenFailure::Raise}}},
      {{"XHK", "Select * from XHK ", " Select * from XHK ",
        {{"FNO"}, {"FTYPE"}, {"FNAME"}, {"FF1"}, {"FS1"}, {"VAL11"}, {"VAL12"}, {"FF2"}, {"FS2"}, {"VAL21"}, {"VAL22"},
         {"TJ"}},
        OpenFailure::Silent},
       {}},
      {{"SBGS", " Select * from SBGS ", "Select * from  SBGS ",
        {{"FNO"}, {"FMODE"}, {"DNAME"}, {"SNAME"}, {"EXP"}}, OpenFailure::Message},
       {{"SBGS_MASTER", "select * from SBGS_MASTER ", "Select * from  SBGS_MASTER",
         {{"FAUTONO", kInt}, {"FXH", kInt}, {"FSBGS_NAME"}, {"FMEMO"}, {"FTYPE"}}, OpenFailure::Raise, true, true}}},
  };
  return copiers;
}

const TemplateTable& TjlistTable() {
  static const TemplateTable table = {"TJLIST", "Select * From TJLIST", " Select * from TJLIST ",
                                      {{"FNO"}, {"FNAME"}, {"FTJBS", kBlob}, {"FTJHTJ"}, {"FTJLTJ"}, {"FTJAithmetic"}},
                                      OpenFailure::Raise, false, true};
  return table;
}

// The rows copied so far against the rows of all the source's template tables, told
// to the progress handler row by row.
class CopyCounter {
 public:
  CopyCounter(TADOConnection* source, const TemplateCopyProgress& progress) : progress_(progress) {
    if (!progress_) return;
    std::vector<const char*> tables;
    for (const TemplateCopier& copier : Copiers()) {
      tables.push_back(copier.table.name);
      for (const TemplateTable& master : copier.master) tables.push_back(master.name);
    }
    tables.push_back(TjlistTable().name);
    for (const char* table : tables) total_ += RowsOf(source, table);
    progress_(0, total_);
  }

  void Row() {
    ++copied_;
    if (progress_) progress_(copied_, total_);
  }

 private:
  // A table that cannot be counted (one the source lacks) counts none.
  static int64_t RowsOf(TADOConnection* source, const char* table) {
    try {
      TADOQuery count;
      count.SetConnection(source);
      count.SQL().Add(std::string("Select Count(*) From ") + platform::access::QuoteIdentifier(table));
      count.Open();
      return count.Fields(0)->AsLargeInt();
    } catch (const std::exception&) {
      return 0;
    }
  }

  const TemplateCopyProgress& progress_;
  int64_t copied_ = 0;
  int64_t total_ = 0;
};

void ShowConfirm(const std::string& text) {
  platform::Dialogs().MessageBox(text, platform::Gbk("确认"), platform::MessageButtons::Ok);
}

// The columns of the table that are copied: a column the destination lacks or numbers
// itself is left alone, as is one copied only where both tables have it. A column
// the source lacks raises.
void PlanColumns(const TemplateTable& table, const AccessRowReader& from, TemplateRowInsert& to) {
  for (const CopiedColumn& column : table.columns) {
    if (!to.Writes(column.name)) continue;
    const int source = from.FindColumn(column.name);
    if (source < 0 && column.whereBoth) continue;
    if (source < 0) platform::DatabaseErrorFmt(platform::dbtext::kFieldNotFound, {column.name});
    to.Take(column.name, from.Columns()[static_cast<size_t>(source)], static_cast<size_t>(source), column.transfer);
  }
}

// Writes every source row into the destination table; gives the message of a row that
// cannot be stored, which stops the copy of that table (the rows before it stay), or
// "" when every row was written. The source is read forward, a row at a time; a
// failure reading it ends the whole copy.
std::string WriteRows(const TemplateTable& table, AccessRowReader& from, TADOQuery& to, CopyCounter& counter) {
  TemplateRowInsert insert(to, to.Connection(), table.name, [&counter] { counter.Row(); });
  bool planned = false;
  for (;;) {
    const bool more = from.Next();  // outside the guard: a failure reading the source ends the copy
    try {
      if (!more) {
        insert.Flush();
        return "";
      }
      // Planned at the first row, so that a source lacking a column stops the table's
      // copy as a row that cannot be stored does.
      if (!planned) PlanColumns(table, from, insert);
      planned = true;
      insert.Insert(from);
    } catch (const std::exception& error) {
      if (!table.rowsGuarded) throw;
      return std::string(table.name) + platform::Gbk("：") + error.what();
    }
  }
}

// Copies the table's rows and reports a row that cannot be stored, once the insert is
// done with the connection: the question is asked with the connection as it was.
void CopyRows(const TemplateTable& table, AccessRowReader& from, TADOQuery& to, CopyCounter& counter) {
  const std::string refused = WriteRows(table, from, to, counter);
  if (!refused.empty()) ShowConfirm(refused);
}

void OpenOn(TADOQuery& query, const char* sql) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(sql);
  query.Open();
}

// The source table, read from its first row on; raises as opening a query raises.
std::unique_ptr<AccessRowReader> Read(TADOConnection* source, const char* sql) {
  return std::make_unique<AccessRowReader>(*source, sql);
}

// The destination table made when it is missing, open to show its columns.
void OpenDestination(const TemplateTable& table, TADOConnection* destination, TADOQuery& to) {
  CreateTableIfAbsent(destination, table.name);
  to.SetConnection(destination);
  OpenOn(to, table.destinationSql);
}

// Copies one table from the already read source.
void CopyReadTable(const TemplateTable& table, AccessRowReader& from, TADOConnection* destination,
                   CopyCounter& counter) {
  TADOQuery to;
  OpenDestination(table, destination, to);
  CopyRows(table, from, to, counter);
}

void RunCopier(const TemplateCopier& copier, TADOConnection* source, TADOConnection* destination,
               CopyCounter& counter) {
  std::unique_ptr<AccessRowReader> from;
  try {
    from = Read(source, copier.table.sourceSql);
  } catch (const std::exception&) {
    if (copier.table.openFailure == OpenFailure::Raise) throw;
    if (copier.table.openFailure == OpenFailure::Message) ShowConfirm(platform::Gbk("打开表错！"));
    return;
  }
  CopyReadTable(copier.table, *from, destination, counter);
  for (const TemplateTable& master : copier.master) {
    from.reset();
    if (master.sourceBeforeDestination) {
      from = Read(source, master.sourceSql);
      CopyReadTable(master, *from, destination, counter);
    } else {
      TADOQuery to;
      OpenDestination(master, destination, to);
      from = Read(source, master.sourceSql);
      CopyRows(master, *from, to, counter);
    }
  }
}

void CopyAll(TADOConnection* source, TADOConnection* destination, CopyCounter& counter) {
  for (const TemplateCopier& copier : Copiers()) RunCopier(copier, source, destination, counter);
  CreateXLSTable(destination);
  CreateXLSMasterTable(destination);
  CopyReadTable(TjlistTable(), *Read(source, TjlistTable().sourceSql), destination, counter);
  CreateCutListTable(destination);
  CreateInfoSetTables(destination);
}

// While the copy writes, the destination keeps its statement journals in memory. Each
// insert of a batch of rows is a statement SQLite must be able to take back alone (the
// width check of a text column may refuse a row), so it keeps a copy of every page the
// statement changes that was there before it: on the disk, a temporary file written a
// page at a time and reused by the next statement. The transaction's own journal, the
// one that survives a crash, is written as before. The setting counts from the start
// of a transaction, and is given back after it. A connection with temporary tables of
// its own, or inside a transaction already, is left as it is: changing the setting
// would drop those tables, or take no effect.
class StatementJournalsInMemory {
 public:
  explicit StatementJournalsInMemory(TADOConnection* connection) : db_(connection->Handle()) {
    if (connection->InTransaction() || Number("SELECT count(*) FROM sqlite_temp_master") != 0) return;
    previous_ = Number("PRAGMA temp_store");
    changed_ = previous_ != kMemory && sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~StatementJournalsInMemory() {
    if (changed_)
      sqlite3_exec(db_, ("PRAGMA temp_store = " + std::to_string(previous_)).c_str(), nullptr, nullptr, nullptr);
  }
  StatementJournalsInMemory(const StatementJournalsInMemory&) = delete;
  StatementJournalsInMemory& operator=(const StatementJournalsInMemory&) = delete;

 private:
  static constexpr int64_t kMemory = 2;
  int64_t Number(const char* sql) const {
    platform::access::SqliteStatement statement(db_, sql, sql);
    return statement.Step() ? statement.ColumnInteger(0) : -1;
  }

  sqlite3* db_;
  int64_t previous_ = -1;
  bool changed_ = false;
};

}  // namespace

void CopyTemplate(TADOConnection* source, TADOConnection* destination, const TemplateCopyProgress& progress) {
  CopyCounter counter(source, progress);
  const StatementJournalsInMemory journals(destination);
  // One transaction: the rows reach the file together instead of one commit each, and
  // a copy that fails, its commit included, leaves the destination as it found it.
  destination->BeginTrans();
  try {
    CopyAll(source, destination, counter);
    destination->CommitTrans();
  } catch (...) {
    if (destination->InTransaction()) destination->RollbackTrans();
    throw;
  }
}

}  // namespace shell
