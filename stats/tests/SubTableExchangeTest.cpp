// The sub-table receive of the current set (engine and DOS media) and the floppy
// query's table, which always leaves zb and data on the current set.
#include <gtest/gtest.h>

#include <functional>

#include "platform/files/WinPath.h"
#include "stats/ExchangeLists.h"
#include "stats/FloppyQuery.h"
#include "stats/MediumWriter.h"
#include "stats/ReceiveMedium.h"
#include "stats/ReceivedTable.h"
#include "stats/SubTableReceiver.h"
#include "stats/SubmissionBuilder.h"
#include "stats/SubmissionManifest.h"
#include "stats/UserTable.h"
#include "stats/tests/DbaseFileFixture.h"
#include "stats/tests/ExchangeFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Checks how chosen sub-tables are taken from a medium into unit 7 of installation B, and how the
// floppy query shows a medium's rows without storing them. Installation A supplies units 4 and 5,
// which SubmitFromA puts on the medium. ReceiveSubTables first lets TakeSubTableMedium decide the
// mode and then runs the receiver, handing back the dialog texts. The unit's values saved in
// `before` are the baseline: a test changes just the fields it expects to differ and compares the
// whole map. FloppyQueryTest builds on the same data, adding a second set and a mapped drive.
class SubTableExchangeTest : public fixtures::ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    MakeSet(*a, 1, 2);
    FillUnit(*a, 4, Gbk("甲"));
    FillUnit(*a, 5, Gbk("乙"));
    MakeSet(*b, 1);
    FillUnit(*b, 7, Gbk("本地"));
    // Taken last, once the unit is filled, so it describes the state just before any receive.
    before = UnitValues(*b, 1, 7);
  }
  void TearDown() override {
    // FloppyQueryTest maps a drive and has no TearDown of its own; the mapping would otherwise
    // outlast the test.
    platform::ClearDriveRoots();
    ExchangeFixture::TearDown();
  }
  // Without a mode no receiver runs, yet the messages shown up to then are still returned. They
  // add up over calls, so a test that receives repeatedly has to clear the dialogs in between.
  std::vector<std::string> ReceiveSubTables(const std::vector<std::string>& items) {
    const ExchangeNames names = NamesOf(*b);
    const std::optional<ReportSetReceiver::Mode> mode = TakeSubTableMedium(names, "1");
    if (mode) {
      fixtures::RecordedProgress progress;
      SubTableReceiver(names, *mode, progress, b->data, 1).Receive(7, items);
    }
    std::vector<std::string> texts;
    for (const platform::MessageRequest& message : dialogs.Messages()) texts.push_back(message.text);
    return texts;
  }

  std::map<std::string, std::string> before;
};

TEST_F(SubTableExchangeTest, EngineMediumGivesTheChosenSubTablesMarkedEntered) {
  SubmitFromA({"4"});
  EXPECT_TRUE(ReceiveSubTables({Gbk("1.人数"), Gbk("3.活动")}).empty());
  const auto sent = UnitValues(*a, 1, 4);
  // Starts from B's own values, so a field the receive should leave alone is checked along with
  // the three that change.
  auto expected = before;
  expected[TableTextFieldName(1)] = sent.at(TableTextFieldName(1));
  expected[AppendixFieldName(1)] = sent.at(AppendixFieldName(1));
  expected[StatusFieldName(1)] = "9";
  // A has no sub-table 3: B's stays, its status too.
  EXPECT_EQ(UnitValues(*b, 1, 7), expected);
}

// A table of two rows, or one row of a table that holds none of the set's fields,
// is said with what is wrong and changes nothing of the unit.
TEST_F(SubTableExchangeTest, UnsuitableTablesMergeNothing) {
  struct Case {
    const char* name;
    std::function<void()> medium;
    ReceivedDamage damage;
  };
  const Case cases[] = {
      {"two rows", [&] { SubmitFromA({"4", "5"}); }, ReceivedDamage::RowCount},
      {"foreign table under the installation's password", [&] {
         // Makes a complete medium first; the two writes below then swap the data of sub-table 1
         // for B's user table.
         SubmitFromA({"4"});
         // Lets the engine open the protected table, so the refusal comes from its layout and not
         // from a missing password.
         InstallUserTablePassword(b->exeDir());
         medium.WriteText("dat5/sb1.dat", folderB.ReadText("public/user.DAT"));
         medium.WriteText("dat5/sb1.idx", folderB.ReadText("public/user.IDX"));
       }, ReceivedDamage::ForeignLayout},
  };
  for (const Case& c : cases) {
    c.medium();
    // Otherwise the message of the previous case would be returned too and the comparison would
    // fail.
    dialogs.Clear();
    EXPECT_EQ(ReceiveSubTables({Gbk("1.人数")}),
              std::vector<std::string>{Gbk("\r\n子表数据文件(") + medium.Linux("dat5/sb1.dat") + Gbk(")接收失败!\r\n") +
                                       ReceivedDamageText(c.damage) + "\r\n"})
        << c.name;
    EXPECT_EQ(UnitValues(*b, 1, 7), before) << c.name;
  }
}

TEST_F(SubTableExchangeTest, DosMediumStoresTablesAndLeavesAMissingAppendix) {
  using fixtures::DbaseFile;
  medium.WriteText("sbdw.txt", "x\r\n");
  std::filesystem::create_directories(medium.Linux("1"));
  medium.WriteText("1/zb.dbf", DbaseFile({{"BH", 2}}, {}));
  // Two records with one value column: they become the rows "5" and "6", stored as "5;6;". No
  // appendix file is written, so the unit's old appendix text has to survive.
  medium.WriteText("1/1.dbf", DbaseFile({{"HH", 2}, {"L1", 4}}, {{{"1", "5"}}, {{"2", "6"}}}));
  const std::string source2 = medium.Linux("1/2.dbf");  // named as the user knows it
  // Only sub-table 2, which has no file, is reported; the failure does not undo sub-table 1.
  EXPECT_EQ(ReceiveSubTables({Gbk("1.人数"), Gbk("2.经费")}),
            std::vector<std::string>{Gbk("\r\n子表数据文件(") + source2 + Gbk(")接收失败!\r\n")});
  auto expected = before;
  expected[TableTextFieldName(1)] = "5;6;";
  expected[StatusFieldName(1)] = "9";
  EXPECT_EQ(UnitValues(*b, 1, 7), expected);
  EXPECT_TRUE(std::filesystem::exists(folderB.Linux("public/zb.dbf")));
}

TEST_F(SubTableExchangeTest, NeitherFamilyOnTheMedium) {
  EXPECT_EQ(ReceiveSubTables({Gbk("1.人数")}),
            std::vector<std::string>{Gbk("\r\n  读取子表文件“SBTB.DAT(DOS版为1\\zb.dbf)”错误，请检查软盘!  \r\n")});
}

class FloppyQueryTest : public SubTableExchangeTest {
 protected:
  void SetUp() override {
    SubTableExchangeTest::SetUp();
    // Has to follow the base SetUp, which prepares the medium. From here on the drive letter a
    // leads to the medium's folder.
    platform::SetDriveRoot('a', medium.Path());
    MakeSet(*b, 2);
    // Set 2 was made last, so B is put back on set 1, the one ExpectOnCurrentSet looks for.
    MakeCurrent(*b, 1);
  }
  // zb and data stand on the current set, unfiltered and open.
  void ExpectOnCurrentSet() {
    EXPECT_EQ(b->zb.DatabaseName(), b->exeDir() + "data\\1\\");
    EXPECT_EQ(b->data.DatabaseName(), b->exeDir() + "data\\1\\");
    EXPECT_EQ(b->data.TableName(), "data.dat");
    EXPECT_FALSE(b->zb.Filtered());
    EXPECT_FALSE(b->data.Filtered());
    EXPECT_TRUE(b->zb.Active());
    EXPECT_TRUE(b->data.Active());
  }
};

TEST_F(FloppyQueryTest, ShowsTheMediumsRowsAndReturnsToTheCurrentSet) {
  SubmitFromA({"4", "5"});
  const ExchangeNames local(b->exeDir(), "a:", "105");
  FloppyQuery query(*b, local);
  ASSERT_TRUE(query.TakeManifest());
  std::vector<std::string> shown;
  b->zb.SetFiltered(true);  // as the sub-table choice leaves it
  // The rows must be collected inside the callback: the data table stands on the medium's rows
  // only while it runs, and is back on the unit data when Show returns.
  query.Show(1, [&] {
    EXPECT_EQ(b->data.TableName(), "tmp.dat");
    for (const auto& unit : UnitItemsOf(b->data)) shown.push_back(unit.second);
  });
  EXPECT_EQ(shown, (std::vector<std::string>{Gbk("4.甲"), Gbk("5.乙")}));
  ExpectOnCurrentSet();
  EXPECT_TRUE(UnitValues(*b, 1, 4).empty()) << "nothing stored in the unit data";
}

TEST_F(FloppyQueryTest, MissingFilesAndEngineErrorsReturnToTheCurrentSet) {
  const ExchangeNames local(b->exeDir(), "a:", "105");
  FloppyQuery query(*b, local);
  EXPECT_FALSE(query.TakeManifest());
  EXPECT_EQ(dialogs.Messages().back().text, Gbk("\r\n    读取文件“a:\\sbtb5.dat”错误！   \r\n"));

  bool shown = false;
  // A missing file is told in a message, without an exception, and the callback is not run.
  query.Show(2, [&] { shown = true; });
  EXPECT_FALSE(shown);
  // A file on the drive the settings map is named by that drive.
  EXPECT_EQ(dialogs.Messages().back().text, Gbk("\r\n     读取文件“A:\\dat5\\sb2.dat”错误!     \r\n"));
  ExpectOnCurrentSet();

  std::filesystem::create_directories(medium.Linux("dat5"));
  // All three files exist, so the query gets past the missing-file message and the engine itself
  // fails on their content.
  for (const char* ext : {".dat", ".blb", ".idx"}) medium.WriteText(std::string("dat5/sb2") + ext, "not a table");
  // The exception reaches the caller, but the tables must have been put back before it does.
  EXPECT_ANY_THROW(query.Show(2, [&] { shown = true; }));
  EXPECT_FALSE(shown);
  ExpectOnCurrentSet();

  // Imitates a choice broken off half-way: zb is closed and points to set 2.
  b->zb.Close();
  b->zb.SetDatabaseName(b->exeDir() + "data\\2\\");
  query.RestoreCurrentSet();  // after a cancelled choice
  ExpectOnCurrentSet();
}

}  // namespace
