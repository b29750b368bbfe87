#pragma once
// The sub-table definitions `zb` of a set with the rows a test needs, only the fields
// the data table reads (编号, 表名, 附表栏数) filled.

#include <string>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableLayout.h"
#include "stats/ZbTable.h"

namespace stats::fixtures {

// Replaces the `zb` of set `setNo` under `exeDir` with the rows and leaves it open.
inline void MakeSubTables(korvel::TKORVELTable& zb, const std::string& exeDir, const std::string& setNo,
                          const std::vector<SubTableEntry>& rows) {
  using platform::Gbk;
  zb.Close();
  zb.SetDatabaseName(exeDir + "data\\" + setNo + "\\");
  zb.SetTableName("zb");
  if (zb.Exists()) zb.DeleteTable();
  CreateZbTable(zb, exeDir, setNo);
  for (const SubTableEntry& row : rows) {
    zb.Append();
    zb.FieldByName(Gbk("编号"))->SetAsInteger(row.number);
    zb.FieldByName(Gbk("表名"))->SetAsString(row.title);
    zb.FieldByName(Gbk("附表栏数"))->SetAsInteger(row.appendixColumns);
    zb.Post();
  }
}

}  // namespace stats::fixtures
