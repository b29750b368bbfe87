#pragma once
// Test helper: an installation the set-up step made, with subsystems "子系统01" (01, its
// database from the set-up step), "fi've" (05, a copy of it) and "gone" (07, no
// database file), and the clerk CLERK (password "Pw-1") on subsystem 05, whose group
// may use 05 only, and may create and delete subsystems but not rename them. Messages go
// to the scripted dialog service.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/system/PasswordHash.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/GroupRowWriter.h"
#include "shell/tests/InstalledShell.h"

namespace shell::testing {

inline const char* const kListClerkPassword = "Pw-1";

struct SubsystemInstallation {
  SubsystemInstallation() {
    platform::access::TADOConnection system;
    EXPECT_TRUE(OpenAccessConnection(&system, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    std::filesystem::copy_file(shell.Linux("data/TOVU_DAT01.mdb"), shell.Linux("data/TOVU_DAT05.mdb"));
    system.Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('fi''ve', '05', '0', 0)");
    system.Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('gone', '07', '0', 0)");
    GroupRow clerks;
    clerks.name = "clerks";
    clerks.menuRunRight = platform::Gbk("信息子系统=TRUE\r\n信息子系统_新建子系统=TRUE\r\n信息子系统_删除子系统=TRUE");
    clerks.subSystems = {{true, "fi've", "05", "0"}};
    WriteGroupRow(system, clerks);
    platform::access::TADOQuery user;
    user.SetConnection(&system);
    user.SQL().Add("Select * From TOVU_User");
    user.Open();
    user.Append();
    user.FieldByName("Login_Name")->SetAsString("CLERK");
    user.FieldByName("User_Password")->SetAsString(platform::HashPassword(kListClerkPassword));
    user.FieldByName("CurrentSubSys")->SetAsString("TOVU_DAT05");
    user.FieldByName("Group_Name")->SetAsString("clerks");
    user.FieldByName("Status")->SetAsInteger(0);
    user.FieldByName("Log_Flag")->SetAsString("0");
    user.Post();
    system.Close();
    shell.Start();
  }

  void Login(const std::string& login) {
    ASSERT_TRUE(shell.security->Login(login, login == "sa" ? kSaPassword : kListClerkPassword));
  }
  bool HasFile(const std::string& number) { return std::filesystem::exists(shell.Linux("data/TOVU_DAT" + number + ".mdb")); }
  // "NAME ANO" of every row of TOVU_SysName, by number.
  std::vector<std::string> Rows() { return SysNameRows(); }
  // The texts of the messages shown since the last call.
  std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts = TextsOfMessages(shell.dialogs);
    shell.dialogs.Clear();
    return texts;
  }

  InstalledShell shell;
};

}  // namespace shell::testing
