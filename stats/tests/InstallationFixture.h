#pragma once
// An installation folder made by the set-up step (public\user with the administrator
// "ccc" / "846"), with the engine started in release 3.24 around each case, and more
// users added to the user table as a test needs them.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/storage/TDataSession.h"
#include "platform/dataset/TField.h"
#include "platform/files/WinPath.h"
#include "platform/tests/RuntimeFolderFixture.h"
#include "platform/text/Gbk.h"
#include "stats/PublicTables.h"
#include "stats/StatsInstallation.h"
#include "stats/UserTable.h"

namespace stats::fixtures {

class InstallationFixture : public platform::RuntimeFolderFixture {
 protected:
  void SetUp() override {
    RuntimeFolderFixture::SetUp();
    korvel::SetEngineRelease(korvel::EngineRelease::R324);
    korvel::InitializeEngine();
    StatsInstallation(platform::LinuxPathToWin(install.Path())).Complete();
    korvel::FinalizeEngine();
    korvel::InitializeKORVELTb();
  }
  void TearDown() override {
    korvel::FinalizeKORVELTb();
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
    RuntimeFolderFixture::TearDown();
  }
  std::string ExeDir() const { return platform::IncludeTrailingBackslash(platform::LinuxPathToWin(install.Path())); }

  // Adds a user; `password` is stored as given (a clear text, as an older table has it).
  void AddUser(const std::string& name, const std::string& password, int level) {
    korvel::TKORVELTable users;
    InstallUserTablePassword(ExeDir());
    OpenUserTable(users, ExeDir());
    users.BeforePost = nullptr;
    users.Append();
    users.Fields(kUserNameField - 1)->SetAsString(name);
    users.Fields(kUserPasswordField - 1)->SetAsString(password);
    users.Fields(kUserLevelField - 1)->SetAsInteger(level);
    users.Post();
    users.Close();
  }
  // The stored 密码 of a user.
  std::string StoredPasswordOf(const std::string& name) {
    korvel::TKORVELTable users;
    InstallUserTablePassword(ExeDir());
    OpenUserTable(users, ExeDir());
    for (users.First(); !users.Eof(); users.Next()) {
      if (users.Fields(kUserNameField - 1)->AsString() == name) return users.Fields(kUserPasswordField - 1)->AsString();
    }
    return "<none>";
  }

  // Makes the sub-table definitions and the data table of set `setNo` (a small
  // layout: only their presence counts here), or only the definitions.
  void MakeSetTables(const std::string& setNo, bool withData = true) {
    std::filesystem::create_directories(platform::WinPathToLinux(ExeDir() + "data\\" + setNo));
    for (const char* name : {"zb", "data.dat"}) {
      if (!withData && std::string(name) == "data.dat") continue;
      korvel::TKORVELTable table;
      table.SetDatabaseName(ExeDir() + "data\\" + setNo + "\\");
      table.SetTableName(name);
      if (table.Exists()) continue;
      table.FieldDefs().Add(platform::Gbk("编号"), platform::ftWord, 0, true);
      table.CreateTable();
    }
  }
  void RemoveDataTable(const std::string& setNo) {
    korvel::TKORVELTable table;
    table.SetDatabaseName(ExeDir() + "data\\" + setNo + "\\");
    table.SetTableName("data.dat");
    if (table.Exists()) table.DeleteTable();
  }
  void WriteSettings(const std::string& text) const { install.WriteText("public/data.dat", text); }

  platform::TempTestFolder install;
};

}  // namespace stats::fixtures
