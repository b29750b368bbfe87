#include "tools/cover_register/CoverStore.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/CoverDate.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

class CoverStoreTest : public ::testing::Test {
 protected:
  // Runs after global_ is constructed, so the tests ask for the shared connection only from their
  // bodies, once the installation is complete.
  void SetUp() override {
    ToolsInstallation(folder_.Win("")).Complete();
    std::filesystem::create_directories(folder_.Linux("public"));
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  // Makes a new store on each call, so a Load after a Save cannot lean on members of the store
  // that saved.
  CoverStore Store() {
    return CoverStore([this] { return global_.GetSharedConnection(); }, ExeDir());
  }
  // Reads the row past CoverStore, so a mistake that Save and Load share still shows. The column
  // name is UTF-8 in the source and must become GBK like the rest of the SQL.
  std::string Stored(const char* column) {
    return CDataOperate::QueryString(global_.GetSharedConnection(),
                                     Gbk("Select ") + Gbk(column) + Gbk(" From 封面信息 Where 序号=1"));
  }
  // The file keeps the letter case it was made with.
  std::string Settings() const {
    // Where file names are case-sensitive these are two files; Data.dat, the name WriteSettings
    // uses, wins if present.
    return folder_.ReadText(std::filesystem::exists(folder_.Linux("public/Data.dat")) ? "public/Data.dat"
                                                                                      : "public/data.dat");
  }
  void WriteSettings(const std::string& bytes) const { folder_.WriteText("public/Data.dat", bytes); }

  static CoverEdits Typical() {
    CoverEdits edits;
    edits.year = "2014";
    edits.unitNo = "U1";
    edits.unitName = Gbk("老干部局");
    edits.unitLeader = Gbk("张三");
    edits.reporter = Gbk("李四");
    // The one-digit day is padded on saving and loads as 2014年10月01日, so a test that compares a
    // loaded cover sets time to that first.
    edits.time = Gbk("2014年10月1日");
    edits.tel = "010-1";
    edits.mobile = "139";
    return edits;
  }

  // Must stay declared before global_, whose initializer reads it through ExeDir(). Destruction
  // runs in reverse, so global_ goes before the folder does.
  platform::TempTestFolder folder_;
  CGlobalVariant global_{ExeDir()};
};

TEST(CoverDateTest, TypedDates) {
  struct Case {
    const char* typed;
    const char* stored;  // nullptr: refused
    const char* line6;
  };
  // An accepted date yields eight characters for the row and a padded line for the settings:
  // 2014年9月5日 gives 20140905 and 2014年09月05日. The x placeholder is accepted as it stands, and
  // empty text gives an empty stored value with a line of blanks. 29 February passes for 2000 but
  // not for 1900, which the Gregorian rule makes a common year.
  const Case cases[] = {
      {"2014年9月5日", "20140905", "2014年09月05日"},
      {"2014年10月1日", "20141001", "2014年10月01日"},
      {"20140905", "20140905", "2014年09月05日"},
      {"xxxx年xx月xx日", "xxxxxxxx", "xxxx年xx月xx日"},
      {"", "", "    年  月  日"},
      {"2014年9月", nullptr, nullptr},   // the day would be a cut character
      {"2014年9月5", nullptr, nullptr},
      {"14年9月5日", nullptr, nullptr},
      {"abcd年ef月gh日", nullptr, nullptr},
      {"2014-9-5", nullptr, nullptr},
      {"2014年123月5日", nullptr, nullptr},
      // Digits that name no day of the calendar.
      {"2025年13月45日", nullptr, nullptr},
      {"20251301", nullptr, nullptr},
      {"20250001", nullptr, nullptr},
      {"20250100", nullptr, nullptr},
      {"2025年2月29日", nullptr, nullptr},
      {"1900年2月29日", nullptr, nullptr},
      {"2000年2月29日", "20000229", "2000年02月29日"},
      {"2024年4月31日", nullptr, nullptr},
      {"00000101", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto date = SplitCoverDate(Gbk(c.typed));
    // Refused cases hold null in line6 too, so they must leave the loop before either pointer
    // reaches Gbk.
    if (!c.stored) {
      EXPECT_FALSE(date.has_value()) << c.typed;
      continue;
    }
    // ASSERT ends the test here, because the next lines dereference the optional.
    ASSERT_TRUE(date.has_value()) << c.typed;
    EXPECT_EQ(date->stored, Gbk(c.stored)) << c.typed;
    EXPECT_EQ(date->settingsLine, Gbk(c.line6)) << c.typed;
  }
  // The way back from the stored form. Both the x form and an empty value show the placeholder.
  EXPECT_EQ(CoverDateText("20140905"), Gbk("2014年09月05日"));
  EXPECT_EQ(CoverDateText("xxxxxxxx"), CoverDatePlaceholder());
  EXPECT_EQ(CoverDateText(""), CoverDatePlaceholder());
}

TEST_F(CoverStoreTest, FreshFilesLoadEmptyAndTheFirstSaveMakesRowAndNineLines) {
  CoverEdits loaded = Store().Load();
  CoverEdits expected;
  expected.time = CoverDatePlaceholder();
  EXPECT_EQ(loaded, expected);

  const CoverSaveResult result = Store().Save(loaded);
  EXPECT_TRUE(result.dateStored);
  EXPECT_EQ(result.settingsError, "");
  EXPECT_EQ(CDataOperate::QueryInteger(global_.GetSharedConnection(), Gbk("Select Count(*) From 封面信息")), 1);
  EXPECT_EQ(Stored("报出时间"), "xxxxxxxx");
  EXPECT_EQ(Settings(), Gbk("\r\n\r\n年1月1日\r\n年12月31日\r\n\r\n年9月\r\nxxxx年xx月xx日\r\n\r\n\r\n"));
  EXPECT_EQ(Store().Load(), expected);  // the placeholder again
}

TEST_F(CoverStoreTest, SaveAndLoadRoundTrip) {
  Store().Save(Typical());
  // The title is the year plus a fixed suffix. Load takes the suffix off again, which is how the
  // year returns as 2014.
  EXPECT_EQ(Stored("封面标题"), Gbk("2014年离（退）休干部统计表"));
  EXPECT_EQ(Stored("报出时间"), "20141001");
  CoverEdits expected = Typical();
  expected.time = Gbk("2014年10月01日");
  EXPECT_EQ(Store().Load(), expected);
  EXPECT_EQ(Settings(), Gbk("\r\n\r\n2014年1月1日\r\n2014年12月31日\r\n老干部局\r\n2014年9月\r\n2014年10月01日\r\n"
                            "李四\r\n010-1\r\n"));
  // A second save with the same texts writes the same values, still one row.
  Store().Save(expected);
  EXPECT_EQ(CDataOperate::QueryInteger(global_.GetSharedConnection(), Gbk("Select Count(*) From 封面信息")), 1);
}

TEST_F(CoverStoreTest, RefusedDateLeavesTheStoredDateAndLineSixAsTheyWere) {
  Store().Save(Typical());
  const std::string before = Settings();
  CoverEdits edits = Typical();
  edits.time = Gbk("2014年9月");
  edits.reporter = Gbk("王五");
  const CoverSaveResult result = Store().Save(edits);
  EXPECT_FALSE(result.dateStored);
  EXPECT_EQ(Stored("报出时间"), "20141001");
  EXPECT_EQ(Stored("填表人"), Gbk("王五"));  // the other edits are saved
  std::string expected = before;
  // The reporter is the only settings text that differs between the two saves. 李四 stands in the
  // file once and the leader is not written there, so one replacement gives the whole expected
  // file.
  expected.replace(expected.find(Gbk("李四")), Gbk("李四").size(), Gbk("王五"));
  EXPECT_EQ(Settings(), expected);
}

TEST_F(CoverStoreTest, LoadFillsEmptyEditsFromTheSettingsFile) {
  // A title without the suffix comes back whole; line 6's blanks are removed.
  CDataOperate::ExecuteSql(global_.GetSharedConnection(), Gbk("Insert Into 封面信息 (序号, 封面标题) Values (1, 'T2013')"));
  WriteSettings(Gbk("c\r\n6\r\na\r\nb\r\n单位甲\r\nd\r\n2014年 9月 5日\r\n填表\r\n电话\r\nmore\r\n"));
  CoverEdits loaded = Store().Load();
  EXPECT_EQ(loaded.year, "T2013");
  EXPECT_EQ(loaded.unitName, Gbk("单位甲"));
  EXPECT_EQ(loaded.time, Gbk("2014年9月5日"));
  EXPECT_EQ(loaded.reporter, Gbk("填表"));
  EXPECT_EQ(loaded.tel, Gbk("电话"));

  // The settings' "no date" keeps the placeholder; filled edits are not replaced.
  WriteSettings(Gbk("c\r\n6\r\na\r\nb\r\n单位甲\r\nd\r\n    年  月  日\r\n"));
  loaded = Store().Load();
  EXPECT_EQ(loaded.time, CoverDatePlaceholder());
  // Save rewrites the settings file too, so the conflicting texts have to be written after it. The
  // row is now filled and wins over them.
  Store().Save(Typical());
  WriteSettings(Gbk("c\r\n6\r\na\r\nb\r\n单位乙\r\nd\r\n2015年1月1日\r\nx\r\ny\r\n"));
  EXPECT_EQ(Store().Load().unitName, Gbk("老干部局"));
  EXPECT_EQ(Store().Load().time, Gbk("2014年10月01日"));
}

TEST_F(CoverStoreTest, SettingsFileKeepsWhatIsNotTheCovers) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::string cover = Gbk("2014年1月1日\r\n2014年12月31日\r\n老干部局\r\n2014年9月\r\n2014年10月01日\r\n李四\r\n010-1\r\n");
  const std::string oddBytes = "\x81\x20\xff";  // not valid GBK: kept as it is
  const Case cases[] = {
      {"three lines", "S(6.A)\n6\nold", "S(6.A)\r\n6\r\n" + cover},
      {"one line", "only", "only\r\n\r\n" + cover},
      {"fifteen lines", "a\r\nb\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n" + oddBytes + "\r\np\r\nm\r\n255\r\n0\r\n1\r\n",
       "a\r\nb\r\n" + cover + oddBytes + "\r\np\r\nm\r\n255\r\n0\r\n1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(c.before);
    EXPECT_EQ(Store().Save(Typical()).settingsError, "");
    EXPECT_EQ(Settings(), c.after);
  }
}

TEST_F(CoverStoreTest, UnwritableSettingsFileIsReportedAndKept) {
  WriteSettings("a\r\nb\r\n");
  std::filesystem::remove_all(folder_.Linux("public"));
  // A plain file where the folder should be makes the settings path impossible to open, whatever
  // rights the test runs with. Save must report this in its result instead of throwing.
  folder_.WriteText("public", "not a folder");
  const CoverSaveResult result = Store().Save(Typical());
  EXPECT_NE(result.settingsError, "");
  EXPECT_EQ(folder_.ReadText("public"), "not a folder");
  EXPECT_EQ(Stored("填表人"), Gbk("李四"));  // the row was written before
}

TEST_F(CoverStoreTest, MissingWorkingFileRaisesTheLayersError) {
  // The file goes before this test first asks for the shared connection.
  std::filesystem::remove(folder_.Linux("data/vkq.dat"));
  EXPECT_ANY_THROW(Store().Load());
}

TEST(CoverCompletenessTest, FirstEmptyEditInOrder) {
  CoverEdits edits;
  edits.year = "2014";
  edits.unitName = "u";
  edits.unitLeader = "  ";
  // Blanks alone count as empty. The unit code is empty as well and stands earlier, yet the leader
  // is named.
  EXPECT_EQ(FirstEmptyCoverEdit(edits), CoverEdit::UnitLeader);
  EXPECT_EQ(CoverEditMessage(CoverEdit::UnitLeader), Gbk("请填写‘负责人’"));
  // Values are given by position, so a new order of the fields in CoverEdits would shift them. The
  // date placeholder counts as filled in.
  edits = CoverEdits{"2014", "", "u", "l", "r", CoverDatePlaceholder(), "t", "m"};
  EXPECT_EQ(FirstEmptyCoverEdit(edits), std::nullopt);  // the unit code is not tested
  edits.mobile = "";
  EXPECT_EQ(FirstEmptyCoverEdit(edits), CoverEdit::Mobile);
  EXPECT_EQ(CoverEditMessage(CoverEdit::Mobile), Gbk("请填写‘手机’"));
}

}  // namespace
