// The party-statistics import into set 5 of installation B: one unit from the first
// block, or every block into the units of dwbm.dbf after emptying the set; damaged
// files change nothing.
#include <gtest/gtest.h>

#include "stats/PartyImport.h"
#include "stats/SbpInfo.h"
#include "stats/tests/PartyFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class PartyImportTest : public fixtures::PartyFixture {
 protected:
  void SetUp() override {
    PartyFixture::SetUp();
    MakePartySet();
    FillUnit(*b, 4, Gbk("四处"));
    FillUnit(*b, 9, Gbk("九处"));
  }
  // Runs the import with the sub-tables `checked`, `data` standing on unit `unit`.
  void Import(const std::vector<int>& checked, int unit = 4) {
    ASSERT_TRUE(b->data.FindKey({platform::Variant(static_cast<int32_t>(unit))}));
    fixtures::RecordedProgress progress;
    PartyImport(b->exeDir(), b->data, progress).Run(PartySlotsOf(b->zb, SubTableItems(checked)));
    range = progress.range;
  }
  int range = 0;
  std::map<std::string, std::string> Unit(int number) { return UnitValues(*b, fixtures::kPartySet, number); }
  static std::string Field(const char* name, int number) { return Gbk(name) + std::to_string(number); }
  std::map<int, std::map<std::string, std::string>> AllUnits() {
    korvel::TKORVELTable data;
    data.SetDatabaseName(b->exeDir() + "data\\5\\");
    data.SetTableName("data");
    data.Open();
    std::map<int, std::map<std::string, std::string>> units;
    for (data.First(); !data.Eof(); data.Next())
      for (int i = 0; i < data.FieldCount(); ++i)
        units[data.Fields(0)->AsInteger()][data.Fields(i)->FieldName()] = data.Fields(i)->AsString();
    data.Close();
    return units;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : dialogs.Messages()) texts.push_back(message.text);
    return texts;
  }
  const std::string fileError = Gbk("\r\n  读取数据文件“HZSJ.SJ”错误!  \r\n");
};

// Sub-table 2 unchecked still takes its cells and its two extra values from the
// block; sub-table 6 reads 13 rows of 3 and 12 pairs.
TEST_F(PartyImportTest, OneUnitTakesTheFirstBlock) {
  WritePartyFile(PartyFile(2));
  const auto before = Unit(4);
  Import({1, 3, 6});
  EXPECT_EQ(range, 3);
  const auto after = Unit(4);
  EXPECT_EQ(after.at(Field("表", 1)), "1000,1001;1002,1003;");
  EXPECT_EQ(after.at(Field("附表", 1)), "1004,");
  EXPECT_EQ(after.at(Field("表", 3)), "1009;");
  EXPECT_EQ(after.at(Field("附表", 3)), "1010,");
  EXPECT_EQ(after.at(Field("表", 6)), SixCells(0));
  EXPECT_EQ(after.at(Field("附表", 6)), "1076,");
  for (int n : {1, 3, 6}) EXPECT_EQ(after.at(Gbk("表") + std::to_string(n) + Gbk("标志")), "9");
  for (int n : {2, 4, 5, 7}) EXPECT_EQ(after.at(Field("表", n)), before.at(Field("表", n)));
  EXPECT_EQ(after.at(Gbk("单位")), Gbk("四处"));

  Import({2, 7});
  EXPECT_EQ(Unit(4).at(Field("表", 2)), "1005,1006;");
  EXPECT_EQ(Unit(4).at(Field("表", 7)), "1077,1078;");
  EXPECT_TRUE(dialogs.Messages().empty());
}

// Whole-file mode: block 0 has no unit with a code and fills the summary unit; the
// later blocks start after the whole block although the last sub-table is unchecked.
TEST_F(PartyImportTest, EveryBlockGoesToItsUnitOfTheList) {
  WritePartyFile(PartyFile(5, 100));
  WriteUnitList({{"37001", Gbk("甲"), "1"}, {"37012", Gbk("乙"), " 2 "}, {"370x", Gbk("丙"), "3"},
                 {"37000", Gbk("零"), "0"}});
  dialogs.Answer(platform::MessageAnswer::Ok);
  Import({1, 2, 3, 4, 5, 6});
  const auto units = AllUnits();
  ASSERT_EQ(units.size(), 4u);
  const std::pair<int, const char*> expected[] = {{0, "统计汇总"}, {1, "甲"}, {12, "乙"}, {3, "单位3"}};
  for (size_t block = 0; block < 4; ++block) {
    const auto& [number, name] = expected[block];
    ASSERT_TRUE(units.count(number)) << number;
    const auto& unit = units.at(number);
    EXPECT_EQ(unit.at(Gbk("单位")), Gbk(name));
    const int b = static_cast<int>(block);
    EXPECT_EQ(unit.at(Field("表", 1)), Value(b, 0) + "," + Value(b, 1) + ";" + Value(b, 2) + "," + Value(b, 3) + ";");
    EXPECT_EQ(unit.at(Field("表", 6)), SixCells(b));
    EXPECT_EQ(unit.at(Field("表", 7)), "");
  }
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\n 导入全部单位数据将清空当前套表所有数据 \r\n\r\n          否继续进行!?"));
}

TEST_F(PartyImportTest, AHundredAndTwentyUnits) {
  std::vector<PartyUnitRecord> list;
  for (int i = 0; i < 120; ++i) list.push_back({"9" + std::to_string(1001 + i), "U" + std::to_string(i), std::to_string(i)});
  WriteUnitList(list);
  WritePartyFile(PartyFile(121));
  dialogs.Answer(platform::MessageAnswer::Ok);
  Import({1});
  const auto units = AllUnits();
  ASSERT_EQ(units.size(), 121u);
  EXPECT_EQ(units.at(120).at(Gbk("单位")), "U119");
  EXPECT_EQ(units.at(120).at(Field("表", 1)), "120000,120001;120002,120003;");
  EXPECT_EQ(units.at(0).at(Field("表", 1)), "");
}

TEST_F(PartyImportTest, CancelTakesOnlyTheChosenUnit) {
  WritePartyFile(PartyFile(3));
  WriteUnitList({{"001", "A", "0"}});
  dialogs.Answer(platform::MessageAnswer::Cancel);
  Import({3}, 9);
  EXPECT_EQ(AllUnits().size(), 3u);
  EXPECT_EQ(Unit(9).at(Field("表", 3)), "1009;");
}

// A missing or cut hzsj.sj, an unreadable dwbm.dbf and two blocks for one unit
// leave the set as it was.
TEST_F(PartyImportTest, DamagedFilesChangeNothing) {
  const std::string whole = PartyFile(3);
  struct Case {
    const char* what;
    std::string file;  // empty: no hzsj.sj
    int listVersion;   // 0: no dwbm.dbf
    std::vector<PartyUnitRecord> list;
    std::string message;
  };
  const std::vector<PartyUnitRecord> three = {{"1", "A", "0"}, {"2", "B", "1"}, {"3", "C", "2"}};
  const Case cases[] = {
      {"missing", "", 0, {}, fileError},
      {"header only", whole.substr(0, 8), 0, {}, fileError},
      {"first block cut", whole.substr(0, 8 + 10 * 12 + 5), 0, {}, fileError},
      {"missing, whole file", "", 3, three, fileError},
      {"third block cut", whole.substr(0, whole.size() - fixtures::kPartyGapBytes - 30), 3, three, fileError},
      {"list with memo", whole, 0x83, three, Gbk("\r\n  读取数据文件“DWBM.DBF”错误!  \r\n")},
      // Block 2 has no unit with a code and takes the number 2, which B has.
      {"one unit twice", whole, 3, {{"1", "A", "0"}, {"2", "B", "1"}, {"x", "C", "2"}},
       Gbk("\r\n  单位编号2重复,数据未导入!  \r\n")},
  };
  const auto before = AllUnits();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.Clear();
    std::filesystem::remove(folderB.Linux("public/hzsj.sj"));
    std::filesystem::remove(folderB.Linux("public/dwbm.dbf"));
    if (!c.file.empty()) WritePartyFile(c.file);
    if (c.listVersion) WriteUnitList(c.list, static_cast<uint8_t>(c.listVersion));
    if (c.listVersion && !c.file.empty()) dialogs.Answer(platform::MessageAnswer::Ok);
    Import({1, 2, 3, 6});
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().text, c.message);
    EXPECT_EQ(AllUnits(), before);
  }
}

TEST(SbpInfoTest, PrefixAndUnitText) {
  EXPECT_EQ((SbpInfo{{"A01-0203x9", Gbk("某党委"), "2026"}}).UnitPrefix(), "1239.");
  EXPECT_EQ((SbpInfo{{"A01-0203x9", Gbk("某党委"), "2026"}}).UnitText(), Gbk("某党委(2026)"));
  EXPECT_EQ((SbpInfo{{"000"}}).UnitPrefix(), ".");
  EXPECT_EQ(SbpInfo::Load("c:\\no\\such\\sbpinfo.sj").Text(), Gbk("批量接收") + "\r\n");
}

}  // namespace
