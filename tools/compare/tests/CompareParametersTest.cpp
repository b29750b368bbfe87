/*
 * Runs the choice of set, years and units against a real working file in a temporary folder. The
 * current set lives in the first two lines of public/data.dat, while years and units come from the
 * database through a connection that is asked for at each need. MatchUnitA is given the same
 * parameters object and leads from a number in year B over the unit's name to a number in year A.
 * Input that is no plain number has to end in an empty answer, without a dialog.
 */
#include "tools/compare/CompareParameters.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dataset/TClientDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/CGlobalVariant.h"
#include "tools/compare/tests/SetSixUnits.h"
#include "tools/cover_register/ToolsInstallation.h"

using platform::Gbk;

namespace tools::compare {
namespace {

// A working file with units of set 6 in 2011 and 2012 and a public folder.
class CompareParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installation has to be complete before the first call of Connection(), since the units
    // are inserted into the working file it puts in place.
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    std::filesystem::create_directories(folder_.Linux("public"));
    ASSERT_TRUE(fixtures::InsertSetSixUnits(Connection()));
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }

  // The order of the members matters: the folder comes first because the later ones take its path,
  // and it goes last, after global_ has let go of the connection. The lambda in parameters_
  // reaches global_ only when called.
  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  CGlobalVariant global_{folder_.Win("") + "\\"};
  CompareParameters parameters_{folder_.Win("") + "\\", [this] { return Connection(); }};
};

TEST_F(CompareParametersTest, TheCurrentSetComesFromTheFirstTwoSettingsLines) {
  const std::string caption = Gbk("中央党群(6.中央离退休表)");
  EXPECT_EQ(parameters_.LoadCurrentSet().number, "");  // no file
  const struct {
    std::string file;
    std::string number, caption;
  } cases[] = {
      {caption + "\r\n", "", ""},
      {caption + "\r\n6\r\n2012\r\n", "6", caption},
      {caption + "\r\n31", "31", caption},
      {caption + "\r\n6;x\r\n", "", ""},  // no set number: nothing goes into a statement
      {caption + "\r\n\r\n", "", ""},
  };
  // The set number must be digits to the end of its line: "6;x" empties the caption too, while a
  // last line "31" without a line end still counts.
  for (const auto& c : cases) {
    folder_.WriteText("public/data.dat", c.file);
    const CurrentSet set = parameters_.LoadCurrentSet();
    EXPECT_EQ(set.number, c.number) << c.file;
    EXPECT_EQ(set.caption, c.caption) << c.file;
  }
  // An empty dialog list at the end means that these refusals were silent.
  EXPECT_TRUE(parameters_.Years("6;x").empty());
  EXPECT_TRUE(parameters_.Years("").empty());
  EXPECT_TRUE(dialogs_.Questions().empty());
}

TEST_F(CompareParametersTest, SavingTheSetRewritesOnlyItsTwoLines) {
  const CurrentSet set{"31", Gbk("地方党群(31.离退休干部表)")};
  std::string error;
  // Bytes outside ASCII, outer blanks, an empty line and the closing CR LF are in here so that any
  // trimming, recoding or rejoining of the later lines would show.
  const std::string rest = "2\r\n\xB1\xB8 x \r\n\r\n0\r\n";
  folder_.WriteText("public/data.dat", "old\r\n6\r\n" + rest);
  ASSERT_TRUE(parameters_.SaveCurrentSet(set, error)) << error;
  EXPECT_EQ(folder_.ReadText("public/data.dat"), set.caption + "\r\n31\r\n" + rest);
  folder_.WriteText("public/data.dat", "old\r\n");  // one line gets a second
  ASSERT_TRUE(parameters_.SaveCurrentSet(set, error));
  EXPECT_EQ(folder_.ReadText("public/data.dat"), set.caption + "\r\n31\r\n");
  // Without a file, saving makes a new one, which the loader then reads.
  std::filesystem::remove(folder_.Linux("public/data.dat"));
  ASSERT_TRUE(parameters_.SaveCurrentSet(set, error));
  EXPECT_EQ(parameters_.LoadCurrentSet().number, "31");
}

TEST_F(CompareParametersTest, YearsNewestFirstAndUnitsByNumberAndName) {
  EXPECT_EQ(parameters_.Years("6"), (std::vector<std::string>{"2012", "2011"}));
  EXPECT_TRUE(parameters_.Years("7").empty());
  // One name has number 3 in 2012 and 7 in 2011, so numbers are good only within their year. Its
  // apostrophe must also survive being put into a statement.
  EXPECT_EQ(parameters_.UnitName("6", "2012", "3"), Gbk("甲'局"));
  EXPECT_EQ(parameters_.UnitNumberByName("6", "2011", Gbk("甲'局")), "7");
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// A typed unit number B names the unit year B holds under it, and A follows by name.
TEST_F(CompareParametersTest, ATypedNumberBMatchesUnitAByTheNameOfYearB) {
  // Traced for "3": unit 3 of 2012 is 甲'局, and 2011 holds that name under 7. For "12" the name is
  // found but has no partner, so nameB is filled and side A stays empty.
  const struct {
    const char* numberB;
    const char* nameB;
    const char* numberA;
    const char* nameA;
  } cases[] = {
      {"3", "甲'局", "7", "甲'局"},
      {"9", "乙厅", "120", "乙厅"},
      {"12", "丙处", "", ""},  // no unit of that name in year A
      {"99", "", "", ""},      // no unit of that number in year B
      {"", "", "", ""},
      {"3 or 1=1", "", "", ""},  // no number: no statement
  };
  for (const auto& c : cases) {
    const UnitMatch match = MatchUnitA(parameters_, "6", "2011", "2012", c.numberB);
    EXPECT_EQ(match.nameB, Gbk(c.nameB)) << c.numberB;
    EXPECT_EQ(match.numberA, c.numberA) << c.numberB;
    EXPECT_EQ(match.nameA, Gbk(c.nameA)) << c.numberB;
  }
  EXPECT_TRUE(dialogs_.Questions().empty());
}

TEST_F(CompareParametersTest, TheUnitFilterMatchesTheNumberStartOrAnyPartOfTheName) {
  platform::TClientDataSet units;
  // Unit 12 matches by its number; 45 does not start with 12 and can match only through its name.
  CDataOperate::FillClientDataSet(Connection(), units, CompareParameters::UnitListSql("6", "2012", "12"));
  std::vector<int> numbers;
  for (units.First(); !units.Eof(); units.Next()) numbers.push_back(units.Fields(0)->AsInteger());
  EXPECT_EQ(numbers, (std::vector<int>{12, 45}));
  // A lone apostrophe is ordinary search text here and finds the one name containing it.
  CDataOperate::FillClientDataSet(Connection(), units, CompareParameters::UnitListSql("6", "2012", "'"));
  EXPECT_EQ(units.RecordCount(), 1);
  // An empty filter leaves all four units of 2012 in the list.
  CDataOperate::FillClientDataSet(Connection(), units, CompareParameters::UnitListSql("6", "2012", ""));
  EXPECT_EQ(units.RecordCount(), 4);
}

}  // namespace
}  // namespace tools::compare
