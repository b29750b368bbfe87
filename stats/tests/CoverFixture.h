#pragma once
// Set 7 of an installation made ready for the cover: its catalogue row with the
// cover texts and a data table of four units (the summary row 0 among them), and a
// main state on it.

#include <memory>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/TmainData.h"
#include "stats/tests/InstallationFixture.h"

namespace stats::fixtures {

// Makes set 7's cover data in the installation at `exeDir` (its data table must not
// exist yet).
inline void MakeCoverSet(const std::string& exeDir) {
  using platform::Gbk;
  korvel::TKORVELTable data;
  std::filesystem::create_directories(platform::WinPathToLinux(exeDir + "data\\7"));
  data.SetDatabaseName(exeDir + "data\\7\\");
  data.SetTableName("data.dat");
  data.FieldDefs().Add(Gbk("编号"), platform::ftWord, 0, true);
  data.FieldDefs().Add(Gbk("单位"), platform::ftString, 32);
  data.FieldDefs().Add(Gbk("填报人"), platform::ftString, 8);
  data.FieldDefs().Add(Gbk("电话号码"), platform::ftString, 16);
  data.FieldDefs().Add(Gbk("选择标志"), platform::ftBoolean);
  data.IndexDefs().Add("", Gbk("编号"), platform::ixPrimary | platform::ixUnique);
  data.CreateTable();
  data.Open();
  const std::tuple<int, const char*, const char*> kUnits[] = {
      {0, "统计汇总", ""}, {1, "一处", "123"}, {2, "二处", ""}, {3, "三科", ""}};
  for (const auto& [number, unit, phone] : kUnits) {
    data.Append();
    data.FieldByName(Gbk("编号"))->SetAsInteger(number);
    data.FieldByName(Gbk("单位"))->SetAsString(Gbk(unit));
    data.FieldByName(Gbk("电话号码"))->SetAsString(phone);
    data.FieldByName(Gbk("选择标志"))->SetAsBoolean(true);
    data.Post();
  }
  data.Close();
  korvel::TKORVELTable tb;
  tb.SetDatabaseName(exeDir + "public\\");
  tb.SetTableName("tb");
  tb.Open();
  for (const auto& [number, name, group] : {std::tuple{1, "离退休", 0}, std::tuple{7, "年报", 1}}) {
    tb.Append();
    tb.FieldByName(Gbk("编号"))->SetAsInteger(number);
    tb.FieldByName(Gbk("名称"))->SetAsString(Gbk(name));
    tb.FieldByName(Gbk("归口"))->SetAsInteger(group);
    if (number == 7) {
      tb.FieldByName(Gbk("封面标题1"))->SetAsString(Gbk("离退休干部统计"));
      tb.FieldByName(Gbk("套表范围"))->SetAsString(Gbk("全省"));
      tb.FieldByName(Gbk("制表单位1"))->SetAsString(Gbk("省委老干部局"));
    }
    tb.Post();
  }
  tb.Close();
}

class CoverFixture : public InstallationFixture {
 protected:
  void TearDown() override {
    main_.reset();
    InstallationFixture::TearDown();
  }
  void MakeCoverSet() {
    MakeSetTables("7", false);
    fixtures::MakeCoverSet(ExeDir());
    WriteSettings(platform::Gbk("离退休(7.年报)") + "\r\n7\r\n");
  }
  TmainData& Main() {
    if (!main_) {
      main_ = std::make_unique<TmainData>(ExeDir(), 3);
      main_->ReadSettings();
    }
    return *main_;
  }

 private:
  std::unique_ptr<TmainData> main_;
};

}  // namespace stats::fixtures
