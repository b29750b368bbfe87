#pragma once
// A report set "1" in a fresh program folder: its sub-table definitions `zb` with
// their sizes, its data table made by the data-table rebuild (the summary unit 0
// and the units a test adds), and the main window's state holding both tables.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableRebuild.h"
#include "stats/SubTableRecord.h"
#include "stats/TmainData.h"
#include "stats/ZbTable.h"

namespace stats::fixtures {

struct SubTableDefinition {
  int number = 0;
  std::string title;  // GBK
  int rows = 0, columns = 0, appendixColumns = 0;
};

struct UnitRow {
  int number = 0;
  std::string name, reporter, phone;  // GBK
};

// Replaces the tables of set `setNo` held by `main` (zb, data and tmp, pointed at the
// set's folder): defines the sub-tables, builds a new data table and adds the units
// after unit 0.
inline void MakeSetData(TmainData& main, const std::string& setNo, const std::vector<SubTableDefinition>& subTables,
                        const std::vector<UnitRow>& units = {}) {
  using platform::Gbk;
  const std::string folder = main.exeDir() + "data\\" + setNo + "\\";
  for (korvel::TKORVELTable* table : {&main.zb, &main.data, &main.tmp}) {
    table->Close();
    table->SetFiltered(false);
    table->SetDatabaseName(folder);
    if (table->Exists()) table->DeleteTable();
  }
  CreateZbTable(main.zb, main.exeDir(), setNo);
  for (const SubTableDefinition& sub : subTables) {
    main.zb.Append();
    main.zb.FieldByName(Gbk("编号"))->SetAsInteger(sub.number);
    main.zb.FieldByName(Gbk("表名"))->SetAsString(sub.title);
    main.zb.FieldByName(Gbk("表行数"))->SetAsInteger(sub.rows);
    main.zb.FieldByName(Gbk("表栏数"))->SetAsInteger(sub.columns);
    main.zb.FieldByName(Gbk("附表栏数"))->SetAsInteger(sub.appendixColumns);
    main.zb.Post();
  }
  DataTableRebuild(folder, main.zb, main.data, main.tmp).Run();
  for (const UnitRow& unit : units) {
    main.data.Append();
    main.data.FieldByName(Gbk("编号"))->SetAsInteger(unit.number);
    main.data.FieldByName(Gbk("单位"))->SetAsString(unit.name);
    main.data.FieldByName(Gbk("填报人"))->SetAsString(unit.reporter);
    main.data.FieldByName(Gbk("电话号码"))->SetAsString(unit.phone);
    main.data.Post();
  }
}

class SetDataFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::SetEngineRelease(korvel::EngineRelease::R324);
    korvel::InitializeKORVELTb();
    main_ = std::make_unique<TmainData>(platform::IncludeTrailingBackslash(folder.Win("")), 3);
  }
  void TearDown() override {
    main_.reset();
    korvel::FinalizeKORVELTb();
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
  }

  TmainData& Main() { return *main_; }
  korvel::TKORVELTable& zb() { return main_->zb; }
  korvel::TKORVELTable& data() { return main_->data; }
  std::string SetFolder() const { return main_->exeDir() + "data\\1\\"; }

  // Replaces the set's tables: defines the sub-tables, builds a new data table and
  // adds the units after unit 0.
  void MakeSet(const std::vector<SubTableDefinition>& subTables, const std::vector<UnitRow>& units = {}) {
    MakeSetData(*main_, "1", subTables, units);
  }

  // Positions the table on the row with this 编号.
  static void GoTo(korvel::TKORVELTable& table, int number) {
    ASSERT_TRUE(table.FindKey({platform::Variant(static_cast<int32_t>(number))})) << number;
  }

  // Saves unit `unit`'s sub-table `table` with these cells (rows from the top left).
  void StoreCells(int unit, int table, const std::vector<std::vector<std::string>>& rows) {
    GoTo(zb(), table);
    GoTo(data(), unit);
    SubTableGrids stored;
    my_svld(data(), zb(), false, stored);
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        stored.StringGrid1.Cells(static_cast<int>(c), static_cast<int>(r)) = rows[r][c];
    my_svld(data(), zb(), true, stored);
  }

  // Gives sub-table `number` its column heads (宾栏), stubs (主栏) and notes (注释),
  // written here in UTF-8.
  void SetLook(int number, const std::string& heads, const std::string& stubs, const std::string& notes) {
    using platform::Gbk;
    GoTo(zb(), number);
    zb().Edit();
    zb().FieldByName(Gbk("宾栏"))->SetAsString(Gbk(heads));
    zb().FieldByName(Gbk("主栏"))->SetAsString(Gbk(stubs));
    zb().FieldByName(Gbk("注释"))->SetAsString(Gbk(notes));
    zb().Post();
  }

  // Closes and reopens the data table, so what follows reads the stored record.
  void ReopenData() {
    data().Close();
    data().Open();
  }

  platform::TempTestFolder folder;

 private:
  std::unique_ptr<TmainData> main_;
};

}  // namespace stats::fixtures
