// The subsystem list's rules: rights of the buttons and ticks, the switch of the current
// subsystem and the refusals around the current one, in an installation with subsystems
// 01 and 05 and a clerk whose group may use 05 only, with the rights to add and delete.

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
#include "shell/maintenance/SubsystemList.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/GroupRowWriter.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;

// An installation with three listed subsystems: 01 from the set-up, 05 with a database and 07
// without one. The system database is filled through a connection of its own, which is closed
// before the shell starts; the tests then log in themselves.
struct ListInstallation {
  ListInstallation() {
    platform::access::TADOConnection system;
    EXPECT_TRUE(OpenAccessConnection(&system, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    // A copy of 01's database makes 05 a subsystem that really opens.
    std::filesystem::copy_file(shell.Linux("data/TOVU_DAT01.mdb"), shell.Linux("data/TOVU_DAT05.mdb"));
    // The quote in the name, doubled here for SQL, makes the code under test cope with it wherever
    // it puts the name into a statement or a message.
    system.Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('fi''ve', '05', '0', 0)");
    // No file is made for 07, so switching to it fails, while deleting it must still work.
    system.Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('gone', '07', '0', 0)");
    testing::GroupRow clerks;
    clerks.name = "clerks";
    // The list has entries for adding and deleting but none for editing, hence the clerk's edit
    // right is expected to be false.
    clerks.menuRunRight = Gbk("信息子系统=TRUE\r\n信息子系统_新建子系统=TRUE\r\n信息子系统_删除子系统=TRUE");
    // 05 is the one subsystem given to the group, so a tick on 01 is refused.
    clerks.subSystems = {{true, "fi've", "05", "0"}};
    testing::WriteGroupRow(system, clerks);
    platform::access::TADOQuery user;
    user.SetConnection(&system);
    user.SQL().Add("Select * From TOVU_User");
    user.Open();
    user.Append();
    // Stored in capitals, while the tests log in as "clerk".
    user.FieldByName("Login_Name")->SetAsString("CLERK");
    // The row holds the hash; the login is given the plain password.
    user.FieldByName("User_Password")->SetAsString(platform::HashPassword("Pw-1"));
    // The clerk's stored subsystem is the one the group may use.
    user.FieldByName("CurrentSubSys")->SetAsString("TOVU_DAT05");
    user.FieldByName("Group_Name")->SetAsString("clerks");
    user.FieldByName("Status")->SetAsInteger(0);
    user.FieldByName("Log_Flag")->SetAsString("0");
    user.Post();
    // Closed before the start, so that the shell opens the system database with these rows already
    // in it.
    system.Close();
    shell.Start();
  }

  std::vector<std::string> MessageTexts() {
    return testing::TextsOfMessages(shell.dialogs);
  }
  // Reads the user's row back through the program's own connection, to show that a switch was
  // saved and not just held in memory. The name has to be given as it is stored, "SA" for the
  // login "sa".
  std::string StoredSubsystem(const std::string& login) {
    platform::access::TADOQuery query;
    query.SetConnection(gSysConnection);
    query.SQL().Add("Select CurrentSubSys From TOVU_User Where Login_Name = :Name");
    query.Parameters().ParamByName("Name").SetAsString(login);
    query.Open();
    return query.FieldByName("CurrentSubSys")->AsString();
  }

  testing::InstalledShell shell;
};

// For each login, the button rights come from SubsystemListRights and the ticks from
// MayTickSubsystem, tried on one subsystem the clerk's group lacks and one it has.
TEST(SubsystemListRules, RightsOfSaAndOfAGroup) {
  struct Case {
    const char* login;
    const char* password;
    bool add, edit, remove;
    bool tickFirst, tickFive;
  };
  const Case cases[] = {
      {"sa", testing::kSaPassword.c_str(), true, true, true, true, true},
      {"clerk", "Pw-1", true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login);
    // A new installation for each login, so that neither the login nor the messages of one case
    // reach the next.
    ListInstallation db;
    ASSERT_TRUE(db.shell.security->Login(c.login, c.password));
    const SubsystemButtonRights rights = SubsystemListRights();
    EXPECT_EQ(rights.add, c.add);
    EXPECT_EQ(rights.edit, c.edit);
    EXPECT_EQ(rights.remove, c.remove);
    EXPECT_EQ(MayTickSubsystem(Gbk("子系统01"), "01"), c.tickFirst);
    EXPECT_EQ(MayTickSubsystem("fi've", "05"), c.tickFive);
    // Only a refused tick gives a message. SA may tick both and sees none; the clerk is refused 01
    // and sees one, while the tick on 05 adds nothing.
    const std::vector<std::string> expected =
        c.tickFirst ? std::vector<std::string>{} : std::vector<std::string>{Gbk("你没有访问 '子系统01' 的权限！")};
    EXPECT_EQ(db.MessageTexts(), expected);
  }
}

// Follows one session through a switch that works and one that fails, checking the state in
// memory, the user's stored row and the open connection.
TEST(SubsystemListRules, SwitchingTheCurrentSubsystem) {
  ListInstallation db;
  CSecurity& security = *db.shell.security;
  ASSERT_TRUE(security.Login("sa", testing::kSaPassword));
  EXPECT_EQ(CurrentSubsystemNumber(), "01");
  // A trailing blank in the row's number does not matter: "01 " still matches 01.
  EXPECT_TRUE(IsCurrentSubsystemRow("01 "));
  EXPECT_FALSE(IsCurrentSubsystemRow("05"));

  EXPECT_TRUE(SwitchSubsystem("fi've", "05"));
  EXPECT_EQ(security.CurrentSubSys, "TOVU_DAT05");
  EXPECT_EQ(security.CurrentSubSysName, "fi've");
  // The switch is also written to the user's row.
  EXPECT_EQ(db.StoredSubsystem("SA"), "TOVU_DAT05");
  EXPECT_TRUE(db.MessageTexts().empty());

  // A subsystem whose database is missing: the previous one stays current, stored and open.
  EXPECT_FALSE(SwitchSubsystem("gone", "07"));
  EXPECT_EQ(security.CurrentSubSys, "TOVU_DAT05");
  EXPECT_EQ(db.StoredSubsystem("SA"), "TOVU_DAT05");
  EXPECT_TRUE(gDatConnection->Connected());
  // The only message so far, as the successful switch gave none.
  EXPECT_EQ(db.MessageTexts(), std::vector<std::string>{Gbk("打开子系统“gone”失败！")});
}

// Takes the current subsystem first, which is refused, then 05 with a No and a Yes, then 07, which
// has no file.
TEST(SubsystemListRules, TheCurrentSubsystemStaysAndOthersGo) {
  ListInstallation db;
  ASSERT_TRUE(db.shell.security->Login("sa", testing::kSaPassword));
  EXPECT_FALSE(MayChangeSubsystem("01", false));
  EXPECT_FALSE(DeleteSubsystem(Gbk("子系统01"), "01"));
  EXPECT_TRUE(MayChangeSubsystem("05", false));
  // One message for each of the two refusals; the permitted change of 05 added none.
  EXPECT_EQ(db.MessageTexts(), (std::vector<std::string>{Gbk("当前子系统正在使用,不允许修改！"),
                                                         Gbk("当前子系统正在使用,不允许删除！")}));
  // Without this the two refusals would be counted among the questions below.
  db.shell.dialogs.Clear();

  // Each answer is set just before the deletion that asks for it. After the No, the file must
  // still be there for the second attempt.
  db.shell.dialogs.Answer(MessageAnswer::No);
  EXPECT_FALSE(DeleteSubsystem("fi've", "05"));
  EXPECT_TRUE(std::filesystem::exists(db.shell.Linux("data/TOVU_DAT05.mdb")));
  db.shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_TRUE(DeleteSubsystem("fi've", "05"));
  EXPECT_FALSE(std::filesystem::exists(db.shell.Linux("data/TOVU_DAT05.mdb")));
  // A missing file is no obstacle.
  db.shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_TRUE(DeleteSubsystem("gone", "07"));
  const std::vector<platform::MessageRequest> questions = db.shell.dialogs.Messages();
  // Three deletions were asked about: 05 twice and 07 once. The assertion stops the test before
  // the list is indexed if it is shorter.
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[0].text, Gbk("删除子系统“fi've” ?"));
  EXPECT_EQ(questions[0].defaultButton, 1);

  platform::access::TADOQuery rows;
  rows.SetConnection(gSysConnection);
  rows.SQL().Add("select ANO from TOVU_SysName");
  rows.Open();
  // Of the rows 01, 05 and 07 only the current subsystem's is left, so 07 lost its row even
  // without a file.
  EXPECT_EQ(rows.RecordCount(), 1);
  EXPECT_EQ(rows.FieldByName("ANO")->AsString(), "01");
}

}  // namespace
}  // namespace shell
