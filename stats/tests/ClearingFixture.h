#pragma once
// Report set "1" of SetDataFixture with sub-tables 1 (2 × 2, two appendix cells),
// 2 (1 × 1) and 3 (1 × 2) and units 1, 2 and 3 besides the summary unit; a second
// set "2" copied from it; the catalogue public\tb listing both in system 5 and a set
// of another system; and every 表N of every unit filled with cells, FF FE and a remark
// of random bytes.

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableLayout.h"
#include "stats/tests/CatalogueRows.h"
#include "stats/tests/SetDataFixture.h"

namespace stats::fixtures {

class ClearingFixture : public SetDataFixture {
 protected:
  void SetUp() override {
    using platform::Gbk;
    SetDataFixture::SetUp();
    MakeSet({{1, Gbk("基本情况"), 2, 2, 2}, {2, Gbk("经费"), 1, 1, 0}, {3, Gbk("人数"), 1, 2, 0}},
            {{1, Gbk("一处"), "", ""}, {2, Gbk("二处"), "", ""}, {3, Gbk("三科"), "", ""}});
    FillTexts();
    MakeCatalogue();
    // The second set: the first one's files.
    data().Close();
    zb().Close();
    namespace fs = std::filesystem;
    fs::copy(platform::WinPathToLinux(SetFolder()), platform::WinPathToLinux(Main().exeDir() + "data\\2"));
    Main().settings().setNo = "1";
    Main().syswrite(kCaption());
  }

  static std::string kCaption() { return platform::Gbk("系统(1.统计年报)"); }

  // Every 表N: cells, then FF FE and random bytes (lone FF and FE among them), or no
  // remark at all for sub-table 2 of unit 2; 附表1 "5,6,"; every status 3.
  void FillTexts() {
    std::mt19937 random(11);
    for (data().First(); !data().Eof(); data().Next()) {
      data().Edit();
      for (int n = 1; n <= 3; ++n) {
        std::string remark;
        for (int i = static_cast<int>(random() % 40); i > 0; --i) remark += static_cast<char>(1 + random() % 255);
        const int unit = data().FieldByName(platform::Gbk("编号"))->AsInteger();
        const std::string text = "1,2;3,4;" + (n == 2 && unit == 2 ? "" : "\xFF\xFE" + remark);
        data().FieldByName(TableTextFieldName(n))->SetAsString(text);
        written[{unit, n}] = text;
        data().FieldByName(StatusFieldName(n))->SetAsInteger(3);
      }
      data().FieldByName(AppendixFieldName(1))->SetAsString("5,6,");
      data().Post();
    }
  }

  // The 表N texts as written, by unit and sub-table.
  std::map<std::pair<int, int>, std::string> written;

  void MakeCatalogue() {
    using platform::Gbk;
    korvel::TKORVELTable& tb = Main().tb;
    std::filesystem::create_directories(platform::WinPathToLinux(Main().exeDir() + "public"));
    tb.FieldDefs().Add(Gbk("编号"), platform::ftWord, 0, true);
    tb.FieldDefs().Add(Gbk("名称"), platform::ftString, 32);
    tb.FieldDefs().Add(Gbk("归口"), platform::ftSmallint);
    tb.CreateTable();
    tb.Open();
    AddCatalogueRows(tb, {{5, "系统", 0}, {1, "统计年报", 5}, {2, "统计季报", 5}, {4, "人员名册", 5}, {3, "其它", 6}});
  }
};

}  // namespace stats::fixtures
