#pragma once
// Test helper: writes user groups into Tovu_UserGroup of a system database the way the
// outside security module does (the menu-right text and the three rights tables as
// in-memory-table streams), so that tests can make users' groups; no program of the
// suite maintains them.

#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "shell/memtable/MemTableStream.h"
#include "shell/security/GroupRightTables.h"

namespace shell::testing {

struct SubSysRight {
  bool selected = true;
  std::string name, ano, sc;
};

struct DBRight {
  std::string mode, code, name;
  int rightNo = 0;
};

struct RcdRight {
  int xh = 0;
  std::string lop, leftBracket, fcode, cop, value1, value2, rightBracket;
};

struct GroupRow {
  std::string name;
  std::string menuRunRight;  // lines "key=value", CR LF between them
  std::vector<SubSysRight> subSystems;
  std::vector<DBRight> dbRights;
  std::vector<RcdRight> rcdRights;
  TMemTableSaveFlags flags = kMemTableDefaultSave;  // how the three streams are written
};

// One table's stream; `fill` appends the rows.
template <typename Define, typename Fill>
std::string RightsStream(Define define, Fill fill, TMemTableSaveFlags flags) {
  platform::TMemTable table;
  define(table);
  table.Open();
  fill(table);
  return SaveMemTable(table, flags);
}

inline std::string SubSysRightsStream(const std::vector<SubSysRight>& rows, TMemTableSaveFlags flags) {
  return RightsStream(DefineSubSysRights, [&](platform::TMemTable& t) {
    for (const SubSysRight& row : rows) {
      t.Append();
      t.FieldByName("Selected")->SetAsBoolean(row.selected);
      t.FieldByName("NAME")->SetAsString(row.name);
      t.FieldByName("ANO")->SetAsString(row.ano);
      t.FieldByName("SC")->SetAsString(row.sc);
      t.Post();
    }
  }, flags);
}

inline std::string DBRightsStream(const std::vector<DBRight>& rows, TMemTableSaveFlags flags) {
  return RightsStream(DefineDBRights, [&](platform::TMemTable& t) {
    for (const DBRight& row : rows) {
      t.Append();
      t.FieldByName("fmode")->SetAsString(row.mode);
      t.FieldByName("fcode")->SetAsString(row.code);
      t.FieldByName("fname")->SetAsString(row.name);
      t.FieldByName("RightNo")->SetAsInteger(row.rightNo);
      t.Post();
    }
  }, flags);
}

inline std::string RcdRightsStream(const std::vector<RcdRight>& rows, TMemTableSaveFlags flags) {
  return RightsStream(DefineRcdRights, [&](platform::TMemTable& t) {
    for (const RcdRight& row : rows) {
      t.Append();
      t.FieldByName("fXH")->SetAsInteger(row.xh);
      t.FieldByName("fLOP")->SetAsString(row.lop);
      t.FieldByName("fLeftBracket")->SetAsString(row.leftBracket);
      t.FieldByName("fFcode")->SetAsString(row.fcode);
      t.FieldByName("fCOP")->SetAsString(row.cop);
      t.FieldByName("fValue1")->SetAsString(row.value1);
      t.FieldByName("fValue2")->SetAsString(row.value2);
      t.FieldByName("fRightBracket")->SetAsString(row.rightBracket);
      t.Post();
    }
  }, flags);
}

// Writes the group's row, replacing a row of the same name. An empty list of data
// rights leaves Group_DBRight empty, as the security module leaves a group without them.
inline void WriteGroupRow(platform::access::TADOConnection& connection, const GroupRow& group) {
  platform::access::TADOQuery query;
  query.SetConnection(&connection);
  query.SQL().Add("Select * From Tovu_UserGroup Where Group_name = :GroupName");
  query.Parameters().ParamByName("GroupName").SetAsString(group.name);
  query.Open();
  if (query.IsEmpty())
    query.Append();
  else
    query.Edit();
  query.FieldByName("Group_name")->SetAsString(group.name);
  query.FieldByName("Group_MenuRunRight")->SetAsString(group.menuRunRight);
  query.FieldByName("Group_SubSysRight_Store")->SetAsString(SubSysRightsStream(group.subSystems, group.flags));
  query.FieldByName("Group_DBRight")->SetAsString(group.dbRights.empty() ? std::string()
                                                                         : DBRightsStream(group.dbRights, group.flags));
  query.FieldByName("Group_RcdRight_Store")->SetAsString(RcdRightsStream(group.rcdRights, group.flags));
  query.Post();
}

// Puts raw bytes into one column of the group's row (which must exist), for damaged
// streams.
inline void WriteGroupColumn(platform::access::TADOConnection& connection, const std::string& groupName,
                             const std::string& column, const std::string& bytes) {
  platform::access::TADOQuery query;
  query.SetConnection(&connection);
  query.SQL().Add("Select * From Tovu_UserGroup Where Group_name = :GroupName");
  query.Parameters().ParamByName("GroupName").SetAsString(groupName);
  query.Open();
  query.Edit();
  query.FieldByName(column)->SetAsString(bytes);
  query.Post();
}

}  // namespace shell::testing
