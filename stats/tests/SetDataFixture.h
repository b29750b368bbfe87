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
#include "platform/Gbk.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/tests/TempTestFolder.h"
#include "stats/DataTableRebuild.h"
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
    using platform::Gbk;
    for (korvel::TKORVELTable* table : {&zb(), &data(), &main_->tmp}) {
      table->Close();
      table->SetFiltered(false);
      table->SetDatabaseName(SetFolder());
      if (table->Exists()) table->DeleteTable();
    }
    CreateZbTable(zb(), main_->exeDir(), "1");
    for (const SubTableDefinition& sub : subTables) {
      zb().Append();
      zb().FieldByName(Gbk("编号"))->SetAsInteger(sub.number);
      zb().FieldByName(Gbk("表名"))->SetAsString(sub.title);
      zb().FieldByName(Gbk("表行数"))->SetAsInteger(sub.rows);
      zb().FieldByName(Gbk("表栏数"))->SetAsInteger(sub.columns);
      zb().FieldByName(Gbk("附表栏数"))->SetAsInteger(sub.appendixColumns);
      zb().Post();
    }
    DataTableRebuild(SetFolder(), zb(), data(), main_->tmp).Run();
    for (const UnitRow& unit : units) {
      data().Append();
      data().FieldByName(Gbk("编号"))->SetAsInteger(unit.number);
      data().FieldByName(Gbk("单位"))->SetAsString(unit.name);
      data().FieldByName(Gbk("填报人"))->SetAsString(unit.reporter);
      data().FieldByName(Gbk("电话号码"))->SetAsString(unit.phone);
      data().Post();
    }
  }

  // Positions the table on the row with this 编号.
  static void GoTo(korvel::TKORVELTable& table, int number) {
    ASSERT_TRUE(table.FindKey({platform::Variant(static_cast<int32_t>(number))})) << number;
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
