#pragma once
// The Paradox tables of the information backups: STAN, the information architecture
// (table Stan of the system database), and DZLIST, the list of code tables (DzList).
// Their text columns hold twice the characters of the source's columns in bytes, so
// that a name of Chinese characters (two bytes each) is kept whole. They are read back
// by column name, so other programs that read these tables are not affected.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct BackupTable {
  const char* name;                  // the Access table and the Paradox table
  std::vector<const char*> create;   // the Create Table statement's lines
  std::vector<const char*> columns;  // the columns copied, in order
};

const BackupTable& StanBackupTable();
const BackupTable& DzListBackupTable();

// Makes the table anew in the Paradox folder and copies the rows of the Access table
// of the same name on gSysConnection into it, as text. A row that cannot be stored is
// reported ("同一记录已存在,按确定继续接收！" for a key that is there already, otherwise
// "向数据库中增加一条记录失败,按确定继续接收！") and the copy goes on; the answer is then
// false. Errors of the table raise. The caller runs it in a TDatabase transaction.
bool WriteBackupTable(const BackupTable& table, const std::string& folder);

// The rows of a backup table as text (nothing for a null), columns in the table's order.
using BackupRows = std::vector<std::vector<std::optional<std::string>>>;

// Reads the Paradox table of the folder; raises when it is missing, damaged or lacks
// one of the columns.
BackupRows ReadBackupTable(const BackupTable& table, const std::string& folder);

// Replaces the rows of the Access table on gSysConnection by `rows` in one
// transaction; raises, with the table as it was, when one cannot be stored.
// `beforeCommit`, when given, runs once every row is stored and before the commit;
// when it raises, nothing is committed.
void ReplaceTableRows(const BackupTable& table, const BackupRows& rows,
                      const std::function<void()>& beforeCommit = {});

}  // namespace shell
