// The system environment: when "应用" is due, what applying stores in TOVU and Tovu.ini
// (read back by a new configuration object), the music started and stopped through a
// recording player, the server name compared without its blanks, and the hidden
// program-folder choices.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/FileFaultSeam.h"
#include "platform/text/Gbk.h"
#include "platform/settings/IniFile.h"
#include "platform/access/AccessFile.h"
#include "platform/access/TADOConnection.h"
#include "shell/databases/Ut_functions.h"
#include "shell/mainwindow/Ufrm_mediaplay.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/SysEnvironment.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;

class CallRecordingPlayer : public MusicPlayer {
 public:
  explicit CallRecordingPlayer(std::vector<std::string>& calls) : calls_(calls) {}
  bool Close() override { return Record("Close"); }
  bool SetFileName(const std::string& winPath) override { return Record("SetFileName " + winPath); }
  bool Open() override { return Record("Open"); }
  bool Play() override { return Record("Play"); }
  bool Stop() override { return Record("Stop"); }
  void SetNotify(std::function<void()>) override {}

 private:
  bool Record(const std::string& call) {
    calls_.push_back(call);
    return true;
  }
  std::vector<std::string>& calls_;
};

class SysEnvironmentTest : public ::testing::Test {
 protected:
  SysEnvironmentTest() {
    shell.Start();
    EXPECT_TRUE(shell.security->Login("sa", testing::kSaPassword));
    music = std::make_unique<Tfrm_MediaPlay>(std::make_unique<CallRecordingPlayer>(playerCalls));
    playerCalls.clear();
  }
  ~SysEnvironmentTest() override { music.reset(); }

  // A new configuration object reading what was stored.
  std::unique_ptr<CGlobalVariant> Stored() {
    auto stored = std::make_unique<CGlobalVariant>(shell.exeDir + "Tovu2015");
    stored->ReadIni();
    stored->ReadSysTable(gSysConnection);
    return stored;
  }

  testing::InstalledShell shell;
  std::vector<std::string> playerCalls;
  std::unique_ptr<Tfrm_MediaPlay> music;
};

TEST_F(SysEnvironmentTest, ApplyIsDueOnlyForARealChange) {
  SysEnvironment env;
  struct Case {
    const char* what;
    std::function<void(SysEnvValues&)> edit;
    bool changed;
  };
  const Case cases[] = {
      {"nothing", [](SysEnvValues&) {}, false},
      {"blanks around the unit", [](SysEnvValues& v) { v.UserUnit = "  " + v.UserUnit + " "; }, false},
      {"another unit", [](SysEnvValues& v) { v.UserUnit += Gbk("办"); }, true},
      {"another music file", [](SysEnvValues& v) { v.MusicFile = "C:\\m.mp3"; }, true},
      {"the switch", [](SysEnvValues& v) { v.MusicOn = !v.MusicOn; }, true},
      {"a statistics folder", [](SysEnvValues& v) { v.ZurPath = "C:\\ZUR"; }, true},
  };
  for (const Case& c : cases) {
    SysEnvValues shown = env.Opening();
    c.edit(shown);
    EXPECT_EQ(env.Changed(shown), c.changed) << c.what;
  }
}

TEST_F(SysEnvironmentTest, ApplyStoresTheTrimmedValuesAndSwitchesTheMusic) {
  SysEnvironment env;
  SysEnvValues shown = env.Opening();
  shown.UserUnit = Gbk("  老干部局 ");
  shown.MusicFile = " C:\\music\\bg.mp3 ";
  shown.MusicOn = true;
  EXPECT_FALSE(env.Apply(shown));
  EXPECT_EQ(gGlobalVariant->UserUnit, Gbk("老干部局"));
  EXPECT_EQ(playerCalls, (std::vector<std::string>{"Close", "SetFileName C:\\music\\bg.mp3", "Open", "Play"}));
  auto stored = Stored();
  EXPECT_EQ(stored->UserUnit, Gbk("老干部局"));
  EXPECT_EQ(stored->MusicFile, "C:\\MUSIC\\BG.MP3");  // values of Tovu.ini read upper-cased
  EXPECT_TRUE(stored->MusicSwitch);
  EXPECT_FALSE(env.Changed(shown));

  // Switched off: the music stops at once and the switch is stored off.
  playerCalls.clear();
  shown.MusicOn = false;
  EXPECT_TRUE(env.Changed(shown));
  EXPECT_FALSE(env.Apply(shown));
  EXPECT_EQ(playerCalls, (std::vector<std::string>{"Stop", "Close"}));
  EXPECT_FALSE(Stored()->MusicSwitch);
  EXPECT_TRUE(shell.dialogs.Messages().empty());
}

// A stored server name with blanks around it is no change: applying trims it and the
// program goes on; another name asks for a restart.
TEST_F(SysEnvironmentTest, OnlyAnotherServerNameEndsTheProgram) {
  gGlobalVariant->SqlServer = "  server1 ";
  SysEnvironment env;
  SysEnvValues shown = env.Opening();
  shown.UserUnit += "x";
  EXPECT_FALSE(env.Apply(shown));
  EXPECT_EQ(gGlobalVariant->SqlServer, "server1");
  EXPECT_TRUE(shell.dialogs.Messages().empty());

  shown.ServerName = "server2";
  EXPECT_TRUE(env.Apply(shown));
  ASSERT_EQ(shell.dialogs.Messages().size(), 1u);
  EXPECT_EQ(shell.dialogs.Messages()[0].text, Gbk("服务器地址已更改！请用户重新启动应用程序！"));
  EXPECT_EQ(shell.dialogs.Messages()[0].caption, Gbk("确认"));
}

// Tovu.ini that cannot be written, at any step of its replacement: Apply raises the
// message naming the file as a Linux path, and the file is as it was.
TEST_F(SysEnvironmentTest, ASettingsFileThatCannotBeWrittenStaysAsItWas) {
  SysEnvironment env;
  const auto applyWithFaultAt = [&](uint64_t step, const std::string& unit) {
    SysEnvValues shown = env.Opening();
    shown.MusicFile = "C:\\" + unit + ".mp3";
    platform::TFileFaultScope fault({.Step = step});
    try {
      env.Apply(shown);
    } catch (const std::runtime_error& error) {
      // The file is named as the user knows it.
      EXPECT_EQ(error.what(), Gbk("设置文件未能保存：") + shell.Linux("Tovu.ini"));
      return std::pair(platform::FileStepsCounted(), true);
    }
    return std::pair(platform::FileStepsCounted(), false);
  };
  const auto [steps, raisedUnfaulted] = applyWithFaultAt(0, "first");
  ASSERT_FALSE(raisedUnfaulted);
  ASSERT_GE(steps, 1u);
  const std::string before = shell.temp.ReadText("inst/Tovu.ini");
  for (uint64_t step = 1; step <= steps; ++step) {
    SCOPED_TRACE(step);
    EXPECT_TRUE(applyWithFaultAt(step, "second").second);
    EXPECT_EQ(shell.temp.ReadText("inst/Tovu.ini"), before);
  }
}

// A setting that TOVU refuses (a text too long for it, or the table held by another
// program) keeps its old value in the table and in the program, and holds back
// neither Tovu.ini nor a later apply of the other settings.
TEST_F(SysEnvironmentTest, ASettingTheTableRefusesHoldsBackNoOther) {
  std::string longUnit;
  for (int i = 0; i < 264; ++i) longUnit += Gbk("单");
  std::string fittingUnit;
  for (size_t i = 0; i < kSysEnvTextLength; ++i) fittingUnit += Gbk("位");
  platform::access::TADOConnection writer;
  const auto holdTable = [&] {
    ASSERT_TRUE(OpenAccessConnection(&writer, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    writer.BeginTrans();
    writer.Execute("UPDATE TOVU SET FKeyValue = 'held' WHERE FKeyName = 'Authors'");
    gSysConnection->SetBusyTimeoutMs(0);
  };
  struct Case {
    const char* what;
    std::string unit;
    std::function<void()> prepare;
    const char* refusal;  // UTF-8 start of the error, "" for any
  };
  const Case cases[] = {
      {"264 characters", longUnit, [] {}, "使用单位过长"},
      {"the table held by another program", Gbk("新单位"), holdTable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string unitBefore = gGlobalVariant->UserUnit;
    SysEnvironment env;
    SysEnvValues shown = env.Opening();
    shown.UserUnit = c.unit;
    shown.MusicFile = "C:\\music\\bg.mp3";
    shown.MusicOn = true;
    c.prepare();
    try {
      env.Apply(shown);
      ADD_FAILURE() << "stored";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(Gbk(c.refusal), 0), 0u) << error.what();
    }
    if (writer.InTransaction()) writer.RollbackTrans();
    writer.SetConnected(false);
    gSysConnection->SetBusyTimeoutMs(platform::access::kBusyTimeoutMs);
    EXPECT_EQ(gGlobalVariant->UserUnit, unitBefore);
    EXPECT_EQ(Stored()->UserUnit, unitBefore);
    EXPECT_TRUE(env.Changed(shown));  // "应用" stays at hand
    // The music and its file are stored and switched all the same.
    EXPECT_TRUE(gGlobalVariant->MusicSwitch);
    EXPECT_TRUE(Stored()->MusicSwitch);
    EXPECT_EQ(Stored()->MusicFile, "C:\\MUSIC\\BG.MP3");
    EXPECT_EQ(playerCalls.back(), "Play");

    // The music switched off alone is applied.
    shown.UserUnit = unitBefore;
    shown.MusicOn = false;
    EXPECT_FALSE(env.Apply(shown));
    EXPECT_FALSE(Stored()->MusicSwitch);
  }
  // A unit of exactly the table's length is stored.
  SysEnvironment env;
  SysEnvValues shown = env.Opening();
  shown.UserUnit = fittingUnit;
  EXPECT_FALSE(env.Apply(shown));
  EXPECT_EQ(Stored()->UserUnit, fittingUnit);
  EXPECT_EQ(gGlobalVariant->UserUnit, fittingUnit);
}

TEST_F(SysEnvironmentTest, AProgramFolderMustHoldItsProgram) {
  namespace fs = std::filesystem;
  fs::create_directories(shell.Linux("zur"));
  fs::create_directories(shell.Linux("rmb"));
  shell.temp.WriteText("inst/zur/WinZUR", "program");  // the installed name of WinZUR.EXE
  shell.temp.WriteText("inst/rmb/pravik.exe", "program");
  const std::string zur = shell.exeDir + "zur";
  const std::string rmb = shell.exeDir + "rmb";
  struct Case {
    std::optional<std::string> folder;
    const char* program;
    std::optional<std::string> chosen;
    std::string message;
  };
  const Case cases[] = {
      {zur, "WinZUR.EXE", zur, ""},
      {rmb, "Pravik.EXE", rmb, ""},
      // The missing program is named as the user knows the folder, not in the inner form.
      {rmb, "WinZUR.EXE", std::nullopt, Gbk("您所选择的目录中") + shell.Linux("rmb/WinZUR.EXE") + Gbk("不存在！")},
      {zur + "\\", "Pravik.EXE", std::nullopt, Gbk("您所选择的目录中") + shell.Linux("zur/Pravik.EXE") + Gbk("不存在！")},
      {std::nullopt, "WinZUR.EXE", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    shell.dialogs.Clear();
    shell.dialogs.AnswerFolder(c.folder);
    EXPECT_EQ(SysEnvironment::ChooseProgramFolder(c.program), c.chosen) << c.program;
    const auto* request = std::get_if<platform::FolderRequest>(&shell.dialogs.Questions().front());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->caption, Gbk("请选择系统路径:"));
    const auto messages = shell.dialogs.Messages();
    EXPECT_EQ(messages.empty() ? std::string() : messages[0].text, c.message);
  }
}

}  // namespace
}  // namespace shell
