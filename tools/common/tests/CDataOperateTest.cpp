/*
 * Checks the tools' text and database helpers and their shared connection. The text helpers are
 * called directly; the database helpers run against a new Access file per test, holding one empty
 * table. A scripted dialog service stands in for the user there, so a test can count the message
 * boxes a call raised as well as look at its result.
 */
#include "tools/common/CDataOperate.h"

#include <set>

#include <gtest/gtest.h>

#include "platform/access/AccessFile.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CGlobalVariant.h"

using namespace tools;
using platform::Gbk;

namespace {

TEST(CDataOperateTest, CellAddresses) {
  // Row and column are judged apart, each -1 when its part does not fit. Letters count in base 26:
  // AB is 1*26+2 = 28 and IV is 9*26+22 = 256. Small letters or three letters give no column, and
  // of the digits in A123456 the first five count.
  const std::tuple<const char*, int, int> cases[] = {
      // address, row, column
      {"F13", 13, 6},        {"A17", 17, 1},       {"L6", 6, 12},        {"AB7", 7, 28},
      {"AA1", 1, 27},        {"IV65", 65, 256},    {"Z9", 9, 26},        {"B", -1, -1},
      {"A123456", 12345, 1}, {"a5", 5, -1},        {"ABC5", 5, -1},      {"5A", -1, -1},
      {"12", 12, -1},        {"A1B", -1, 1},       {"", -1, -1},         {"Ab3", 3, -1},
  };
  for (const auto& [address, row, column] : cases) {
    EXPECT_EQ(CDataOperate::CellRowOf(address), row) << address;
    EXPECT_EQ(CDataOperate::CellColumnOf(address), column) << address;
  }
}

// The two characters take four GBK bytes, so width 6 adds two blanks. A text longer than the width
// comes back uncut.
TEST(CDataOperateTest, PadRightCountsGbkBytes) {
  EXPECT_EQ(CDataOperate::PadRight(Gbk("表一"), 6, ' '), Gbk("表一  "));
  EXPECT_EQ(CDataOperate::PadRight("ab", 4, '.'), "ab..");
  const std::string sixty(60, 'x');
  EXPECT_EQ(CDataOperate::PadRight(sixty, 57, ' '), sixty);
  EXPECT_EQ(CDataOperate::PadRight("", 0, ' '), "");
}

TEST(CDataOperateTest, NewGuidStringsAreDistinctThirtySixCharacterTexts) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string guid = CDataOperate::NewGuidString();
    // ASSERT ends the test here, before fixed positions are read in a text that may be shorter.
    ASSERT_EQ(guid.size(), 36u);
    EXPECT_EQ(guid[8], '-');
    EXPECT_EQ(guid[23], '-');
    seen.insert(guid);
  }
  // The set drops duplicates, so 100 entries mean that no two texts were equal.
  EXPECT_EQ(seen.size(), 100u);
}

class CDataOperateDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::access::CreateAccessDatabase(folder_.Win("t.mdb"));
    conn_.SetConnectionString(AccessConnectionString(folder_.Win("t.mdb")));
    conn_.Execute(Gbk("Create Table 封面信息 (自动编号 Integer Primary Key, 序号 Integer, 填报单位 Varchar(255))"));
  }
  // Members are destroyed in reverse order: the connection goes before the folder that holds its
  // file, and use_ before the dialog service it refers to.
  platform::TempTestFolder folder_;
  platform::access::TADOConnection conn_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
};

TEST_F(CDataOperateDbTest, QueriesOnAnEmptyTableAskNothing) {
  EXPECT_EQ(CDataOperate::QueryString(&conn_, Gbk("Select 填报单位 From 封面信息")), "");
  // Max over no rows still yields one row, holding Null, which has to read as 0.
  EXPECT_EQ(CDataOperate::QueryInteger(&conn_, Gbk("Select Max(序号) From 封面信息")), 0);
  EXPECT_TRUE(CDataOperate::TableExists(&conn_, Gbk("封面信息")));
  EXPECT_TRUE(dialogs_.Questions().empty());
}

TEST_F(CDataOperateDbTest, StatementsRunAndRead) {
  ASSERT_TRUE(CDataOperate::ExecuteSql(&conn_, Gbk("Insert Into 封面信息 (序号, 填报单位) Values (7, 'x''y')")));
  EXPECT_EQ(CDataOperate::QueryInteger(&conn_, Gbk("Select Max(序号) From 封面信息")), 7);
  EXPECT_EQ(CDataOperate::QueryString(&conn_, Gbk("Select 填报单位 From 封面信息")), "x'y");
  auto query = CDataOperate::OpenQuery(&conn_, Gbk("Select * From 封面信息"));
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->RecordCount(), 1);
  // CreateQuery only prepares the query; unlike OpenQuery it leaves the opening to the caller.
  auto unopened = CDataOperate::CreateQuery(&conn_, Gbk("Select * From 封面信息"));
  EXPECT_FALSE(unopened->Active());
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// Failed statements show the layer's error box and give the neutral result.
TEST_F(CDataOperateDbTest, FailuresShowTheErrorBoxAndGiveNeutralResults) {
  // One answer for each of the four failing calls below.
  for (int i = 0; i < 4; ++i) dialogs_.Answer(platform::MessageAnswer::Ok);
  EXPECT_FALSE(CDataOperate::ExecuteSql(&conn_, "Delete From Missing"));
  EXPECT_EQ(CDataOperate::QueryString(&conn_, "Select x From Missing"), "");
  EXPECT_EQ(CDataOperate::QueryInteger(&conn_, "Select x From Missing"), 0);
  EXPECT_EQ(CDataOperate::OpenQuery(&conn_, "Select x From Missing"), nullptr);
  ASSERT_EQ(dialogs_.Questions().size(), 4u);
  for (const auto& question : dialogs_.Questions()) {
    // std::get throws if the recorded question is another kind of dialog than a message box.
    const auto& box = std::get<platform::MessageRequest>(question);
    EXPECT_EQ(box.icon, platform::MessageIcon::Error);
    EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
    EXPECT_FALSE(box.text.empty());
  }
}

// The row inserted second has the lower 序号, so reading "b" first shows that the statement's order
// reached the client. A bad statement throws here instead of ending in a neutral result.
TEST_F(CDataOperateDbTest, FillClientDataSetKeepsTheRowsAsTheClientsOwn) {
  CDataOperate::ExecuteSql(&conn_, Gbk("Insert Into 封面信息 (自动编号, 序号, 填报单位) Values (1, 2, 'a')"));
  CDataOperate::ExecuteSql(&conn_, Gbk("Insert Into 封面信息 (自动编号, 序号, 填报单位) Values (2, 1, 'b')"));
  platform::TClientDataSet client;
  CDataOperate::FillClientDataSet(&conn_, client, Gbk("Select * From 封面信息 Order By 序号"));
  EXPECT_EQ(client.RecordCount(), 2);
  EXPECT_EQ(client.FieldByName(Gbk("填报单位"))->AsString(), "b");
  EXPECT_EQ(client.Provider(), nullptr);
  EXPECT_THROW(CDataOperate::FillClientDataSet(&conn_, client, "Select * From Missing"), std::exception);
}

TEST_F(CDataOperateDbTest, TableExistsAnswersWithoutAMessage) {
  EXPECT_FALSE(CDataOperate::TableExists(&conn_, "Missing"));
  platform::access::TADOConnection broken;
  // The folder "none" is not created, so this connection cannot open; that too must answer false
  // without a box.
  broken.SetConnectionString(AccessConnectionString(folder_.Win("none\\x.mdb")));
  EXPECT_FALSE(CDataOperate::TableExists(&broken, Gbk("封面信息")));
  EXPECT_TRUE(dialogs_.Questions().empty());
}

TEST(CGlobalVariantTest, ConnectionTextIsKeptAndAMissingFileFailsTheFirstConnection) {
  platform::TempTestFolder folder;
  // The expected text puts the data folder directly behind exeDir, so the separator is added here.
  const std::string exeDir = folder.Win("") + "\\";
  CGlobalVariant global(exeDir);
  const std::string text = global.GetConnectionString();
  EXPECT_EQ(text, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + exeDir +
                      "data\\vkq.dat;Persist Security Info=False");
  EXPECT_EQ(global.GetConnectionString(), text);
  // Only the first call throws. The second returns the stored, still unconnected object, and later
  // calls give the same pointer.
  EXPECT_ANY_THROW(global.GetSharedConnection());
  auto* connection = global.GetSharedConnection();  // stored although it failed
  EXPECT_FALSE(connection->Connected());
  EXPECT_EQ(global.GetSharedConnection(), connection);
}

}  // namespace
