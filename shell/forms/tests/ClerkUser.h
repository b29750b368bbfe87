/*
 * Writes the group row and then the user row straight into the installation's system database, so
 * that a test can log in as a user with limited rights. The shell must already be installed, since
 * the database file has to exist.
 */
#pragma once
// Test helper: the group "clerks" with a few menu rights (自选项目输出, 输出格式维护,
// 信息报送, 用户授权) and the user CLERK (password "Pw-1") in it, on subsystem 01.

#include <gtest/gtest.h>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/system/PasswordHash.h"
#include "platform/text/Gbk.h"
#include "shell/databases/Ut_functions.h"
#include "shell/tests/GroupRowWriter.h"
#include "shell/tests/InstalledShell.h"

namespace shell::testing {

inline const char* const kClerkPassword = "Pw-1";

inline void AddClerk(InstalledShell& shell) {
  platform::access::TADOConnection system;
  // A failed assertion leaves only this helper. The calling test goes on, without the clerk.
  ASSERT_TRUE(OpenAccessConnection(&system, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
  GroupRow clerks;
  clerks.name = "clerks";
  // One right a line, as name=TRUE with CR LF, in GBK like the program's other stored text.
  clerks.menuRunRight =
      platform::Gbk("自选项目输出=TRUE\r\n输出格式维护=TRUE\r\n信息报送=TRUE\r\n用户授权=TRUE\r\n");
  clerks.subSystems = {{true, platform::Gbk("子系统01"), "01", "0"}};
  WriteGroupRow(system, clerks);
  platform::access::TADOQuery query;
  query.SetConnection(&system);
  query.SQL().Add("Select * From TOVU_User");
  query.Open();
  query.Append();
  query.FieldByName("Login_Name")->SetAsString("CLERK");
  // The table holds the hash, while the tests type the plain password. The new row is written by
  // Post().
  query.FieldByName("User_Password")->SetAsString(platform::HashPassword(kClerkPassword));
  query.FieldByName("CurrentSubSys")->SetAsString("TOVU_DAT01");
  query.FieldByName("Group_Name")->SetAsString("clerks");
  query.FieldByName("Status")->SetAsInteger(0);
  query.FieldByName("Log_Flag")->SetAsString("0");
  query.Post();
}

}  // namespace shell::testing
