#pragma once
// Table component tests: the component layer started around each case in one release,
// a fresh folder used as the tables' DatabaseName (a temporary database of "Default"),
// and the statistics program's data table made there through CreateTable.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/sql/tests/DataSetFixture.h"
#include "engine/storage/tests/RaisedCode.h"
#include "platform/dataset/TField.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

namespace korvel::test {

using korvel::testing::RaisedCode;

// The data table's field names in GBK.
struct DataFieldNames {
  std::string number = platform::Gbk("编号");
  std::string unit = platform::Gbk("单位");
  std::string memo = platform::Gbk("表1");
  std::string status = platform::Gbk("表1标志");
  std::string reporter = platform::Gbk("填报人");
  std::string phone = platform::Gbk("电话号码");
  std::string selected = platform::Gbk("选择标志");
};

class TableTest : public ::testing::TestWithParam<EngineRelease> {
 protected:
  void SetUp() override {
    SetEngineRelease(GetParam());
    InitializeKORVELTb();
  }
  void TearDown() override {
    tables.clear();
    FinalizeKORVELTb();
    SetEngineRelease(EngineRelease::R312);
  }

  // A closed table named `tableName` in the test folder (or the given database).
  template <typename Table = TKORVELTable>
  Table& NewTable(const std::string& tableName, const std::string& database = std::string()) {
    auto made = std::make_unique<Table>();
    Table& table = *made;
    tables.push_back(std::move(made));
    table.SetDatabaseName(database.empty() ? folder.Win("") : database);
    table.SetTableName(tableName);
    return table;
  }

  // The data table's layout: 编号 word with its primary index, 单位 string(32), the
  // memo 表1 with its status word, 填报人 string(8), 电话号码 string(16), 选择标志.
  void DefineDataTable(TKORVELTable& table) {
    using namespace platform;
    table.FieldDefs().Add(f.number, ftWord, 0, true);
    table.FieldDefs().Add(f.unit, ftString, 32);
    table.FieldDefs().Add(f.memo, ftMemo);
    table.FieldDefs().Add(f.status, ftWord);
    table.FieldDefs().Add(f.reporter, ftString, 8);
    table.FieldDefs().Add(f.phone, ftString, 16);
    table.FieldDefs().Add(f.selected, ftBoolean);
    table.IndexDefs().Add(f.number, f.number, ixPrimary | ixUnique);
  }

  // Creates the data table `name` with one record per (number, unit).
  void MakeDataTable(const std::string& name, const std::vector<std::pair<int, std::string>>& units) {
    TKORVELTable& table = NewTable(name);
    DefineDataTable(table);
    table.CreateTable();
    table.Open();
    for (const auto& [number, unit] : units) {
      table.Append();
      table.FieldByName(f.number)->SetAsInteger(number);
      table.FieldByName(f.unit)->SetAsString(unit);
      table.Post();
    }
    table.Close();
  }

  DataFieldNames f;
  platform::TempTestFolder folder;
  std::vector<std::unique_ptr<TKORVELTable>> tables;
};

}  // namespace korvel::test
