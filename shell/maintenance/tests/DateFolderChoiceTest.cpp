// The folder-name dialog's choice: a typed name stays one folder inside its base folder,
// a browsed folder is taken whole (also after editing), cancelling the browser changes
// nothing.

#include <gtest/gtest.h>

#include <string>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/DateFolderChoice.h"

namespace shell {
namespace {

using platform::Gbk;

TEST(DateFolderName, TypedNamesThatLeaveTheirFolderAreRefused) {
  struct Case {
    std::string name;
    bool plain;
  };
  // "誠" is 0xD5 0x5C in GBK: a trail byte "\" is no separator.
  const Case cases[] = {
      {Gbk("2026年12月15日"), true}, {"", true},           {"it's", true},          {"a.b", true},
      {Gbk("誠"), true},   {Gbk("数据"), true},   {"a\\b", false},         {"a/b", false},
      {"C:", false},                 {"..", false},         {"a..b", false},         {"a\tb", false},
      {std::string("a\x7f"), false}, {"\\\\server", false}, {Gbk("备份/..") , false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainFolderName(c.name), c.plain) << platform::GbkToUtf8(c.name);
}

TEST(DateFolderName, OkTakesTheTextOrRefusesIt) {
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use(dialogs);
  DateFolderChoice choice(Gbk("2026年12月15日"), "C:\\TOVU\\Backup\\TOVU_DAT01");
  EXPECT_FALSE(choice.Accept("..\\..\\elsewhere"));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(choice.FolderName, Gbk("2026年12月15日"));
  EXPECT_TRUE(choice.Accept("first"));
  EXPECT_EQ(choice.FolderName, "first");
  EXPECT_EQ(choice.BaseFolder, "C:\\TOVU\\Backup\\TOVU_DAT01");
  // Blanks around a name go; a name of blanks, or none, is refused.
  EXPECT_TRUE(choice.Accept(Gbk("  月底 ")));
  EXPECT_EQ(choice.FolderName, Gbk("月底"));
  for (const std::string& blank : {std::string("   "), std::string(), std::string(" \t ")}) {
    dialogs.Clear();
    EXPECT_FALSE(choice.Accept(blank));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, Gbk("备份目录名不能为空，请重新输入！"));
    EXPECT_EQ(choice.FolderName, Gbk("月底"));
  }
}

// A typed name longer than the list of named backups holds is refused at OK, naming
// it and the limit; a browsed folder's path is not such a name.
TEST(DateFolderName, ANameLongerThanTheBackupListHoldsIsRefused) {
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use(dialogs);
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += Gbk("备");
  DateFolderChoice choice(Gbk("2026年12月15日"), R"(C:\TOVU\Backup\TOVU_DAT01)");
  EXPECT_TRUE(choice.Accept(fifteen));
  EXPECT_TRUE(dialogs.Messages().empty());
  for (const std::string& name : {fifteen + "x", std::string(16, 'x')}) {
    EXPECT_FALSE(choice.Accept(name));
    EXPECT_EQ(choice.FolderName, fifteen);
    ASSERT_FALSE(dialogs.Messages().empty());
    const std::string text = platform::GbkToUtf8(dialogs.Messages().back().text);
    EXPECT_NE(text.find(platform::GbkToUtf8(name)), std::string::npos) << text;
    EXPECT_NE(text.find("最多容纳 15 个字符"), std::string::npos) << text;
  }
  choice.FolderSelected = true;
  EXPECT_TRUE(choice.Accept("D:\backups\a folder with a long path"));
}

TEST(DateFolderName, ABrowsedFolderIsTakenWholeAndCancelChangesNothing) {
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use(dialogs);
  DateFolderChoice choice("name", "C:\\base");
  dialogs.AnswerFolder(std::nullopt);
  EXPECT_EQ(choice.SelectFolder(), "");
  EXPECT_FALSE(choice.FolderSelected);
  // The edit gets the folder as the user knows it.
  dialogs.AnswerFolder("D:\\backups\\mine");
  const std::string shown = choice.SelectFolder();
  EXPECT_EQ(shown, platform::ShownPath("D:\\backups\\mine"));
  EXPECT_EQ(platform::GbkToUtf8(shown).find('\\'), std::string::npos) << shown;
  EXPECT_TRUE(choice.FolderSelected);
  const auto* request = std::get_if<platform::FolderRequest>(&dialogs.Questions().back());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->caption, Gbk("请选择备份文件目录"));
  EXPECT_TRUE(request->root.empty());
  EXPECT_TRUE(request->initial.empty());
  // Left as shown, it is the folder picked, in its inner form.
  EXPECT_TRUE(choice.Accept(shown));
  EXPECT_EQ(choice.BaseFolder, "D:\\backups\\mine");
  // Edited after browsing: both fields take the edited path.
  EXPECT_TRUE(choice.Accept("D:\\backups\\other"));
  EXPECT_EQ(choice.FolderName, "D:\\backups\\other");
  EXPECT_EQ(choice.BaseFolder, "D:\\backups\\other");
  EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace shell
