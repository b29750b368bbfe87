// The main window's actions and the navigator's labels as the menu rights of a user's
// group leave them, and the exit command with its backup reminder.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dataset/DateTimeForms.h"
#include "platform/dialogs/DialogService.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/settings/IniFile.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/mainwindow/MainMenuActions.h"
#include "shell/mainwindow/NavigatorItems.h"
#include "shell/mainwindow/SystemExit.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/security/Ut_sec_usergroupmenuright.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;

// A logged-in user whose group grants exactly the rights named (UTF-8).
void LogIn(CSecurity& security, const std::string& login, const std::vector<const char*>& rights) {
  // The login is copied to both name fields unchanged, so callers must pass it in upper case
  // already, as "CLERK" and "SA" are.
  security.LoginName = login;
  security.LoginNameUpper = login;
  // The rights go in as one text with a line per right, the GBK name followed by =TRUE. An empty
  // list gives an empty text, which is how the cases below express a user without rights.
  std::string text;
  for (const char* right : rights) text += Gbk(right) + "=TRUE\r\n";
  security.MenuRight->ApplyMenuRunRight(text);
}

// An unknown name records a failure and returns false before the row is dereferenced. The recorded
// failure matters, since a bare false would let a misspelt action pass in a case that expects a
// disabled one.
bool ActionEnabled(const CSecurity& security, const char* name) {
  const MainMenuRow* row = FindMainMenuRow(name);
  EXPECT_NE(row, nullptr) << name;
  return row != nullptr && MainActionEnabled(*row, security);
}

// Searches the label table by name. A name that is not found fails the test as well as returning
// false, so a typing error cannot pass as a disabled label.
bool LabelEnabled(const CSecurity& security, const char* name) {
  for (const NavigatorLabel& label : NavigatorLabels()) {
    if (std::string(label.name) == name) return NavigatorLabelEnabled(label, security);
  }
  ADD_FAILURE() << name;
  return false;
}

TEST(MainMenuActions, TableHoldsEveryMenuRowOnce) {
  std::set<std::string> names;
  int hidden = 0;
  for (const MainMenuRow& row : MainMenuRows()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    hidden += row.hidden ? 1 : 0;
    // A module row holds its module number twice, as a number and as the first three characters of
    // its function code. The two must agree, so a change to one needs the other.
    if (row.kind == MainActionKind::Module) {
      EXPECT_EQ(std::to_string(row.module), std::string(row.functionCode).substr(0, 3)) << row.name;
      EXPECT_NE(row.module, 108) << row.name;
    }
  }
  // Both totals are fixed numbers, so adding, removing or hiding a menu row means changing them
  // here too.
  EXPECT_EQ(MainMenuRows().size(), 49u);
  EXPECT_EQ(hidden, 6);
  // Every navigator label names an action of the window.
  for (const NavigatorLabel& label : NavigatorLabels()) {
    // A label may have no action, which a null pointer marks. Only the others are looked up in the
    // menu table.
    if (label.action != nullptr) {
      EXPECT_NE(FindMainMenuRow(label.action), nullptr) << label.name;
    }
  }
  for (const char* action : NavigatorPopupActions()) EXPECT_NE(FindMainMenuRow(action), nullptr) << action;
}

TEST(MainMenuActions, RightsOfTheGroupEnableTheActions) {
  struct Case {
    std::vector<const char*> rights;
    const char* action;
    bool userEnabled;
  };
  // Some rights come with a near namesake to show which one counts: 信息报送 enables act_EGC_SpeedSend
  // and 快速报送 does not. Rows with no rights at all and true are the actions open to everyone.
  const Case cases[] = {
      {{"自选项目输出"}, "act_OUT_ManualOut", true},
      {{"自选项目输出"}, "act_OUT_FixSheetOut", false},
      {{"用户授权", "密码维护"}, "act_SYS_MaintainUSR", false},
      {{"用户授权", "密码维护"}, "act_SYS_MaintainPWD", true},
      {{"信息报送"}, "act_EGC_SpeedSend", true},
      {{"快速报送"}, "act_EGC_SpeedSend", false},
      {{"数据倒入"}, "act_ASS_DataPump", true},
      {{"信息库导入"}, "act_ASS_DataPump", false},
      {{"剪切库维护"}, "act_QUR_CutMaintain", true},
      {{"信息校核"}, "act_MTN_InfoProofread", true},
      {{"代码库维护"}, "act_SYS_MaintainCode", true},
      {{"字段赋值"}, "act_MTN_SetFieldData", true},
      {{}, "act_MTN_SetFieldData", false},
      {{}, "act_STT_SumByCut", false},
      {{}, "act_SEC_LogManage", false},
      {{}, "act_ASS_InfoBackup", false},
      {{"信息恢复"}, "act_ASS_Restore", true},
      {{}, "act_STT_ExecZUR", true},
      {{}, "act_OUT_EditRMB", true},
      {{}, "act_ASS_SubmnuTJlist", true},
      {{}, "act_SystemExit", true},
      {{}, "N29", true},
      {{}, "act_HLP_Help", true},
      {{}, "act_ExecRs", true},
  };
  for (const Case& c : cases) {
    // Each case gets new security objects, so no right carries over from the case before. The
    // login SA is given no rights and must still have every listed action enabled.
    CSecurity user;
    LogIn(user, "CLERK", c.rights);
    EXPECT_EQ(ActionEnabled(user, c.action), c.userEnabled) << c.action;
    CSecurity sa;
    LogIn(sa, "SA", {});
    EXPECT_TRUE(ActionEnabled(sa, c.action)) << c.action;
  }
}

TEST(NavigatorItems, RightsOfTheGroupEnableTheLabels) {
  struct Case {
    std::vector<const char*> rights;
    const char* label;
    bool userEnabled;
  };
  // Labels do not follow the same rights as the menu table above. Here 快速报送 enables fcLabel19 and
  // 信息报送 does not, the reverse of act_EGC_SpeedSend; fcLabel42 and act_ASS_DataPump differ in the
  // same way.
  const Case cases[] = {
      {{"输出格式维护"}, "fcLabel16", true},
      {{"输出格式维护"}, "fcLabel18", false},
      {{"信息报送"}, "fcLabel19", false},
      {{"快速报送"}, "fcLabel19", true},
      {{"快速接收"}, "fcLabel21", true},
      {{"数据倒入"}, "fcLabel42", false},
      {{"信息库导入"}, "fcLabel42", true},
      {{"用户授权"}, "fcLabel12", true},
      {{}, "fcLabel12", false},
      {{}, "fcLabel9", false},
      {{"虚拟库构建"}, "fcLabel9", true},
      {{"按虚拟集维护"}, "fcLabel15", true},
      {{}, "fclbl_MTN_SetFieldData", false},
      {{}, "fcLabel26", false},
      {{}, "fcLabel32", false},
      {{}, "fcLabel25", true},
      {{}, "fcLabel48", true},
      {{}, "fcLabel45", true},
      {{}, "fcLabel14", true},
  };
  for (const Case& c : cases) {
    CSecurity user;
    LogIn(user, "CLERK", c.rights);
    EXPECT_EQ(LabelEnabled(user, c.label), c.userEnabled) << c.label;
    CSecurity sa;
    LogIn(sa, "SA", {});
    EXPECT_TRUE(LabelEnabled(sa, c.label)) << c.label;
  }
}

class SystemExitTest : public ::testing::Test {
 protected:
  SystemExitTest() : use_(dialogs) {
    std::filesystem::create_directories(temp.Linux("inst"));
    temp.WriteText("inst/Tovu.ini", "[PATH]\r\nMUSIC_FILE=a.mid\r\n");
  }
  // Reads the file from disk again on every call, so it sees what the exit command has just
  // written. A missing key comes back as "(none)".
  std::string IniValue(const char* key) const {
    platform::IniFile ini(temp.Win("inst") + "\\Tovu.ini");
    ini.Load();
    return ini.ReadString("PATH", key, "(none)");
  }

  platform::TempTestFolder temp;
  // Must stay declared before use_, which is built from it. Members are destroyed in reverse
  // order, so use_ also goes first.
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_;
};

TEST_F(SystemExitTest, ReminderByHintAndDaysThenTheQuestion) {
  // Noon, while the backup dates below fall on midnight. The case with 29 days is therefore 29.5
  // days old and must still count as 29, below the limit of 30.
  const double today = platform::TextToDate("2026-12-15") + 0.5;
  const std::string kMonthly = Gbk("你已超过30天没有对系统数据进行备份,是否需要备份");
  const std::string kWeekly = Gbk("你已超过7天没有对系统数据进行备份,是否需要备份");
  const std::string kQuit = Gbk("是否退出本系统？");
  struct Case {
    const char* hint;
    int days;
    std::vector<MessageAnswer> answers;
    std::vector<std::string> questions;
    const char* writtenHint;  // nullptr: Tovu.ini keeps no reminder values
    bool backedUp;
    bool ends;
  };
  using A = MessageAnswer;
  // The limit is 30 days for "Month" and 7 for "Week". Yes to the reminder runs the backup, writes
  // "Month" and skips the quit question, so the program stays open. No writes "Week" and goes on
  // to the quit question, whose answer decides. The hint is matched by exact case: "month" and an
  // empty hint bring no reminder even after 400 days.
  const Case cases[] = {
      {"Month", 29, {A::Yes}, {kQuit}, nullptr, false, true},
      {"Month", 29, {A::No}, {kQuit}, nullptr, false, false},
      {"Month", 30, {A::No, A::Yes}, {kMonthly, kQuit}, "Week", false, true},
      {"Month", 30, {A::Yes}, {kMonthly}, "Month", true, false},
      {"Week", 6, {A::Yes}, {kQuit}, nullptr, false, true},
      {"Week", 7, {A::No, A::No}, {kWeekly, kQuit}, "Week", false, false},
      {"Week", 7, {A::Yes}, {kWeekly}, "Month", true, false},
      {"month", 400, {A::Yes}, {kQuit}, nullptr, false, true},
      {"", 400, {A::Yes}, {kQuit}, nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hint) + " " + std::to_string(c.days));
    // Restores the file for each case, since an earlier one may have left reminder values that a
    // case expecting none would find.
    temp.WriteText("inst/Tovu.ini", "[PATH]\r\nMUSIC_FILE=a.mid\r\n");
    dialogs.Clear();
    for (MessageAnswer answer : c.answers) dialogs.Answer(answer);
    CGlobalVariant globals(temp.Win("inst") + "\\Tovu2015");
    globals.BackupHint = c.hint;
    globals.PriorBackupDate = platform::TextToDate("2026-12-15") - c.days;
    bool backedUp = false;
    const bool ends = RunSystemExit(globals, today, [&] { backedUp = true; });
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(backedUp, c.backedUp);
    std::vector<std::string> asked;
    for (const platform::MessageRequest& m : dialogs.Messages()) {
      asked.push_back(m.text);
      EXPECT_EQ(m.caption, Gbk("警告"));
      EXPECT_EQ(m.buttons, platform::MessageButtons::YesNo);
      EXPECT_EQ(m.icon, platform::MessageIcon::Warning);
    }
    // Compares the texts in the order they were asked, so the reminder has to come before the quit
    // question.
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(IniValue("BACKUPHINT"), c.writtenHint ? c.writtenHint : "(none)");
    // Either answer to the reminder stores the current day, without its time. After a No, the next
    // reminder is thus counted from that day.
    EXPECT_EQ(IniValue("DT_PIRORBACKUP"), c.writtenHint ? "2026-12-15" : "(none)");
    EXPECT_EQ(IniValue("MUSIC_FILE"), "a.mid");
    // The values in memory stay as read at start.
    EXPECT_EQ(globals.BackupHint, c.hint);
  }
}

// A Tovu.ini that cannot be read is not rewritten; the refusal names it as the user
// knows it.
TEST_F(SystemExitTest, AnUnreadableSettingsFileIsNamedAsALinuxPath) {
  // A directory stands where the settings file is expected, so reading it as a file must fail.
  std::filesystem::create_directories(temp.Linux("other/Tovu.ini"));
  CGlobalVariant globals(temp.Win("other") + "\\Tovu2015");
  globals.BackupHint = "Month";
  // This is 44 days before the exit date, past the 30 of "Month". The reminder is asked, and the
  // No that follows leads to the write that has to be refused.
  globals.PriorBackupDate = platform::TextToDate("2026-11-01");
  dialogs.Answer(MessageAnswer::No);
  try {
    RunSystemExit(globals, platform::TextToDate("2026-12-15"), [] {});
    ADD_FAILURE() << "no refusal";
  } catch (const std::runtime_error& error) {
    // The globals were given a Windows style path, yet the message must show the Linux one.
    EXPECT_EQ(error.what(), Gbk("设置文件未能保存：") + temp.Linux("other/Tovu.ini"));
  }
}

TEST(SystemExitDays, WholeDaysBetween) {
  // The fraction is dropped, not rounded: 29.999 days give 29. The order of the two dates does not
  // matter, as 1.0 and 31.2 also give 30.
  EXPECT_EQ(WholeDaysBetween(30.999, 1.0), 29);
  EXPECT_EQ(WholeDaysBetween(31.0, 1.0), 30);
  EXPECT_EQ(WholeDaysBetween(1.0, 31.2), 30);
}

}  // namespace
}  // namespace shell
