/*
 * Copies whole tables between the system database and Paradox tables in a backup folder, with text
 * as the common form of the values. A BackupTable gives the table's name, its create statement and
 * its columns, and the same description drives writing, reading and replacing. WriteBackupTable
 * goes from Access to the folder and passes over rows that cannot be stored, reporting each one.
 * ReadBackupTable brings the folder's rows into memory, and ReplaceTableRows puts such rows back
 * in one transaction, where a single bad row undoes everything.
 */
#include "shell/maintenance/BackupTables.h"

#include <exception>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/TQuery.h"
#include "platform/paradox/TTable.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"

namespace shell {
namespace {

void ConfirmRowMessage(const char* utf8) {
  platform::Dialogs().MessageBox(platform::Gbk(utf8), platform::Gbk("确认"), platform::MessageButtons::Ok);
}

void ReportStoreFailure(const std::exception& error) {
  // The cast gives null for an exception that is not an engine error, and such a failure gets the
  // general message.
  const auto* engine = dynamic_cast<const platform::EDBEngineError*>(&error);
  if (engine != nullptr && engine->ErrorCode() == platform::kDbiKeyViolation)
    ConfirmRowMessage("同一记录已存在,按确定继续接收！");
  else
    ConfirmRowMessage("向数据库中增加一条记录失败,按确定继续接收！");
}

// The folder serves as the database name, so the statement works on the Paradox tables in it.
void RunFolderStatement(const std::string& folder, const std::string& sql) {
  platform::TQuery query;
  query.SetDatabaseName(folder);
  query.SQL().SetText(sql);
  query.ExecSQL();
}

std::string CreateStatementText(const std::vector<const char*>& lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\n";
  return text;
}

}  // namespace

// Built on the first call and kept for the rest of the program, so callers may hold the reference.
// The create lines and the column list must agree: a column missing from the second would be
// created but stay empty. FNAME of 80 bytes holds 40 two-byte characters.
const BackupTable& StanBackupTable() {
  static const BackupTable table{"Stan",
                                 {" CREATE TABLE  STAN         ", " (                          ",
                                  "    FCODE      varchar(7),  ", "    FMODE      varchar(1),  ",
                                  "    FNAME     varchar(80),  ", "    FTYPE      varchar(1),  ",
                                  "    FLEN     decimal(5,1),  ", "    FDZ       varchar(30),  ",
                                  "    FPICT      varchar(4),  ", "    AMEMO       BLOB(0,1),  ",
                                  "    FDefault  varchar(80),  ", "    PRIMARY KEY(FCODE)      ",
                                  " )                          "},
                                 {"FCODE", "FMODE", "FNAME", "FTYPE", "FLEN", "FDZ", "FPICT", "AMEMO", "FDefault"}};
  return table;
}

// Follows the same scheme as the Stan description; HZMS of 60 bytes holds 30 two-byte characters.
const BackupTable& DzListBackupTable() {
  static const BackupTable table{"DzList",
                                 {"  CREATE TABLE  DZLIST    ", "  (                       ",
                                  "     NAME     varchar(8), ", "     HZMS    varchar(60), ",
                                  "     NOLEN    decimal(2), ", "     DZLEN    decimal(2), ",
                                  "     JCLEN    decimal(2), ", "     PRIMARY KEY(NAME)    ",
                                  "  )                       "},
                                 {"NAME", "HZMS", "NOLEN", "DZLEN", "JCLEN"}};
  return table;
}

bool WriteBackupTable(const BackupTable& table, const std::string& folder) {
  platform::TTable existing;
  existing.SetDatabaseName(folder);
  existing.SetTableName(table.name);
  existing.SetTableType(platform::ttParadox);
  // Made anew rather than emptied: a table of narrower columns from an earlier
  // backup would cut the names again.
  if (existing.Exists()) existing.DeleteTable();
  // Runs after the old table is gone, because a Create Table fails on a name that is taken.
  RunFolderStatement(folder, CreateStatementText(table.create));

  platform::access::TADOQuery source;
  source.SetConnection(gSysConnection);
  source.SQL().Add(std::string("Select * From ") + table.name + " ");
  source.Open();
  platform::TQuery target;
  target.SetDatabaseName(folder);
  // A live result set is needed because the rows are added through the query itself with Append
  // and Post.
  target.SetRequestLive(true);
  target.SQL().SetText(std::string("Select * From ") + table.name + " ");
  target.Open();
  bool everyRow = true;
  for (source.First(); !source.Eof(); source.Next()) {
    target.Append();
    // The try covers one row, so a failure ends that row only and the loop goes on with the next.
    try {
      for (const char* column : table.columns) {
        const platform::TField* from = source.FieldByName(column);
        // A null is left unset in the target, which keeps it distinct from an empty text when the
        // table is read back.
        if (!from->IsNull()) target.FieldByName(column)->SetAsString(from->AsString());
      }
      target.Post();
    } catch (const std::exception& error) {
      // Drops the half-filled row first; otherwise the next Append would find it still pending.
      target.Cancel();
      ReportStoreFailure(error);
      everyRow = false;
    }
  }
  target.Close();  // the rows reach the table's files here; a failure raises
  source.Close();
  return everyRow;
}

// The columns are looked up before the first row is read, so a table lacking one raises even when
// it has no rows. The field pointers are then reused for each row, since they follow the query's
// current record.
BackupRows ReadBackupTable(const BackupTable& table, const std::string& folder) {
  platform::TQuery source;
  source.SetDatabaseName(folder);
  source.SQL().SetText(std::string("Select * From ") + table.name + " ");
  source.Open();
  std::vector<const platform::TField*> fields;
  for (const char* column : table.columns) {
    const platform::TField* field = source.FindField(column);
    if (field == nullptr)
      throw platform::EDatabaseError(std::string("The backup's table ") + table.name + " has no column " + column +
                                     ".");
    fields.push_back(field);
  }
  BackupRows rows;
  for (source.First(); !source.Eof(); source.Next()) {
    std::vector<std::optional<std::string>>& row = rows.emplace_back();
    for (const platform::TField* field : fields)
      row.push_back(field->IsNull() ? std::nullopt : std::optional<std::string>(field->AsString()));
  }
  return rows;
}

// Each row must have at least as many entries as table.columns, in the same order, since both are
// walked with one index. ReadBackupTable called with the same description gives rows of that
// shape.
void ReplaceTableRows(const BackupTable& table, const BackupRows& rows, const std::function<void()>& beforeCommit) {
  gSysConnection->BeginTrans();
  try {
    // The delete belongs to the transaction, so the rollback below brings the earlier rows back.
    // With empty `rows` the table ends up empty.
    gSysConnection->Execute(std::string(" Delete From ") + table.name + " ");
    platform::access::TADOQuery target;
    target.SetConnection(gSysConnection);
    target.SQL().Add(std::string("Select * From ") + table.name + " ");
    target.Open();
    for (const auto& row : rows) {
      target.Append();
      for (size_t i = 0; i < table.columns.size(); ++i)
        if (row[i]) target.FieldByName(table.columns[i])->SetAsString(*row[i]);
      target.Post();
    }
    target.Close();
    // A throw from here reaches the same catch as a failed row, so the caller's last step can
    // still call off the replacement.
    if (beforeCommit) beforeCommit();
    gSysConnection->CommitTrans();
  } catch (...) {
    gSysConnection->RollbackTrans();
    throw;
  }
}

}  // namespace shell
