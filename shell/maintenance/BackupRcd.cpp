/*
 * Keeps the rows of BackupRcd on gSysConnection, one per backup kind and name. SaveBackupRecord
 * first makes sure that the table exists, then deletes the earlier row and appends the new one in
 * one transaction. An exception from the delete is thrown on to the caller, while a failed append
 * ends in a message and false.
 */
#include "shell/maintenance/BackupRcd.h"

#include <exception>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"

namespace shell {

void CreateBackupRcdTable() {
  if (TableExists("BackupRcd", gSysConnection)) return;
  // FAUTONO numbers itself and completes the primary key, so the key alone would accept two rows
  // of the same kind and name. The delete that precedes the append keeps them single.
  static const char* const kLines[] = {
      " CREATE TABLE  BackupRcd              ", " (                                    ",
      "    bckpDataType  varChar(30),        ", "    FAUTONO INT IDENTITY(1,1),        ",
      "    bckpDate      varChar(15),        ", "    bckpSize          Integer,        ",
      "    bckpPath     varChar(200),        ", "    PRIMARY KEY(bckpDataType,FAUTONO) ",
      " )                                    ",
  };
  std::string statement;
  for (const char* line : kLines) statement += std::string(line) + "\r\n";
  gSysConnection->Execute(statement);
}

namespace {

// A name that is saved for the first time matches no row, which is not an error.
void DeleteBackupRows(const std::string& kind, const std::string& name) {
  platform::access::TADOQuery remove;
  remove.SetConnection(gSysConnection);
  remove.SQL().Add(" Delete From BackupRcd Where bckpDataType = :Kind");
  remove.SQL().Add(" And bckpDate = :Name");
  remove.Parameters().ParamByName("Kind").SetAsString(kind);
  remove.Parameters().ParamByName("Name").SetAsString(name);
  remove.ExecSQL();
}

void AppendBackupRow(const std::string& kind, const std::string& name, const std::string& folder) {
  platform::access::TADOQuery rows;
  rows.SetConnection(gSysConnection);
  // Only the new row is wanted: the rows of that kind and name are gone already.
  rows.SQL().Add("Select * From BackupRcd Where bckpDataType = :Kind And bckpDate = :Name Order By FAUTONO");
  rows.Parameters().ParamByName("Kind").SetAsString(kind);
  rows.Parameters().ParamByName("Name").SetAsString(name);
  rows.Open();
  // FAUTONO is left unset, as the database numbers the new row.
  rows.Append();
  rows.FieldByName("bckpDataType")->SetAsString(kind);
  rows.FieldByName("bckpDate")->SetAsString(name);
  rows.FieldByName("bckpPath")->SetAsString(folder);
  rows.Post();
}

}  // namespace

bool SaveBackupRecord(const std::string& kind, const std::string& name, const std::string& folder) {
  // Stands before BeginTrans, so the rollbacks below cover the rows and not the making of the
  // table.
  CreateBackupRcdTable();
  gSysConnection->BeginTrans();
  try {
    DeleteBackupRows(kind, name);
  } catch (...) {
    gSysConnection->RollbackTrans();
    throw;
  }
  try {
    AppendBackupRow(kind, name, folder);
    // The commit is inside the try, so a refused commit is handled like a refused row.
    gSysConnection->CommitTrans();
    return true;
  } catch (const std::exception&) {
    // The delete goes back with the failed append, so the earlier row stays.
    gSysConnection->RollbackTrans();
  }
  // Shown after the rollback, so that no transaction stays open while the message waits for the
  // user.
  platform::Dialogs().MessageBox(platform::Gbk("向数据库中增加一条记录失败,按确定继续接收！"), platform::Gbk("确认"),
                                 platform::MessageButtons::Ok);
  return false;
}

}  // namespace shell
