#pragma once
// BackupRcd: the list of named backups in the system database (gSysConnection). One row
// per backup kind (bckpDataType) and folder name (bckpDate) holds the backup's folder
// (bckpPath). The backup writes a row after each named backup; the restore's backup
// list reads and deletes them.

#include <string>

namespace shell {

// Makes BackupRcd on gSysConnection unless the database has it.
void CreateBackupRcdTable();

// Replaces the row of that kind and name by one holding `folder`, in one transaction:
// when the new row cannot be stored (a name longer than bckpDate holds, a refused
// write), the message "向数据库中增加一条记录失败,按确定继续接收！" is shown, the earlier
// row stays, and the answer is false. A failure of the table or the delete reaches the
// caller, with nothing changed.
bool SaveBackupRecord(const std::string& kind, const std::string& name, const std::string& folder);

}  // namespace shell
