#pragma once
// Two installation folders made by the set-up step, A and B, each with the system
// "统计" and report sets whose sub-tables come from .BDY texts, and a medium folder
// between them. Units get random contents: cell texts with the remark marker FF FE,
// "," and ";" inside, lone bytes, appendix rows and statuses.

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/storage/TDataSession.h"
#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/tests/RuntimeFolderFixture.h"
#include "platform/tests/TempTestFolder.h"
#include "stats/BdyText.h"
#include "stats/DataTableLayout.h"
#include "stats/DataTableRebuild.h"
#include "stats/ExchangeNames.h"
#include "stats/ExchangeProgress.h"
#include "stats/MediumWriter.h"
#include "stats/SubmissionBuilder.h"
#include "stats/SubmissionManifest.h"
#include "stats/StatsInstallation.h"
#include "stats/TmainData.h"
#include "stats/ZbTable.h"

namespace stats::fixtures {

// The .BDY texts of the sub-tables: 1 has 2 rows of 3 cells and 2 appendix cells, 2
// has 1 row of 2 cells, 3 has 2 rows of 1 cell and 1 appendix cell.
inline std::vector<std::string> ExchangeBdyTexts() {
  return {
      platform::Gbk(".表名\r\n人数\r\n.宾栏\r\n│甲│乙│丙│\r\n.主栏\r\n──\r\n一\r\n──\r\n二\r\n──\r\n.注释\r\n<<\r\n.结束\r\n"),
      platform::Gbk(".表名\r\n经费\r\n.宾栏\r\n│甲│乙│\r\n.主栏\r\n──\r\n一\r\n──\r\n.结束\r\n"),
      platform::Gbk(".表名\r\n活动\r\n.宾栏\r\n│甲│\r\n.主栏\r\n──\r\n一\r\n──\r\n二\r\n──\r\n.注释\r\n<\r\n.结束\r\n"),
  };
}

// Records what a job tells its form; cancels at the chosen file.
class RecordedProgress : public ExchangeProgress {
 public:
  void ShowFile(const std::string& winPath) override { files.push_back(winPath); }
  void SetRange(int maximum) override { range = maximum; }
  bool Proceed() override { return cancelAtFile == 0 || static_cast<int>(files.size()) < cancelAtFile; }
  std::vector<std::string> files;
  int range = 0;
  int cancelAtFile = 0;  // the operator cancels once this many files were shown
};

class ExchangeFixture : public platform::RuntimeFolderFixture {
 protected:
  ExchangeFixture() : use_(dialogs) {}
  void SetUp() override {
    RuntimeFolderFixture::SetUp();
    korvel::SetEngineRelease(korvel::EngineRelease::R324);
    korvel::InitializeEngine();
    for (platform::TempTestFolder* folder : {&folderA, &folderB})
      StatsInstallation(platform::LinuxPathToWin(folder->Path())).Complete();
    korvel::FinalizeEngine();
    korvel::InitializeKORVELTb();
    a = std::make_unique<TmainData>(ExeDir(folderA), 3);
    b = std::make_unique<TmainData>(ExeDir(folderB), 3);
    for (TmainData* main : {a.get(), b.get()}) {
      AddCatalogueRow(*main, 105, platform::Gbk("统计"), 0);
      AddCatalogueRow(*main, 1, platform::Gbk("基本"), 105);
      AddCatalogueRow(*main, 2, platform::Gbk("补充"), 105);
      AddCatalogueRow(*main, 3, platform::Gbk("其他"), 105);
    }
  }
  void TearDown() override {
    a.reset();
    b.reset();
    korvel::FinalizeKORVELTb();
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
    RuntimeFolderFixture::TearDown();
  }

  static std::string ExeDir(const platform::TempTestFolder& folder) {
    return platform::IncludeTrailingBackslash(platform::LinuxPathToWin(folder.Path()));
  }
  std::string Medium() const { return platform::LinuxPathToWin(medium.Path()); }
  ExchangeNames NamesOf(const TmainData& main) const { return ExchangeNames(main.exeDir(), Medium(), "105"); }

  static void AddCatalogueRow(TmainData& main, int number, const std::string& name, int system) {
    main.tb.SetFiltered(false);
    main.tb.Open();
    main.tb.Append();
    main.tb.FieldByName(platform::Gbk("编号"))->SetAsInteger(number);
    main.tb.FieldByName(platform::Gbk("名称"))->SetAsString(name);
    main.tb.FieldByName(platform::Gbk("归口"))->SetAsInteger(system);
    main.tb.Post();
  }

  // Makes set `set` of `main` from the first `subTables` .BDY texts and makes it the
  // current set.
  static void MakeSet(TmainData& main, int set, size_t subTables = 3) {
    const std::vector<std::string> texts = ExchangeBdyTexts();
    std::vector<BdyRow> rows;
    for (size_t i = 0; i < subTables; ++i) rows.push_back(*ParseBdyLines(SplitBdyLines(texts[i])));
    MakeSetOf(main, set, rows);
  }
  // Makes set `set` of `main` with the sub-tables 1, 2, ... of `rows` and makes it
  // the current set.
  static void MakeSetOf(TmainData& main, int set, const std::vector<BdyRow>& rows) {
    const std::string setNo = std::to_string(set);
    const std::string folder = main.exeDir() + "data\\" + setNo + "\\";
    main.zb.Close();
    main.data.Close();
    korvel::TKORVELTable zb, data, tmp;
    CreateZbTable(zb, main.exeDir(), setNo);
    for (size_t i = 0; i < rows.size(); ++i) {
      zb.Append();
      zb.FieldByName(platform::Gbk("编号"))->SetAsInteger(static_cast<int>(i) + 1);
      zb.Post();
      StoreZbRow(zb, rows[i]);
    }
    for (korvel::TKORVELTable* table : {&data, &tmp}) table->SetDatabaseName(folder);
    data.SetTableName("data.dat");
    tmp.SetTableName("tmp");
    DataTableRebuild(folder, zb, data, tmp).Run();
    zb.Close();
    data.Close();
    MakeCurrent(main, set);
  }
  static void MakeCurrent(TmainData& main, int set) {
    main.settings().setNo = std::to_string(set);
    main.syswrite(platform::Gbk("统计(") + std::to_string(set) + ")");
  }

  // A's units submitted onto the medium as set 1 (one row per unit).
  void SubmitFromA(const std::vector<std::string>& units) {
    const ExchangeNames names = NamesOf(*a);
    ASSERT_TRUE((SubmissionManifest{"4.x", "r", "p", {platform::Gbk("1.基本")}}.Save(names.SubmittedManifest())));
    SubmissionBuilder builder(a->exeDir());
    ASSERT_EQ(builder.Build(units, {platform::Gbk("1.基本")}, units.size() > 1), "");
    RecordedProgress progress;
    ASSERT_EQ(MediumWriter(names, builder.sets()).Write(progress), MediumWriter::Outcome::Written);
  }

  // A random cell text: pieces that the cell format and the remark give meaning to,
  // and bytes of no character.
  std::string RandomText() {
    static const std::vector<std::string> pieces = {
        "1", "25", "3.5", ",", ";", "\xFF\xFE", "\x81", "\xFE", std::string(1, '\0'), platform::Gbk("注"), "-", " ",
        "\r\n"};
    std::string text;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    return text;
  }
  // Adds or fills unit `number` of the current set of `main` with random contents.
  void FillUnit(TmainData& main, int number, const std::string& name) {
    korvel::TKORVELTable& data = main.data;
    if (data.FindKey({platform::Variant(static_cast<int32_t>(number))})) {
      data.Edit();
    } else {
      data.Append();
      data.FieldByName(platform::Gbk("编号"))->SetAsInteger(number);
    }
    data.FieldByName(platform::Gbk("单位"))->SetAsString(name);
    for (int i = 2; i < data.FieldCount() - 3; ++i) {
      platform::TField* field = data.Fields(i);
      if (field->DataType() == platform::ftWord) field->SetAsInteger(static_cast<int>(random() % 3) * 4 + 1);
      else field->SetAsString(RandomText());
    }
    data.FieldByName(platform::Gbk("填报人"))->SetAsString(platform::Gbk("甲乙"));
    data.FieldByName(platform::Gbk("电话号码"))->SetAsString("555");
    data.Post();
  }

  // The values of a unit's fields by name (every 表N, 附表N, 表N标志 and 单位 ...).
  static std::map<std::string, std::string> UnitValues(TmainData& main, int set, int number) {
    korvel::TKORVELTable data;
    data.SetDatabaseName(main.exeDir() + "data\\" + std::to_string(set) + "\\");
    data.SetTableName("data");
    data.Open();
    std::map<std::string, std::string> values;
    if (!data.FindKey({platform::Variant(static_cast<int32_t>(number))})) return values;
    for (int i = 0; i < data.FieldCount(); ++i) values[data.Fields(i)->FieldName()] = data.Fields(i)->AsString();
    data.Close();
    return values;
  }
  static int UnitCount(TmainData& main, int set) {
    korvel::TKORVELTable data;
    data.SetDatabaseName(main.exeDir() + "data\\" + std::to_string(set) + "\\");
    data.SetTableName("data");
    data.Open();
    const int count = data.RecordCount();
    data.Close();
    return count;
  }
  // The sub-table fields of a unit: every 表N, 附表N and 表N标志.
  static std::map<std::string, std::string> SubTableValues(std::map<std::string, std::string> values) {
    for (const char* other : {"编号", "单位", "填报人", "电话号码", "选择标志"}) values.erase(platform::Gbk(other));
    return values;
  }

  std::mt19937 random{20261214};
  platform::ScriptedDialogService dialogs;
  platform::TempTestFolder folderA, folderB, medium;
  std::unique_ptr<TmainData> a, b;

 private:
  platform::ScopedDialogService use_;
};

}  // namespace stats::fixtures
