#pragma once
// Test helper: the subsystem database of an installation made by the set-up step on
// gDatConnection, with helpers that put templates in and read them back, and an
// exchange table held in memory in place of a folder table, with the detail rows of
// the folder by name.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/dataset/TMemTable.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/TemplateImport.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/InstalledShell.h"

namespace shell::testing {

struct TemplateDatabase {
  TemplateDatabase() {
    shell.Start();
    EXPECT_TRUE(OpenAccessConnection(gDatConnection, shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
  }

  void Run(const std::string& sql) { gDatConnection->Execute(sql); }

  // Appends a row of `columns` = `values` (texts; "\x01" before a value: its bytes into
  // a blob).
  void Append(const std::string& table, std::initializer_list<std::pair<const char*, std::string>> values) {
    platform::access::TADOQuery query;
    query.SetConnection(gDatConnection);
    query.SQL().Add("select * from " + table + " where 1 = 0");
    query.Open();
    query.Append();
    for (const auto& [column, value] : values) {
      if (!value.empty() && value[0] == '\x01')
        query.FieldByName(column)->SetAsBytes(std::vector<uint8_t>(value.begin() + 1, value.end()));
      else
        query.FieldByName(column)->SetAsString(value);
    }
    query.Post();
  }

  // The columns of every row, "|"-joined.
  std::vector<std::string> Rows(const std::string& sql, std::initializer_list<const char*> columns) {
    return JoinedRows(gDatConnection, sql, columns);
  }

  std::string Bytes(const std::string& sql, const char* column) {
    platform::access::TADOQuery query;
    query.SetConnection(gDatConnection);
    query.SQL().Add(sql);
    query.Open();
    const std::vector<uint8_t> bytes = query.FieldByName(column)->AsBytes();
    return std::string(bytes.begin(), bytes.end());
  }

  std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts = TextsOfMessages(shell.dialogs);
    shell.dialogs.Clear();
    return texts;
  }

  InstalledShell shell;
};

// An exchange table in memory: its fields as the folder's table defines them.
inline void DefineExchangeFields(platform::TMemTable& table, const ExchangeTable& layout) {
  for (const ExchangeColumn& column : layout.columns) {
    if (column.AlphaWidth() > 0)
      table.FieldDefs().Add(column.name, platform::ftString, column.AlphaWidth());
    else if (column.AutoIncrement())
      table.FieldDefs().Add(column.name, platform::ftAutoInc);
    else if (column.Memo())
      table.FieldDefs().Add(column.name, platform::ftMemo);
    else if (column.Binary())
      table.FieldDefs().Add(column.name, platform::ftBlob);
    else
      table.FieldDefs().Add(column.name, platform::ftInteger);
  }
}

// Rows of the folder's master table and detail rows by name.
class MemoryExchangeFolder : public ExchangeDetailSource {
 public:
  explicit MemoryExchangeFolder(const TemplateKindDescriptor& kind) : kind_(kind) {
    DefineExchangeFields(list, kind.master);
    list.Open();
  }
  // A master (or only) row: `values` by column name (raw columns take bytes).
  platform::TBookmark AddRow(std::initializer_list<std::pair<const char*, std::string>> values) {
    list.Append();
    for (const auto& [column, value] : values) {
      platform::TField* field = list.FieldByName(column);
      if (field->DataType() == platform::ftBlob || field->DataType() == platform::ftMemo)
        field->SetAsBytes(std::vector<uint8_t>(value.begin(), value.end()));
      else
        field->SetAsString(value);
    }
    list.Post();
    return list.GetBookmark();
  }
  void AddDetail(const std::string& name, std::initializer_list<std::pair<const char*, std::string>> values) {
    ExchangeRow row;
    row.values.resize(kind_.detail->columns.size());
    row.SetValue(*kind_.detail, kind_.nameColumn, name);
    for (const auto& [column, value] : values) row.SetValue(*kind_.detail, column, value);
    details_[name].push_back(row);
  }
  std::vector<ExchangeRow> DetailRows(const std::string& name) override {
    ++detailReads;
    const auto found = details_.find(name);
    return found == details_.end() ? std::vector<ExchangeRow>{} : found->second;
  }

  platform::TMemTable list;
  int detailReads = 0;

 private:
  const TemplateKindDescriptor& kind_;
  std::map<std::string, std::vector<ExchangeRow>> details_;
};

}  // namespace shell::testing
