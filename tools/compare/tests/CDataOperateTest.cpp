#include "tools/compare/CDataOperate.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CGlobalVariant.h"


namespace tools::compare {
namespace {

TEST(TableTextCellTest, CellsOfATableText) {
  const std::string remark = "\xFF\xFE\xB1\xB8\xD7\xA2";  // FF FE, then a remark
  struct Case {
    std::string text;
    int row, column;
    int32_t value;
  } const cases[] = {
      {"1,2,3;4,5,6;", 1, 2, 6},
      {"1,2,3;4,5,6;", 2, 0, 0},  // the empty row after the last ";"
      {"7,8;", 0, 5, 0},
      {"1,2,3;4,5,6;" + remark, 1, 2, 6},  // a remark after the last row is dropped
      {"1,2,3;4,5,6;" + remark + ";9", 1, 1, 5},
      {"1,2,;3,4;", 0, 2, 0},  // a separator at the end of a row gives an empty cell
      {"1,2,;3,4;", 1, 1, 4},
      {"\"1;5\";2;", 0, 0, 1},  // a quoted row runs to its closing quote
      {"\"1;5\";2;", 0, 1, 0},
      {"\"1;5\";2;", 1, 0, 2},
      {"1,\"2,5\";", 0, 1, 2},  // a quoted cell is one cell
      {"1,\"2,5\";", 0, 2, 0},
      {"  1 , 2;", 0, 0, 1},   // blanks before a cell are skipped
      {"12.5,x;", 0, 0, 12},   // leading digits
      {"12.5,x;", 0, 1, 0},
      {"-12.5;", 0, 0, -12},
      {",,7;", 0, 2, 7},
      {"9999999999;", 0, 0, 0},  // past 32 bits
      {"1;", -1, 0, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CDataOperate::TableTextCell(c.text, c.row, c.column), c.value) << c.text << " " << c.row << "," << c.column;
}

TEST(TableTextCellTest, LeadingWholeNumbers) {
  EXPECT_EQ(LeadingWholeNumber("2147483647"), 2147483647);
  EXPECT_EQ(LeadingWholeNumber("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(LeadingWholeNumber("2147483648"), 0);
  EXPECT_EQ(LeadingWholeNumber("+4a"), 4);
  EXPECT_EQ(LeadingWholeNumber("\xA1\xAA"), 0);  // the dash of a cell that takes no value
}

TEST(RegisterOcxTest, OnlyAnEntryAnsweringZeroRegisters) {
  unsetenv("OCX_CALLS");
  platform::TempTestFolder folder;
  EXPECT_FALSE(CGlobalVariant::RegisterOcx(folder.Win("ttf16.ocx")));
  folder.WriteText("plain.ocx", "not a library");
  EXPECT_FALSE(CGlobalVariant::RegisterOcx(folder.Win("plain.ocx")));
  EXPECT_EQ(std::getenv("OCX_CALLS"), nullptr);
  EXPECT_TRUE(CGlobalVariant::RegisterOcx(platform::LinuxPathToWin(OCX_REGISTERS)));
  EXPECT_FALSE(CGlobalVariant::RegisterOcx(platform::LinuxPathToWin(OCX_REFUSES)));
  EXPECT_STREQ(std::getenv("OCX_CALLS"), "2");
  // The program's object registers <exeDir>ttf16.ocx at its creation; none ships.
  CGlobalVariant global(folder.Win("") + "\\");
  EXPECT_STREQ(std::getenv("OCX_CALLS"), "2");
  unsetenv("OCX_CALLS");
}

// A statistics data folder with a table "data" of two units.
class EngineFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::InitializeKORVELTb();
    database_ = std::make_unique<korvel::TKORVELDatabase>(nullptr);
    database_->SetDatabaseName("KORVELtest");
    database_->SetDirectory(folder_.Win(""));
    korvel::TKORVELTable table;
    table.SetDatabaseName(folder_.Win(""));
    table.SetTableName("data");
    table.FieldDefs().Add(platform::Gbk("编号"), platform::ftWord, 0, true);
    table.FieldDefs().Add(platform::Gbk("表1"), platform::ftMemo);
    table.CreateTable();
    table.Open();
    for (const auto& [unit, text] : {std::pair{1, kRemarked}, std::pair{2, kLoneFF}}) {
      table.Append();
      table.FieldByName(platform::Gbk("编号"))->SetAsInteger(unit);
      table.FieldByName(platform::Gbk("表1"))->SetAsString(text);
      table.Post();
    }
    table.Close();
    database_->SetConnected(true);
  }
  void TearDown() override {
    database_.reset();
    korvel::FinalizeKORVELTb();
  }

  const std::string kRemarked = std::string("1,2;\xFF\xFE\xC4\xDA", 8);
  const std::string kLoneFF = std::string("3,\xFF;4\xFE", 6);
  platform::TempTestFolder folder_;
  std::unique_ptr<korvel::TKORVELDatabase> database_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
};

TEST_F(EngineFormsTest, QueryStringGivesTheFirstFieldOrShowsOneErrorBox) {
  EXPECT_EQ(CDataOperate::QueryString(database_.get(), platform::Gbk("Select 编号 From data Where 编号=2")), "2");
  EXPECT_EQ(CDataOperate::QueryString("KORVELtest", platform::Gbk("Select 编号 From data Where 编号=9")), "");
  EXPECT_TRUE(dialogs_.Questions().empty());
  EXPECT_EQ(CDataOperate::QueryString(database_.get(), "Select * From missing"), "");
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(dialogs_.Messages()[0].buttons, platform::MessageButtons::Ok);
}

TEST_F(EngineFormsTest, ClientDataSetsCopyTheRowsByteForByte) {
  auto client = CDataOperate::NewClientDataSet(database_.get(), platform::Gbk("Select * From data Order By 编号"));
  ASSERT_EQ(client->RecordCount(), 2);
  client->First();
  EXPECT_EQ(client->FieldByName(platform::Gbk("表1"))->AsString(), kRemarked);
  client->Next();
  EXPECT_EQ(client->FieldByName(platform::Gbk("表1"))->AsString(), kLoneFF);
  // Filling again replaces the rows; the engine's error reaches the caller.
  CDataOperate::FillClientDataSet(database_.get(), *client, platform::Gbk("Select * From data Where 编号=2"));
  EXPECT_EQ(client->RecordCount(), 1);
  EXPECT_ANY_THROW(CDataOperate::FillClientDataSet("KORVELtest", *client, "Select * From missing"));
  EXPECT_TRUE(dialogs_.Questions().empty());
  // A query made here is live on the named database and not open.
  auto query = CDataOperate::CreateQuery("KORVELtest", "Select * From data");
  EXPECT_TRUE(query->RequestLive());
  EXPECT_FALSE(query->Active());
}

}  // namespace
}  // namespace tools::compare
