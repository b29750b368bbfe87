// The DOS-version import of set 31, read from folder 30 of a DOS installation: the
// units of dw.dbf made anew, the rows of each unit in <N>.dbf grouped into its table,
// the appendix rows of <N>B.dbf; files that cannot be read are passed over.
#include <gtest/gtest.h>

#include "stats/DosImport.h"
#include "stats/tests/DbaseFileFixture.h"
#include "stats/tests/ExchangeFixture.h"

using namespace stats;
using namespace stats::fixtures;
using platform::Gbk;

namespace {

class DosImportTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    MakeSet(*b, 31);
    FillUnit(*b, 6, Gbk("六处"));
    FillUnit(*b, 9, Gbk("九处"));
  }
  bool Import(RecordedProgress& progress, const std::string& setNo = "31") {
    return DosImport(b->data, b->zb, progress).Run(platform::LinuxPathToWin(medium.Path()), setNo);
  }
  void WriteDos(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(medium.Linux("30"));
    medium.WriteText("30/" + name, bytes);
  }
  static std::string Units(const std::vector<std::pair<std::string, std::string>>& units) {
    std::vector<DbaseRecord> records;
    for (const auto& [code, name] : units) records.push_back({{code, name}});
    return DbaseFile({{Gbk("代码"), 6}, {Gbk("单位"), 20}}, records);
  }
  static std::string Rows(const std::vector<std::vector<std::string>>& rows, uint8_t version = 3) {
    std::vector<DbaseRecord> records;
    for (const auto& row : rows) records.push_back({row});
    return DbaseFile({{Gbk("单位"), 20}, {"F1", 4}, {"F2", 4}, {"F3", 4}}, records, version);
  }
};

TEST_F(DosImportTest, UnitsAndTheirTablesComeFromTheSetsFolder) {
  const auto untouched = UnitValues(*b, 31, 9);
  WriteDos("dw.dbf", Units({{"1", Gbk("甲")}, {"abc", Gbk("乙")}, {"-1", Gbk("丙")}, {"70000", Gbk("丁")},
                            {"6", Gbk("六处")}, {"8", Gbk("甲")}}));
  WriteDos("1.dbf", Rows({{Gbk("甲"), "1", "2", "3"}, {"", "0", "0", "0"}, {Gbk("甲"), "4", "5", "6"},
                          {Gbk("乙"), "9", "9", "9"}, {Gbk("六处"), "7", "8", ""}, {Gbk("无名"), "1", "1", "1"}}));
  WriteDos("1B.dbf", Rows({{Gbk("甲"), "5", "6", ""}, {Gbk("无名"), "1", "1", ""}}));
  std::string memo = Rows({{Gbk("甲"), "1", "2", ""}}, 0x83);
  WriteDos("2.dbf", memo);
  WriteDos("3B.dbf", Rows({{Gbk("甲"), "3", "", ""}}));  // 3.dbf is missing
  RecordedProgress progress;
  ASSERT_TRUE(Import(progress));

  EXPECT_EQ(UnitCount(*b, 31), 5);  // the summary unit, 1, 6, 8 and 9: "abc", "-1" and "70000" are no codes
  const auto first = UnitValues(*b, 31, 1);
  EXPECT_EQ(first.at(Gbk("单位")), Gbk("甲"));
  EXPECT_EQ(first.at(Gbk("表1")), "1,2,3;4,5,6;");
  EXPECT_EQ(first.at(Gbk("表1标志")), "9");
  EXPECT_EQ(first.at(Gbk("附表1")), "5,6,,");
  EXPECT_EQ(first.at(Gbk("表2")), "");
  EXPECT_EQ(first.at(Gbk("表2标志")), "");
  EXPECT_EQ(first.at(Gbk("附表3")), "3,,,");
  // Unit 6 is made anew: its old sub-tables are gone.
  const auto sixth = UnitValues(*b, 31, 6);
  EXPECT_EQ(sixth.at(Gbk("表1")), "7,8,;");
  EXPECT_EQ(sixth.at(Gbk("表3")), "");
  EXPECT_EQ(sixth.at(Gbk("填报人")), "");
  // Unit 8 shares 甲's name; the rows of 甲 belong to the first.
  EXPECT_EQ(UnitValues(*b, 31, 8).at(Gbk("表1")), "");
  EXPECT_EQ(UnitValues(*b, 31, 9), untouched);
  EXPECT_EQ(progress.files, (std::vector<std::string>{Gbk("单位:甲《人数》"), Gbk("单位:六处《人数》")}));
  EXPECT_EQ(progress.Position(), 3);
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(DosImportTest, WithoutTheUnitListNothingChanges) {
  const auto before = UnitValues(*b, 31, 6);
  // No dw.dbf; one with memos; a set number that names no folder of the installation.
  for (int round : {0, 1, 2}) {
    dialogs.Clear();
    if (round == 1) WriteDos("dw.dbf", DbaseFile({{Gbk("代码"), 6}, {Gbk("单位"), 20}}, {{{"6", "x"}}}, 0x83));
    if (round == 2) medium.WriteText("dw.dbf", Units({{"6", Gbk("六处")}}));
    WriteDos("1.dbf", Rows({{Gbk("六处"), "1", "2", "3"}}));
    RecordedProgress progress;
    EXPECT_FALSE(Import(progress, round == 2 ? "" : "31"));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\nDOS 版 数 据 文 件 未 找 到 !\r\n"));
    EXPECT_EQ(UnitValues(*b, 31, 6), before);
    EXPECT_EQ(UnitCount(*b, 31), 3);
  }
}

}  // namespace
