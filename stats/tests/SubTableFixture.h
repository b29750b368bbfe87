#pragma once
// The sub-table definitions `zb` of a set as far as the data table needs them
// (编号, 表名, 附表栏数, the primary index on 编号), made in a test's set folder.

#include <string>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "platform/Gbk.h"
#include "platform/dataset/TField.h"
#include "stats/DataTableLayout.h"

namespace stats::fixtures {

// Replaces `zb` in `folder` with the rows and leaves it open.
inline void MakeSubTables(korvel::TKORVELTable& zb, const std::string& folder, const std::vector<SubTableEntry>& rows) {
  using platform::Gbk;
  zb.Close();
  zb.SetDatabaseName(folder);
  zb.SetTableName("zb");
  if (zb.Exists()) zb.DeleteTable();
  zb.FieldDefs().Clear();
  zb.IndexDefs().Clear();
  zb.FieldDefs().Add(Gbk("编号"), platform::ftWord);
  zb.FieldDefs().Add(Gbk("表名"), platform::ftString, 70);
  zb.FieldDefs().Add(Gbk("附表栏数"), platform::ftWord);
  zb.IndexDefs().Add("", Gbk("编号"), platform::ixPrimary | platform::ixUnique);
  zb.CreateTable();
  zb.Open();
  for (const SubTableEntry& row : rows) {
    zb.Append();
    zb.FieldByName(Gbk("编号"))->SetAsInteger(row.number);
    zb.FieldByName(Gbk("表名"))->SetAsString(row.title);
    zb.FieldByName(Gbk("附表栏数"))->SetAsInteger(row.appendixColumns);
    zb.Post();
  }
}

}  // namespace stats::fixtures
