// The registers' key indexes: made by the set-up step in the working file (not in the
// blank that report files are copied from), made by a register's first load in an older
// working file that lacks them, and used by the lookup of one key. The same for their
// order indexes, used by a register's load, which reads the rows in the same order.

#include "tools/cover_register/RegisterKeyIndex.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/access/JetTranslation.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/TField.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/RegisterKeyCount.h"
#include "tools/cover_register/RegisterKindInfo.h"
#include "tools/cover_register/RegisterLogic.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// The indexes whose names end in `kind` ("RegisterKey" or "RegisterOrder").
int IndexCount(platform::access::TADOConnection& connection, const std::string& kind = "RegisterKey") {
  platform::access::SqliteStatement statement(
      connection.Handle(), "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE ?", "");
  statement.BindText(1, "%" + kind);
  statement.Step();
  return static_cast<int>(statement.ColumnInteger(0));
}

// SQLite's plan of a statement of the layer's dialect.
std::string PlanOf(platform::access::TADOConnection& connection, const std::string& jet) {
  platform::access::SqliteStatement statement(connection.Handle(),
                                              "EXPLAIN QUERY PLAN " + platform::access::TranslateJet(jet).sql, jet);
  std::string plan;
  while (statement.Step()) plan += statement.ColumnBytes(3) + "\n";
  return plan;
}

// SQLite's plan of the lookup of one key, the way the duplicate check asks it.
std::string KeyLookupPlan(platform::access::TADOConnection& connection, RegisterKind kind) {
  const RegisterKindInfo& info = KindInfo(kind);
  return PlanOf(connection, KeyCountStatement(info, std::vector<std::string>(info.keyColumns.size(), "a")));
}

// The folder of a fresh installation, as the tools' shared settings name it.
std::string InstalledFolder(const platform::TempTestFolder& folder) {
  ToolsInstallation(folder.Win("")).Complete();
  return folder.Win("") + "\\";
}

// A working file made by the set-up step, then stripped of the indexes `dropped`: a
// file made before those indexes were, opened as the register opens it.
struct OlderWorkingFile {
  explicit OlderWorkingFile(std::initializer_list<const char*> dropped) {
    for (const char* name : dropped) connection.Execute(std::string("Drop Index ") + name);
  }
  platform::TempTestFolder folder;
  CGlobalVariant global{InstalledFolder(folder)};
  platform::access::TADOConnection& connection = *global.GetSharedConnection();
};

TEST(RegisterKeyIndexTest, TheWorkingFileHasThemAndTheBlankNot) {
  platform::TempTestFolder folder;
  ToolsInstallation(folder.Win("")).Complete();
  for (const auto& [file, indexes] : {std::pair{"vkqblank.dll", 0}, std::pair{"data\\vkq.dat", 2}}) {
    platform::access::TADOConnection connection;
    connection.SetConnectionString("Data Source=" + folder.Win(file) + ";");
    EXPECT_EQ(IndexCount(connection), indexes) << file;
    EXPECT_EQ(IndexCount(connection, "RegisterOrder"), indexes) << file;
  }
}

TEST(RegisterKeyIndexTest, AnOlderWorkingFileGetsThemAtTheRegistersFirstLoadAndTheLookupUsesThem) {
  for (RegisterKind kind : {RegisterKind::LX, RegisterKind::TX}) {
    SCOPED_TRACE(kind == RegisterKind::LX ? "LX" : "TX");
    OlderWorkingFile file({"LxRegisterKey", "TxRegisterKey"});
    platform::access::TADOConnection& connection = file.connection;
    EXPECT_EQ(KeyLookupPlan(connection, kind).find("INDEX"), std::string::npos);

    RegisterLogic logic(kind, [&] { return &connection; }, [] { return RegisterLogic::CoverUnit{}; });
    logic.ReloadRecords();
    EXPECT_EQ(IndexCount(connection), 1);
    EXPECT_NE(KeyLookupPlan(connection, kind).find(kind == RegisterKind::LX ? "LxRegisterKey" : "TxRegisterKey"),
              std::string::npos)
        << KeyLookupPlan(connection, kind);
  }
}

// A register's load (no search rows), as the file runs it.
std::string LoadStatement(RegisterKind kind) { return "Select * From " + KindInfo(kind).table + Gbk(" Order By 序号"); }

std::string LoadPlan(platform::access::TADOConnection& connection, RegisterKind kind) {
  return PlanOf(connection, LoadStatement(kind));
}

// The 自动编号 (the first column) of the rows the load reads, in their order.
std::vector<int> ReadIds(platform::access::TADOConnection& connection, RegisterKind kind) {
  const std::string jet = LoadStatement(kind);
  platform::access::SqliteStatement statement(connection.Handle(), platform::access::TranslateJet(jet).sql, jet);
  std::vector<int> ids;
  while (statement.Step()) ids.push_back(static_cast<int>(statement.ColumnInteger(0)));
  return ids;
}

// The 自动编号 of the register's rows, as its load shows them.
std::vector<int> LoadedIds(RegisterLogic& logic) {
  logic.ReloadRecords();
  std::vector<int> ids;
  platform::TClientDataSet& data = logic.DataSet();
  for (data.First(); !data.Eof(); data.Next()) ids.push_back(data.FieldByName(Gbk("自动编号"))->AsInteger());
  return ids;
}

// Rows of the same 序号 (and of none) stored out of the order of their 自动编号: the load
// through the index made at the first load shows them as the sort without it read them
// (ties in the table's order).
TEST(RegisterKeyIndexTest, AnOlderWorkingFileGetsTheOrderIndexAtTheFirstLoadAndTheRowsComeInTheSameOrder) {
  for (RegisterKind kind : {RegisterKind::LX, RegisterKind::TX}) {
    SCOPED_TRACE(kind == RegisterKind::LX ? "LX" : "TX");
    OlderWorkingFile file({"LxRegisterOrder", "TxRegisterOrder"});
    platform::access::TADOConnection& connection = file.connection;
    const std::string table = KindInfo(kind).table;
    const std::vector<std::pair<int, const char*>> rows = {{7, "2"},  {3, "1"},    {9, "2"}, {1, "Null"},
                                                           {5, "1"},  {2, "2"},    {8, "0"}, {4, "Null"},
                                                           {6, "-1"}, {10, "1"}};
    for (const auto& [id, number] : rows)
      connection.Execute("Insert Into " + table + Gbk(" (自动编号, 序号, 姓名) Values (") + std::to_string(id) + ", " +
                         number + ", 'a')");
    EXPECT_NE(LoadPlan(connection, kind).find("TEMP B-TREE"), std::string::npos) << LoadPlan(connection, kind);
    const std::vector<int> sorted = {1, 4, 6, 8, 3, 5, 10, 2, 7, 9};
    EXPECT_EQ(ReadIds(connection, kind), sorted);

    RegisterLogic logic(kind, [&] { return &connection; }, [] { return RegisterLogic::CoverUnit{}; });
    EXPECT_EQ(LoadedIds(logic), sorted);
    EXPECT_EQ(IndexCount(connection, "RegisterOrder"), 1);
    EXPECT_EQ(LoadPlan(connection, kind).find("TEMP B-TREE"), std::string::npos) << LoadPlan(connection, kind);
    EXPECT_EQ(LoadedIds(logic), sorted);
  }
}

}  // namespace
