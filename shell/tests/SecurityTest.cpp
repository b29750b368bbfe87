// The security object's login on an installation made by the set-up step, with user
// groups written as the outside security module writes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/settings/IniFile.h"
#include "platform/system/PasswordHash.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_string.h"
#include "shell/databases/Ut_functions.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/security/Ut_sec_usergroupmenuright.h"
#include "shell/tests/GroupRowWriter.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using platform::Gbk;
using platform::access::TADOConnection;
using platform::access::TADOQuery;
using testing::GroupRow;
using testing::InstalledShell;
using testing::kSaPassword;

// Logs in through the security object against database files on disk, then checks the result, the
// fields it fills and what it writes back. The constructor stores groups and users through the
// fixture's own connection and closes it before the shell starts. Tests use that same connection
// later to alter rows before a login or to read what a login stored, independently of the shell's
// connections. A login checks name and password, then the user's status and subsystems, and ends
// with the databases connected; Disconnect and Connect repeat the last part for a subsystem
// switch.
class SecurityTest : public ::testing::Test {
 protected:
  SecurityTest() {
    EXPECT_TRUE(OpenAccessConnection(&system, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    // Subsystem 05 needs a database file of its own as well as the row below, because a login as
    // CLERK ends up connected to it.
    fs::copy_file(shell.Linux("data/TOVU_DAT01.mdb"), shell.Linux("data/TOVU_DAT05.mdb"));
    system.Execute(std::string("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES (") + "'five', '05', '0', 0)");
    GroupRow clerks;
    clerks.name = "clerks";
    clerks.menuRunRight = Gbk("按信息集维护=TRUE");
    // The order matters: 05 comes first and is what a user of this group gets when the stored
    // subsystem is not in the list.
    clerks.subSystems = {{true, "five", "05", "0"}, {true, Gbk("子系统01"), "01", "0"}};
    clerks.dbRights = {{"2", "A01", "a", 1}};
    testing::WriteGroupRow(system, clerks);
    // A group without subsystems, for a user whose password is right but who has nowhere to go.
    GroupRow none;
    none.name = "nothing";
    testing::WriteGroupRow(system, none);
    GroupRow odd;
    // The quote and the two dashes would end a literal and start a comment if the name were pasted
    // into a statement.
    odd.name = "it's -- odd";
    odd.subSystems = {{false, "one", "01", "0"}};
    testing::WriteGroupRow(system, odd);
    // The stored subsystem 03 is not among the group's, which forces the fallback to 05. The blank
    // after the 0 shows that the log flag is trimmed before it is compared.
    AddUser("CLERK", "Pw-1", "TOVU_DAT03", "clerks", 0, "0 ");
    // Status 1 is what blocks this user; the group is the same as CLERK's.
    AddUser("BLOCKED", "Pw-2", "TOVU_DAT01", "clerks", 1, "0");
    AddUser("LONELY", "Pw-3", "TOVU_DAT01", "nothing", 0, "0");
    AddUser("O'NEIL --", "Pw-4", "", "it's -- odd", 0, "1");
    // Login turns the typed name into upper case, so this stored name is never matched.
    AddUser("lower", "Pw-5", "TOVU_DAT01", "clerks", 0, "0");
    system.Close();
    shell.Start();
  }

  void AddUser(const std::string& name, const std::string& password, const std::string& subSys,
               const std::string& group, int status, const std::string& logFlag, bool hashed = true) {
    TADOQuery query;
    query.SetConnection(&system);
    query.SQL().Add("Select * From TOVU_User");
    query.Open();
    query.Append();
    query.FieldByName("Login_Name")->SetAsString(name);
    // The row is written through fields, not SQL text, so names with quotes need no escaping. With
    // hashed false the password is stored as clear text.
    query.FieldByName("User_Password")->SetAsString(hashed ? platform::HashPassword(password) : password);
    query.FieldByName("CurrentSubSys")->SetAsString(subSys);
    query.FieldByName("Group_Name")->SetAsString(group);
    query.FieldByName("Status")->SetAsInteger(status);
    query.FieldByName("Log_Flag")->SetAsString(logFlag);
    query.Post();
  }
  std::string StoredPassword(const std::string& name) {
    TADOQuery query;
    query.SetConnection(&system);
    query.SQL().Add("Select User_Password From TOVU_User Where Login_Name = :Name");
    // The name travels as a parameter, so it is compared as given, whatever characters it holds.
    query.Parameters().ParamByName("Name").SetAsString(name);
    query.Open();
    return query.FieldByName("User_Password")->AsString();
  }
  std::vector<std::string> Column(platform::TMemTable& table, const char* name) {
    std::vector<std::string> values;
    // Reads from the first row on and leaves the table positioned at its end.
    for (table.First(); !table.Eof(); table.Next()) values.push_back(table.FieldByName(name)->AsString());
    return values;
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const platform::MessageRequest& m : shell.dialogs.Messages()) texts.push_back(m.text);
    return texts;
  }

  InstalledShell shell;
  TADOConnection system;
};

TEST_F(SecurityTest, LoginOutcomes) {
  const std::string noRight = Gbk("没有权限！");
  const std::string noSubSystem = Gbk("你对所有的子系统都没有访问权限，无法进入系统！");
  struct Case {
    std::string name, password;
    bool result;
    std::vector<std::string> messages;
    std::string subSys;  // after a successful login
  };
  // An unknown name and a wrong password fail alike, without a message. The reasons for a block or
  // for missing subsystems are shown after the right password was given: "blocked" with Pw-2 gets
  // a message, "CLERK" with Pw-2 gets none.
  const std::vector<Case> cases = {
      {"sa", kSaPassword, true, {}, "TOVU_DAT01"},
      {"Sa", kSaPassword, true, {}, "TOVU_DAT01"},
      {"SA", "sa-pass1", false, {}, ""},  // the password keeps its case
      {"SA", "", false, {}, ""},
      {"nobody", "x", false, {}, ""},
      {"clerk", "Pw-1", true, {}, "TOVU_DAT05"},  // 03 is not the group's: its first subsystem
      {"CLERK", "Pw-2", false, {}, ""},
      {"blocked", "Pw-2", false, {noRight}, ""},
      {"lonely", "Pw-3", false, {noSubSystem}, ""},
      {"o'neil --", "Pw-4", true, {}, "TOVU_DAT01"},
      {"' OR '1'='1", "' OR '1'='1", false, {}, ""},
      {"SA' --", kSaPassword, false, {}, ""},
      {"lower", "Pw-5", false, {}, ""},  // the stored name must be upper-case
  };
  for (const Case& c : cases) {
    // The shell is restarted so that no case inherits connections or fields from the login before
    // it.
    shell.Stop();
    shell.Start();
    shell.dialogs.Clear();
    EXPECT_EQ(shell.security->Login(c.name, c.password), c.result) << c.name;
    EXPECT_EQ(MessageTexts(), c.messages) << c.name;
    for (const platform::MessageRequest& m : shell.dialogs.Messages()) EXPECT_EQ(m.caption, Gbk("确认"));
    if (c.result) {
      EXPECT_EQ(shell.security->CurrentSubSys, c.subSys) << c.name;
      EXPECT_TRUE(shell.data->Connect_DZ.Connected()) << c.name;
      EXPECT_EQ(shell.globalVariant->UserName, platform::GbkUpperAscii(c.name));
      // Read again from disk for this case, since a successful login records the user name there
      // in upper case.
      platform::IniFile ini(shell.exeDir + "Tovu.ini");
      ASSERT_TRUE(ini.Load());
      EXPECT_EQ(ini.ReadString("PATH", "USER NAME", ""), platform::GbkUpperAscii(c.name)) << c.name;
    }
  }
  // Nothing was written over the rows the injection attempts aimed at.
  EXPECT_TRUE(platform::VerifyPassword(StoredPassword("SA"), kSaPassword));
}

TEST_F(SecurityTest, TheSuperUsersFields) {
  // Status 1 would block an ordinary user, and the empty subsystem leaves the choice to the login.
  // The superuser must still get in.
  system.Execute("UPDATE TOVU_User SET Status = 1, CurrentSubSys = '', Log_Flag = '1' WHERE Login_Name = 'SA'");
  system.Execute("UPDATE TOVU SET FKeyValue = 'office' WHERE FKeyName = 'UserUnit'");
  system.Close();
  CSecurity& s = *shell.security;
  ASSERT_TRUE(s.Login("sa", kSaPassword));
  EXPECT_EQ(s.LoginName, "SA");
  EXPECT_EQ(s.LoginNameUpper, "SA");
  // The table name keeps the name as typed, "sa", while LoginName and LoginNameUpper hold "SA".
  EXPECT_EQ(s.TempTableName, "TEMP_QUE_sa" + shell.globalVariant->MachineName);
  // For the superuser this field holds the password itself; for CLERK it holds a digest, as the
  // group test shows.
  EXPECT_EQ(s.PasswordDigest, kSaPassword);
  EXPECT_EQ(s.CurrentSubSys, "TOVU_DAT01");
  EXPECT_EQ(s.CurrentSubSysName, Gbk("子系统01"));
  EXPECT_EQ(s.Status, 1);
  // The stored flag is '1', and the value that switches logging on is 0.
  EXPECT_FALSE(s.LogFlag);
  // The superuser has no rows in either rights table, so an empty table must not be read as "no
  // access" for this user.
  EXPECT_EQ(s.SubSysRights->RecordCount(), 0);
  EXPECT_EQ(s.DBRights->RecordCount(), 0);
  EXPECT_EQ(s.RcdAccessSQL, "");
  EXPECT_EQ(shell.globalVariant->UserUnit, "office");
  // A login opens all four connections, and the loop after Disconnect checks that none of them
  // stays open.
  for (auto* c : {&shell.data->Connect_DAT, &shell.data->Connect_SYS, &shell.data->Connect_DZ,
                  &shell.data->Connect_TEMPLATE}) {
    EXPECT_TRUE(c->Connected());
  }
  EXPECT_TRUE(s.Disconnect());
  for (auto* c : {&shell.data->Connect_DAT, &shell.data->Connect_SYS, &shell.data->Connect_DZ,
                  &shell.data->Connect_TEMPLATE}) {
    EXPECT_FALSE(c->Connected());
  }
}

TEST_F(SecurityTest, AGroupsRightsAndAReconnect) {
  CSecurity& s = *shell.security;
  ASSERT_TRUE(s.Login("clerk", "Pw-1"));
  EXPECT_EQ(s.TempTableName, "TEMP_QUE_clerk" + shell.globalVariant->MachineName);
  EXPECT_EQ(s.GroupName, "clerks");
  EXPECT_TRUE(s.LogFlag);  // "0 " trimmed
  EXPECT_EQ(s.PasswordDigest, DigestPassword("Pw-1", "708395"));
  EXPECT_EQ(s.CurrentSubSysName, "five");
  EXPECT_TRUE(s.MenuRight->bMTN_BySet);
  EXPECT_EQ(Column(*s.SubSysRights, "ANO"), (std::vector<std::string>{"05", "01"}));
  // The group was written with one right, for A01, but the table holds two rows: A01 itself and
  // A0000.
  const std::vector<std::string> rights = {"A01", "A0000"};
  EXPECT_EQ(Column(*s.DBRights, "fcode"), rights);
  EXPECT_EQ(s.RcdAccessWhere, "");
  EXPECT_EQ(s.RcdAccessSQL, "");
  // A subsystem switch: saved, disconnected, connected again.
  s.CurrentSubSys = "TOVU_DAT01";
  // Saving needs the system database, so it comes before the disconnect.
  ASSERT_TRUE(s.SaveUserInfo());
  ASSERT_TRUE(s.Disconnect());
  ASSERT_TRUE(s.Connect());
  EXPECT_EQ(s.CurrentSubSys, "TOVU_DAT01");
  EXPECT_EQ(Column(*s.DBRights, "fcode"), rights);
  // Still two rows in the same order: connecting again replaces the lists instead of adding to
  // them.
  EXPECT_EQ(Column(*s.SubSysRights, "ANO"), (std::vector<std::string>{"05", "01"}));
}

TEST_F(SecurityTest, SaveUserInfoWritesTheFlagAsZeroOrMinusOne) {
  CSecurity& s = *shell.security;
  ASSERT_TRUE(s.Login("sa", kSaPassword));
  s.LogFlag = false;
  s.CurrentQueryOutFormat = "fmt";
  ASSERT_TRUE(s.SaveUserInfo());
  // Loading again right after saving shows that "off" survives the way through the database.
  ASSERT_TRUE(s.LoadUserInfo());
  EXPECT_FALSE(s.LogFlag);
  EXPECT_EQ(s.CurrentQueryOutFormat, "fmt");
  s.LogFlag = true;
  ASSERT_TRUE(s.SaveUserInfo());
  TADOQuery query;
  // Read through the fixture's connection, so the value comes from the database and not from the
  // security object's fields.
  query.SetConnection(&system);
  query.SQL().Add("Select Log_Flag From TOVU_User Where Login_Name = 'SA'");
  query.Open();
  // Logging switched on is stored as "0", the reverse of what the number suggests.
  EXPECT_EQ(query.FieldByName("Log_Flag")->AsString(), "0");
}

TEST_F(SecurityTest, AClearPasswordIsRehashedAtTheFirstLogin) {
  AddUser("NEWBIE", "Clear-1", "TOVU_DAT01", "clerks", 0, "0", false);
  system.Close();
  EXPECT_EQ(StoredPassword("NEWBIE"), "Clear-1");
  // Clear passwords are compared with their case too, so "clear-1" does not match.
  EXPECT_FALSE(shell.security->Login("newbie", "clear-1"));
  EXPECT_EQ(StoredPassword("NEWBIE"), "Clear-1");  // a wrong password changes nothing
  ASSERT_TRUE(shell.security->Login("newbie", "Clear-1"));
  const std::string stored = StoredPassword("NEWBIE");
  // The successful login replaced the clear text by a hash, which the user did not have to ask
  // for.
  EXPECT_TRUE(platform::IsPasswordHash(stored));
  EXPECT_TRUE(platform::VerifyPassword(stored, "Clear-1"));
  // The hash now decides, and the hash string itself is no password.
  EXPECT_TRUE(shell.security->Login("newbie", "Clear-1"));
  // Were the stored text still compared directly, the hash would match itself and be accepted
  // here.
  EXPECT_FALSE(shell.security->Login("newbie", stored));
}

TEST_F(SecurityTest, AnotherDigestSaltChangesOnlyTheDigest) {
  platform::IniFile settings(shell.exeDir + "config\\Tovu2015.ini");
  ASSERT_TRUE(settings.Load());
  // The shell is already running at this point, so the test also shows that the salt is read after
  // the start, not during it.
  ASSERT_TRUE(settings.WriteString("Digest", "DigestSalt", "112233"));
  ASSERT_TRUE(settings.Save());
  ASSERT_TRUE(shell.security->Login("clerk", "Pw-1"));
  EXPECT_EQ(shell.security->PasswordDigest, DigestPassword("Pw-1", "112233"));
  EXPECT_NE(shell.security->PasswordDigest, DigestPassword("Pw-1", "708395"));
  // The login succeeds and picks the same subsystem as before: the stored password hash does not
  // depend on this salt.
  EXPECT_EQ(shell.security->CurrentSubSys, "TOVU_DAT05");
}

// Raised, not a failed login: the login shows why (LoginFormTest).
TEST_F(SecurityTest, AMissingOrForeignSystemDatabaseFailsAndStaysUnwritten) {
  const std::string file = shell.Linux("data/TOVU_SYS.mdb");
  fs::remove(file);
  EXPECT_THROW(shell.security->Login("sa", kSaPassword), std::runtime_error);
  // Opening a missing database must not create an empty one in its place.
  EXPECT_FALSE(fs::exists(file));
  // The text starts with the words found in the header of a Jet file, but no database follows.
  const std::string foreign = "Standard Jet DB and then some bytes";
  shell.temp.WriteText("inst/data/TOVU_SYS.mdb", foreign);
  EXPECT_THROW(shell.security->Login("sa", kSaPassword), std::runtime_error);
  // The foreign file must be byte for byte as it was, so it may not be repaired, converted or
  // replaced.
  EXPECT_EQ(shell.temp.ReadText("inst/data/TOVU_SYS.mdb"), foreign);
  EXPECT_TRUE(shell.dialogs.Questions().empty());
  // The settings file is written after a successful login, so neither failed attempt leaves one.
  EXPECT_FALSE(fs::exists(shell.Linux("Tovu.ini")));
}

TEST_F(SecurityTest, ADictionaryRowWithAnOddNumberDoesNotStopTheConnect) {
  TADOConnection subsystem;
  ASSERT_TRUE(OpenAccessConnection(&subsystem, shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
  subsystem.Execute("INSERT INTO Stan (FCODE, FPICT) VALUES ('A01', '1')");
  // '1a' is not a whole number. A strict conversion would raise an error here and end the connect.
  subsystem.Execute("INSERT INTO Stan (FCODE, FPICT) VALUES ('A0199', '1a')");
  subsystem.Close();
  ASSERT_TRUE(shell.security->Login("sa", kSaPassword));
  // The main set is still found, so the odd row did not stop the reading of the dictionary.
  EXPECT_EQ(shell.globalVariant->MainSetCode, "A01");
}

}  // namespace
}  // namespace shell
