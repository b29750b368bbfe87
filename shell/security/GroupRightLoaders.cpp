// The loaders of a user group's rights tables (declared in Ut_functions.h).
#include <exception>
#include <vector>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/errors/EConvertError.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/memtable/MemTableStream.h"

namespace shell {

using platform::TMemTable;

namespace {

// What a table is defined as, to give it back when a stream that replaced its
// definitions turns out unreadable.
struct TableDefinitions {
  struct Field {
    platform::TFieldDef def;
    platform::TMemFieldSettings settings;
  };
  std::vector<Field> fields;
  std::vector<platform::TIndexDef> indexes;

  explicit TableDefinitions(TMemTable& table) {
    for (int i = 0; i < table.FieldDefs().Count(); ++i) fields.push_back({table.FieldDefs()[i], table.FieldSettings(i)});
    for (int i = 0; i < table.IndexDefs().Count(); ++i) indexes.push_back(table.IndexDefs()[i]);
  }
  // Closes the table (which empties it), defines it again and opens it.
  void Restore(TMemTable& table) const {
    if (table.State() == platform::dsEdit || table.State() == platform::dsInsert) table.Cancel();
    table.Close();
    table.ClearFieldDefs();
    for (size_t i = 0; i < fields.size(); ++i) {
      const platform::TFieldDef& def = fields[i].def;
      table.FieldDefs().Add(def.Name, def.DataType, def.Size, def.Required);
      table.FieldSettings(static_cast<int>(i)) = fields[i].settings;
    }
    table.IndexDefs().Clear();
    for (const platform::TIndexDef& index : indexes) table.IndexDefs().Add(index.Name, index.Fields, index.Options);
    table.Open();
  }
};

void EmptyTable(TMemTable& table) {
  table.Close();
  table.Open();
}

// The column of the group's row: false when the group has no row.
bool ReadGroupColumn(const std::string& column, const std::string& groupName, std::string& bytes) {
  platform::access::TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add("Select " + column + " From Tovu_UserGroup");
  query.SQL().Add(" Where Group_name = :GroupName");
  query.Parameters().ParamByName("GroupName").SetAsString(groupName);
  query.Open();
  if (query.IsEmpty()) return false;
  bytes = query.FieldByName(column)->AsString();
  return true;
}

void LoadGroupColumn(TMemTable& table, const std::string& groupName, const std::string& column, bool sortOnCode) {
  EmptyTable(table);
  std::string bytes;
  if (!ReadGroupColumn(column, groupName, bytes) || bytes.empty()) return;
  const TableDefinitions definitions(table);
  try {
    LoadMemTable(table, bytes);
    if (sortOnCode) table.SortOn("fcode");
  } catch (const std::exception& error) {
    const std::string message = platform::Gbk("用户组“") + groupName + platform::Gbk("”的") + column +
                                platform::Gbk("无法读取：") + error.what();
    definitions.Restore(table);
    throw platform::EConvertError(message);
  }
}

}  // namespace

void LoadGroupSubSysRight(TMemTable* table, const std::string& groupName) {
  LoadGroupColumn(*table, groupName, "Group_SubSysRight_Store", false);
}

// The data rights are emptied first like the other tables: a connect that runs again
// (subsystem switch, restore) must not keep the rows of the last one.
void LoadGroupDBRight(TMemTable* table, const std::string& groupName) {
  LoadGroupColumn(*table, groupName, "Group_DBRight", true);
}

void LoadGroupRcdRight(TMemTable* table, const std::string& groupName) {
  LoadGroupColumn(*table, groupName, "Group_RcdRight_Store", false);
}

}  // namespace shell
