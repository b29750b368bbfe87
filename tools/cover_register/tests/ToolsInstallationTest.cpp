/*
 * Runs ToolsInstallation::Complete in temporary folders and checks which database files, tables,
 * indexes and template rows it adds, and what it reports. The repair tests first complete an empty
 * folder, then remove or change something, run Complete again and look at the result through a new
 * connection. The returned list names files that were made, and a working file whose template rows
 * were filled in; added year tables, indexes and big tables are not reported. Marker values
 * written before the second run show that existing data is left alone.
 */
#include "tools/cover_register/ToolsInstallation.h"

#include <filesystem>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/tests/FolderSnapshot.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/BigTableSchema.h"
#include "tools/cover_register/TemplateTable.h"
#include "tools/cover_register/VkqSchema.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// The first run must make both files with their full contents. A second run over the finished
// folder must report nothing and change nothing.
TEST(ToolsInstallationTest, MakesTheBlankAndTheWorkingFileOnceOnly) {
  platform::TempTestFolder folder;
  ToolsInstallation installation(folder.Win(""));
  EXPECT_EQ(installation.Complete(), (std::vector<std::string>{"vkqblank.dll", "data\\vkq.dat"}));

  // The working file also holds the comparison tool's four year tables and two big tables.
  for (const auto& [file, tables] : {std::pair{"vkqblank.dll", 4u}, std::pair{"data\\vkq.dat", 10u}}) {
    platform::access::TADOConnection connection;
    connection.SetConnectionString(AccessConnectionString(folder.Win(file)));
    // The blank has 4 tables. The working file has those plus four year tables and two big tables,
    // 4 + 4 + 2 = 10.
    EXPECT_EQ(connection.GetTableNames().size(), tables) << file;
    for (const std::string& table : VkqTableNames()) EXPECT_TRUE(CDataOperate::TableExists(&connection, table));
    EXPECT_EQ(CDataOperate::QueryInteger(&connection, "Select Count(*) From WebPumpOut"), 7);
    EXPECT_EQ(CDataOperate::QueryString(&connection, "Select TemplateName From WebPumpOut Where TemplateID=7"),
              Gbk("通讯录"));
    EXPECT_EQ(CDataOperate::QueryInteger(&connection, Gbk("Select Count(*) From 封面信息")), 0);
    // Every template holds its workbook, the comparison tool's three too.
    EXPECT_EQ(CDataOperate::QueryString(&connection, Gbk("Select 备注 From WebPumpOut Where TemplateID=1")),
              Gbk("省部级离退休登记表"));
    // An xlsx file is a zip archive, and those begin with the bytes "PK"; a Null or empty template
    // fails here.
    for (int id : {1, 2, 3, 4, 5, 6, 7}) EXPECT_TRUE(TemplateBytes(connection, id).starts_with("PK")) << file << id;
  }

  // The connections made in the loop are destroyed at the end of each pass, so no database is held
  // open by this test while the folder is recorded and compared.
  const auto before = platform::tests::FolderSnapshot(folder.Path());
  // A new object is used, so its answer can come only from what lies in the folder.
  EXPECT_TRUE(ToolsInstallation(folder.Win("")).Complete().empty());
  EXPECT_EQ(platform::tests::FolderSnapshot(folder.Path()), before);
}

TEST(ToolsInstallationTest, OnlyTheMissingWorkingFileIsMadeAgain) {
  platform::TempTestFolder folder;
  ToolsInstallation(folder.Win("")).Complete();
  // If the file were still there, the next check would prove nothing, so the test stops when the
  // removal fails.
  ASSERT_EQ(std::remove(folder.Linux("data/vkq.dat").c_str()), 0);
  EXPECT_EQ(ToolsInstallation(folder.Win("")).Complete(), (std::vector<std::string>{"data\\vkq.dat"}));
}

// Three different states are set up: row 2 is gone, row 7 has lost its workbook, and row 1 has a
// changed name but keeps its workbook. The first two must be repaired and the third left as it is.
TEST(ToolsInstallationTest, MissingTemplateRowsAndWorkbooksAreWrittenAndOthersKept) {
  platform::TempTestFolder folder;
  ToolsInstallation(folder.Win("")).Complete();
  {
    // The inner block closes this connection before Complete works on the same file.
    platform::access::TADOConnection connection;
    connection.SetConnectionString(AccessConnectionString(folder.Win("data\\vkq.dat")));
    connection.Execute("Delete From WebPumpOut Where TemplateID=2");
    connection.Execute("Update WebPumpOut Set Template=Null Where TemplateID=7");
    connection.Execute("Update WebPumpOut Set TemplateName='kept' Where TemplateID=1");
  }
  const std::string blankBefore = folder.ReadText("vkqblank.dll");
  // A repaired file is reported with the table name after its path, where a newly made file is
  // reported by its path alone. The blank was complete and does not appear.
  EXPECT_EQ(ToolsInstallation(folder.Win("")).Complete(), (std::vector<std::string>{"data\\vkq.dat: WebPumpOut"}));
  EXPECT_EQ(folder.ReadText("vkqblank.dll"), blankBefore);
  platform::access::TADOConnection connection;
  connection.SetConnectionString(AccessConnectionString(folder.Win("data\\vkq.dat")));
  EXPECT_EQ(CDataOperate::QueryString(&connection, "Select TemplateName From WebPumpOut Where TemplateID=2"),
            Gbk("离休省级干部登记表模板（另存为Xls用）"));
  // A row that still has its workbook keeps its changed name, so the repair does not rewrite
  // complete rows.
  EXPECT_EQ(CDataOperate::QueryString(&connection, "Select TemplateName From WebPumpOut Where TemplateID=1"), "kept");
  for (int id : {2, 7}) EXPECT_TRUE(TemplateBytes(connection, id).starts_with("PK")) << id;
  // Still seven rows: the missing one was added back, and row 7 got its workbook without a second
  // row for the same template.
  EXPECT_EQ(CDataOperate::QueryInteger(&connection, "Select Count(*) From WebPumpOut"), 7);
}

TEST(ToolsInstallationTest, AWorkingFileGetsOnlyTheYearTablesItLacks) {
  platform::TempTestFolder folder;
  ToolsInstallation(folder.Win("")).Complete();
  {
    platform::access::TADOConnection connection;
    connection.SetConnectionString(AccessConnectionString(folder.Win("data\\vkq.dat")));
    connection.Execute("Drop Table Data7");
    connection.Execute("Drop Table Data83");
    connection.Execute("Drop Index Data6YearUnit");  // a file made before the index
    // This row shows later that Data6 was kept and only got its index back; a table dropped and
    // made again would have lost it.
    connection.Execute(Gbk("Insert Into Data6 (统计年度, 编号) Values ('2012', 3)"));
  }
  // Two tables and an index are put back in this run, yet the list stays empty.
  EXPECT_TRUE(ToolsInstallation(folder.Win("")).Complete().empty());
  platform::access::TADOConnection connection;
  connection.SetConnectionString(AccessConnectionString(folder.Win("data\\vkq.dat")));
  for (const std::string& set : YearDataSets()) {
    EXPECT_TRUE(CDataOperate::TableExists(&connection, "Data" + set));
    // The index is named after its table, for example Data6YearUnit on Data6.
    EXPECT_TRUE(VkqIndexExists(connection, "Data" + set + "YearUnit")) << set;
  }
  EXPECT_EQ(CDataOperate::QueryInteger(&connection, Gbk("Select 编号 From Data6 Where 统计年度='2012'")), 3);
  // 99 columns, the last the selection flag.
  auto query = CDataOperate::OpenQuery(&connection, "Select * From Data83 Where 1=0");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->FieldCount(), 99);
  EXPECT_EQ(query->Fields(98)->FieldName(), Gbk("选择标志"));
  // Positions count from 0. The formula gives three fields to each table number and puts the first
  // at position 6, so number 30 comes at 6 + 3 * 29 = 93.
  EXPECT_EQ(query->Fields(6 + 3 * 29)->FieldName(), Gbk("表30"));
}

TEST(ToolsInstallationTest, AWorkingFileGetsTheBigTablesItLacksWithTheirFieldsInPlace) {
  platform::TempTestFolder folder;
  ToolsInstallation(folder.Win("")).Complete();
  {
    platform::access::TADOConnection connection;
    connection.SetConnectionString(AccessConnectionString(folder.Win("data\\vkq.dat")));
    connection.Execute(Gbk("Drop Table 大数表_退休"));
    // The row in the table that stays must survive the making of the other one.
    connection.Execute(Gbk("Insert Into 大数表_离休 (myGuid, 统计年度) Values ('g', '2012')"));
  }
  EXPECT_TRUE(ToolsInstallation(folder.Win("")).Complete().empty());
  platform::access::TADOConnection connection;
  connection.SetConnectionString(AccessConnectionString(folder.Win("data\\vkq.dat")));
  EXPECT_EQ(CDataOperate::QueryString(&connection, Gbk("Select 统计年度 From 大数表_离休 Where myGuid='g'")), "2012");
  // One big table: its full number of fields, and some field names with their positions counted
  // from 0. Such samples catch a field that was inserted, lost or moved ahead of them.
  struct Expected {
    BigTableKind kind;
    int fields;
    std::vector<std::pair<int, const char*>> named;
  };
  // The last sample of each table is its last field: 194 of 195 and 161 of 162.
  const std::vector<Expected> cases = {
      {BigTableKind::LX, 195,
       {{0, "myGuid"}, {3, "单位序号"}, {5, "合计_总数"}, {30, "正省_抗日战争前期_在京"}, {40, "正省单项_一次国内革命战争"},
        {170, "合计_上年12月底离休干部总数"}, {174, "合计_本年12月底实有离休干部数"}, {194, "离退休干部党支部数"}}},
      {BigTableKind::TX, 162, {{5, "总计_总数"}, {121, "乡镇_企业"}, {122, "总计_上年末数"}, {161, "企业_实应数之差"}}},
  };
  for (const Expected& expected : cases) {
    auto query = CDataOperate::OpenQuery(&connection, "Select * From " + BigTableName(expected.kind) + " Where 1=0");
    ASSERT_TRUE(query);
    // The count is asserted first because the checks below read fields by position up to this
    // number.
    ASSERT_EQ(query->FieldCount(), expected.fields);
    // The list of names in the code must be as long as the table that was really made.
    EXPECT_EQ(BigTableFieldNames(expected.kind).size(), static_cast<size_t>(expected.fields));
    for (const auto& [position, name] : expected.named) EXPECT_EQ(query->Fields(position)->FieldName(), Gbk(name)) << position;
    // Every counter and the unit number are whole numbers.
    for (int position = 3; position < expected.fields; ++position) {
      // Position 4 lies between the unit number at 3 and the first counter at 5, and is left out
      // of the type check.
      if (position == 4) continue;
      EXPECT_EQ(query->Fields(position)->DataType(), platform::ftInteger) << position;
    }
  }
}

// A blank that exists but cannot be opened as a database must end in an exception. It must not
// leave a working file behind, since a later run would find that file already there.
TEST(ToolsInstallationTest, ADamagedBlankIsNotCopied) {
  platform::TempTestFolder folder;
  folder.WriteText("vkqblank.dll", "not a database");
  EXPECT_ANY_THROW(ToolsInstallation(folder.Win("")).Complete());
  EXPECT_FALSE(std::filesystem::exists(folder.Linux("data/vkq.dat")));
}

}  // namespace
