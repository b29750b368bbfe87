// The registers' key indexes: made by the set-up step in the working file (not in the
// blank that report files are copied from), made by a register's first load in an older
// working file that lacks them, and used by the lookup of one key.

#include "tools/cover_register/RegisterKeyIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Gbk.h"
#include "platform/access/JetTranslation.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOConnection.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/RegisterKeyCount.h"
#include "tools/cover_register/RegisterKindInfo.h"
#include "tools/cover_register/RegisterLogic.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using platform::Gbk;

namespace {

int IndexCount(platform::access::TADOConnection& connection) {
  platform::access::SqliteStatement statement(
      connection.Handle(), "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE '%RegisterKey'", "");
  statement.Step();
  return static_cast<int>(statement.ColumnInteger(0));
}

// SQLite's plan of the lookup of one key, the way the duplicate check asks it.
std::string KeyLookupPlan(platform::access::TADOConnection& connection, RegisterKind kind) {
  const RegisterKindInfo& info = KindInfo(kind);
  const std::string jet = KeyCountStatement(info, std::vector<std::string>(info.keyColumns.size(), "a"));
  platform::access::SqliteStatement statement(connection.Handle(),
                                              "EXPLAIN QUERY PLAN " + platform::access::TranslateJet(jet).sql, jet);
  std::string plan;
  while (statement.Step()) plan += statement.ColumnBytes(3) + "\n";
  return plan;
}

TEST(RegisterKeyIndexTest, TheWorkingFileHasThemAndTheBlankNot) {
  platform::TempTestFolder folder;
  ToolsInstallation(folder.Win("")).Complete();
  for (const auto& [file, indexes] : {std::pair{"vkqblank.dll", 0}, std::pair{"data\\vkq.dat", 2}}) {
    platform::access::TADOConnection connection;
    connection.SetConnectionString("Data Source=" + folder.Win(file) + ";");
    EXPECT_EQ(IndexCount(connection), indexes) << file;
  }
}

TEST(RegisterKeyIndexTest, AnOlderWorkingFileGetsThemAtTheRegistersFirstLoadAndTheLookupUsesThem) {
  for (RegisterKind kind : {RegisterKind::LX, RegisterKind::TX}) {
    SCOPED_TRACE(kind == RegisterKind::LX ? "LX" : "TX");
    platform::TempTestFolder folder;
    ToolsInstallation(folder.Win("")).Complete();
    CGlobalVariant global(folder.Win("") + "\\");
    platform::access::TADOConnection& connection = *global.GetSharedConnection();
    for (const char* name : {"LxRegisterKey", "TxRegisterKey"}) connection.Execute(std::string("Drop Index ") + name);
    EXPECT_EQ(KeyLookupPlan(connection, kind).find("INDEX"), std::string::npos);

    RegisterLogic logic(kind, [&] { return &connection; }, [] { return RegisterLogic::CoverUnit{}; });
    logic.ReloadRecords();
    EXPECT_EQ(IndexCount(connection), 1);
    EXPECT_NE(KeyLookupPlan(connection, kind).find(kind == RegisterKind::LX ? "LxRegisterKey" : "TxRegisterKey"),
              std::string::npos)
        << KeyLookupPlan(connection, kind);
  }
}

}  // namespace
