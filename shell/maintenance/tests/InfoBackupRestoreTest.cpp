// The backup of a subsystem's database and its restore, in an installation the set-up
// step made: where the copy lands, the BackupRcd row, the log and the messages; the
// questions of both restore paths; refused backups (text, cut, a Windows Access file, a
// file another program writes); and every failing or killed file step of both, which
// must leave the old file or the new one whole.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/files/FileFaultSeam.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/tests/ChildProcess.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/AccessFileRestore.h"
#include "shell/maintenance/BackupFolder.h"
#include "shell/maintenance/InfoBackup.h"
#include "shell/maintenance/InfoRestore.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;

class SubSysBackup : public ::testing::Test {
 protected:
  SubSysBackup() {
    shell.Start();
    EXPECT_TRUE(shell.security->Login("sa", testing::kSaPassword));
    shell.security->LogFlag = true;
    live = gGlobalVariant->DbPath + "\\TOVU_DAT01.mdb";
  }

  // A backup whose folder-name dialog answers `choice` (nothing: cancelled); a typed
  // name keeps the base folder.
  InfoBackup Backup(std::optional<DateFolderChoice> choice) {
    return InfoBackup(
        [choice](const std::string&, const std::string& base) -> std::optional<DateFolderChoice> {
          if (!choice) return std::nullopt;
          DateFolderChoice answer = *choice;
          if (!answer.FolderSelected) answer.BaseFolder = base;
          return answer;
        },
        {}, 2026, 12, 15);
  }
  static DateFolderChoice Typed(const std::string& name) { return DateFolderChoice(name, ""); }
  void BackUpToday() { Backup(Typed(kToday)).BackupSubSys(InfoBackup::BaseFolder(InfoBackup::Kind::SubSys)); }
  std::string TodaysFolder() { return shell.exeDir + "Backup\\TOVU_DAT01\\" + kToday; }

  InfoRestore Restore(std::optional<std::string> listed) {
    InfoRestore::Hooks hooks;
    hooks.backupList = [listed](const std::string&) { return listed; };
    return InfoRestore(hooks);
  }

  static std::string Bytes(const std::string& winPath) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(winPath, bytes)) << winPath;
    return bytes;
  }
  // A row more in the subsystem's stan, with a new code each time.
  void Change() {
    gDatConnection->Execute("INSERT INTO stan (fcode, fmode, fname) VALUES ('Z" + std::to_string(++changes_) +
                            "', '2', 'changed')");
  }
  int Rows(const std::string& table, platform::access::TADOConnection* connection) {
    platform::access::TADOQuery query;
    query.SetConnection(connection);
    query.SQL().Add("Select Count(*) As n From " + table);
    query.Open();
    return query.FieldByName("n")->AsInteger();
  }
  int LogRows() { return Rows("TOVU_Log", gSysConnection); }
  std::vector<std::string> Texts() {
    return testing::TextsOfMessages(shell.dialogs);
  }
  std::string LastText() {
    const std::vector<std::string> texts = Texts();
    return texts.empty() ? std::string() : texts.back();
  }
  static bool Connected() { return gSysConnection->Connected() && gDatConnection->Connected(); }

  testing::InstalledShell shell;
  std::string live;
  const std::string kToday = Gbk("2026年12月15日");
  const std::string kFailed = Gbk("恢复失败！");

 private:
  int changes_ = 0;
};

TEST(BackupFolderName, MonthAndDayHaveTwoDigits) {
  EXPECT_EQ(DefaultBackupFolderName(2011, 1, 5), Gbk("2011年01月05日"));
  EXPECT_EQ(DefaultBackupFolderName(2010, 11, 20), Gbk("2010年11月20日"));
}

TEST_F(SubSysBackup, CopiesTheDatabaseRecordsLogsAndReplacesAnEarlierBackup) {
  BackUpToday();
  const std::string file = TodaysFolder() + "\\TOVU_DAT.BAK";
  EXPECT_EQ(Bytes(file), Bytes(live));
  EXPECT_EQ(Rows("BackupRcd", gSysConnection), 1);
  EXPECT_EQ(LogRows(), 1);
  // The folder is named as the user knows it, never in the inner form.
  EXPECT_EQ(LastText(), Gbk("TOVU_DAT01子系统备份成功！备份文件存放路径为") + platform::ShownPath(TodaysFolder()));
  EXPECT_FALSE(platform::GbkToUtf8(LastText()).find('\\') != std::string::npos);

  Change();
  BackUpToday();
  EXPECT_EQ(Bytes(file), Bytes(live));
  EXPECT_EQ(Rows("BackupRcd", gSysConnection), 1);
  EXPECT_EQ(LogRows(), 2);
}

TEST_F(SubSysBackup, FolderChoices) {
  // Cancelled: nothing written, no message.
  Backup(std::nullopt).BackupSubSys(InfoBackup::BaseFolder(InfoBackup::Kind::SubSys));
  EXPECT_TRUE(Texts().empty());
  EXPECT_FALSE(std::filesystem::exists(shell.Linux("Backup/TOVU_DAT01")));

  // An empty name: the subsystem's folder itself.
  Backup(Typed("")).BackupSubSys(InfoBackup::BaseFolder(InfoBackup::Kind::SubSys));
  EXPECT_TRUE(std::filesystem::exists(shell.Linux("Backup/TOVU_DAT01/TOVU_DAT.BAK")));

  // A picked folder: below it, under today's name, and no row.
  const int rows = Rows("BackupRcd", gSysConnection);
  DateFolderChoice picked("", shell.temp.Win("picked"));
  picked.FolderSelected = true;
  Backup(picked).BackupSubSys(InfoBackup::BaseFolder(InfoBackup::Kind::SubSys));
  EXPECT_TRUE(std::filesystem::exists(platform::WinPathToLinux(shell.temp.Win("picked") + "\\TOVU_DAT01\\" + kToday +
                                                               "\\TOVU_DAT.BAK")));
  EXPECT_EQ(Rows("BackupRcd", gSysConnection), rows);

  // A file in the way of the folder.
  shell.temp.WriteText("blocked", "x");
  shell.dialogs.Clear();
  Backup(Typed(kToday)).BackupSubSys(shell.temp.Win("blocked"));
  EXPECT_EQ(Texts(), std::vector<std::string>{Gbk("创建目录") + platform::Utf8ToGbk(shell.temp.Linux("blocked")) +
                                             "/TOVU_DAT01/" + kToday + Gbk("失败！")});
}

// A typed name longer than the list of named backups holds is refused before anything
// is copied: no folder, no row, no log, and no word of success.
TEST_F(SubSysBackup, ANameTheBackupListCannotHoldIsRefusedBeforeTheCopy) {
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += Gbk("备");
  for (const InfoBackup::Kind kind : {InfoBackup::Kind::SubSys, InfoBackup::Kind::Dz, InfoBackup::Kind::SubSysData}) {
    shell.dialogs.Clear();
    Backup(Typed(sixteen)).Run(kind, InfoBackup::BaseFolder(kind));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find(sixteen), std::string::npos);
    EXPECT_EQ(Texts()[0].find(Gbk("成功")), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(shell.Linux("Backup/TOVU_DAT01")));
  if (std::filesystem::exists(shell.Linux("Backup"))) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shell.Linux("Backup")))
      EXPECT_NE(entry.path().filename().string(), platform::GbkToUtf8(sixteen));
  }
  EXPECT_EQ(LogRows(), 0);
}

// Every write and rename of a backup over an earlier one fails in turn: the earlier
// backup stays whole and nothing is recorded or logged.
TEST_F(SubSysBackup, AFailingStepKeepsTheEarlierBackup) {
  BackUpToday();
  const std::string file = TodaysFolder() + "\\TOVU_DAT.BAK";
  const std::string old = Bytes(file);
  Change();
  const int logRows = LogRows();
  uint64_t steps = 0;
  {
    platform::TFileFaultScope count({.Step = 0});
    BackUpToday();
    steps = platform::FileStepsCounted();
  }
  ASSERT_GE(steps, 3u);
  Change();
  const std::string changed = Bytes(live);
  for (uint64_t n = 1; n <= steps; ++n) {
    ASSERT_TRUE(platform::ReplaceWholeFile(file, old));
    shell.dialogs.Clear();
    {
      platform::TFileFaultScope fault({.Step = n});
      BackUpToday();
    }
    if (LastText() == Gbk("备份失败！")) {
      EXPECT_EQ(Bytes(file), old) << n;
    } else {
      EXPECT_EQ(Bytes(file), changed) << n;  // a step after the copy was in place
    }
    EXPECT_EQ(Rows("BackupRcd", gSysConnection), 1);
  }
  EXPECT_GT(LogRows(), logRows);
}

// A database of several megabytes goes to the backup piece by piece: the panel is told
// the size first and then each megabyte copied, in order up to the whole, and the copy
// is the database byte for byte. A write failing midway keeps the earlier backup whole
// and leaves no file beside it.
TEST_F(SubSysBackup, ABigDatabaseIsCopiedInPiecesWithItsProgress) {
  BackUpToday();
  const std::string file = TodaysFolder() + "\\TOVU_DAT.BAK";
  const std::string old = Bytes(file);
  gDatConnection->Execute("CREATE TABLE Big (B MEMO)");
  std::string text(3'500'000, 'a');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7919 + i / 26) % 26);
  gDatConnection->Execute("INSERT INTO Big VALUES ('" + text + "')");
  const std::string bigger = Bytes(live);
  const int megabytes = static_cast<int>((bigger.size() + (1 << 20) - 1) >> 20);
  ASSERT_GE(megabytes, 4);

  std::vector<int> totals, positions;
  InfoBackup backup = Backup(Typed(kToday));
  backup.StartProgress = [&](int total) { totals.push_back(total); };
  backup.Progress = [&](int position) { positions.push_back(position); };
  {
    platform::TFileFaultScope fault({.Step = 2, .Kinds = static_cast<uint8_t>(platform::TFileStep::Write)});
    backup.BackupSubSys(InfoBackup::BaseFolder(InfoBackup::Kind::SubSys));
    EXPECT_TRUE(platform::FileFaultHappened());
  }
  EXPECT_EQ(LastText(), Gbk("备份失败！"));
  EXPECT_TRUE(Bytes(file) == old);  // not printed: megabytes
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(platform::WinPathToLinux(TodaysFolder())))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"TOVU_DAT.BAK"});

  totals.clear();
  positions.clear();
  backup.BackupSubSys(InfoBackup::BaseFolder(InfoBackup::Kind::SubSys));
  EXPECT_TRUE(Bytes(file) == bigger);
  EXPECT_EQ(totals, std::vector<int>{megabytes});
  std::vector<int> each(megabytes);
  for (int i = 0; i < megabytes; ++i) each[i] = i + 1;
  EXPECT_EQ(positions, each);
}

// The backup killed at each step leaves the earlier backup or the new one.
TEST_F(SubSysBackup, AKilledBackupLeavesOldOrNew) {
  BackUpToday();
  const std::string file = TodaysFolder() + "\\TOVU_DAT.BAK";
  const std::string old = Bytes(file);
  Change();
  const std::string changed = Bytes(live);
  uint64_t steps = 0;
  {
    platform::TFileFaultScope count({.Step = 0});
    BackUpToday();
    steps = platform::FileStepsCounted();
  }
  ASSERT_GE(steps, 3u);
  for (uint64_t n = 1; n <= steps; ++n) {
    ASSERT_TRUE(platform::ReplaceWholeFile(file, old));
    platform::ForkedChild child([&](int, int) {
      platform::ArmFileFaults({.Step = n, .Action = platform::TFileFaultAction::EndProcess, .ExitCode = 77});
      BackUpToday();
      ::_exit(0);
    });
    EXPECT_EQ(child.Finish(), 77) << n;
    const std::string now = Bytes(file);
    EXPECT_TRUE(now == old || now == changed) << n;
  }
}

TEST(ClearBackupFolder, PlainWritableFilesGoTheRestStays) {
  platform::TempTestFolder temp;
  std::filesystem::create_directories(temp.Linux("f/sub"));
  for (const char* name : {"f/A01.DB", "f/A01.PX", "f/.keep", "f/readonly.DB", "f/outside.txt"})
    temp.WriteText(name, "x");
  ::chmod(temp.Linux("f/readonly.DB").c_str(), 0444);
  std::filesystem::create_symlink(temp.Linux("f/outside.txt"), temp.Linux("f/link.DB"));
  std::filesystem::create_symlink(temp.Linux("f/sub"), temp.Linux("f/sublink"));
  std::filesystem::rename(temp.Linux("f/outside.txt"), temp.Linux("outside.txt"));
  std::filesystem::create_symlink(temp.Linux("outside.txt"), temp.Linux("f/out.DB"));
  ClearBackupFolder(temp.Win("f"));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Linux("f")))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".keep", "link.DB", "out.DB", "readonly.DB", "sub", "sublink"}));
  EXPECT_TRUE(std::filesystem::exists(temp.Linux("outside.txt")));
}

TEST_F(SubSysBackup, RestoreFromTheListGivesBackTheBytes) {
  BackUpToday();
  const std::string backup = TodaysFolder() + "\\TOVU_DAT.BAK";
  Change();
  const int logRows = LogRows();
  shell.dialogs.Clear();
  shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_EQ(Restore(TodaysFolder()).RestoreFromList(InfoRestore::Kind::SubSys, "x"), InfoRestore::Outcome::Close);
  EXPECT_EQ(Bytes(live), Bytes(backup));
  EXPECT_TRUE(Connected());
  EXPECT_EQ(Rows("stan Where fcode Like 'Z%'", gDatConnection), 0);
  EXPECT_EQ(LogRows(), logRows + 1);
  EXPECT_EQ(LastText(), Gbk("子系统'TOVU_DAT01'库恢复成功！"));
  EXPECT_FALSE(std::filesystem::exists(platform::WinPathToLinux(live + ".old")));
  EXPECT_FALSE(std::filesystem::exists(platform::WinPathToLinux(live + ".restore")));
}

// Each way of answering the two paths' questions: whether the file was restored, the
// connections are open afterwards, the dialog closes, and a log row was written.
TEST_F(SubSysBackup, RestoreQuestions) {
  BackUpToday();
  const std::string folder = TodaysFolder();
  struct Case {
    const char* what;
    bool fromList;
    std::optional<std::string> listed;  // the list's answer; the folder picked
    std::vector<MessageAnswer> answers;
    bool restored;
    InfoRestore::Outcome outcome;
  };
  const std::string empty = shell.temp.Win("emptyFolder");
  std::filesystem::create_directories(shell.temp.Linux("emptyFolder"));
  const Case cases[] = {
      {"list cancelled", true, std::nullopt, {}, false, InfoRestore::Outcome::StayOpen},
      {"list: no to the question", true, folder, {MessageAnswer::No}, false, InfoRestore::Outcome::StayOpen},
      {"list: no backup file", true, empty, {}, false, InfoRestore::Outcome::StayOpen},
      {"list: yes", true, folder, {MessageAnswer::Yes}, true, InfoRestore::Outcome::Close},
      {"folder cancelled", false, std::nullopt, {}, false, InfoRestore::Outcome::StayOpen},
      {"folder: no backup file", false, empty, {}, false, InfoRestore::Outcome::StayOpen},
      {"folder: no to the first", false, folder, {MessageAnswer::No}, false, InfoRestore::Outcome::StayOpen},
      {"folder: no to the second", false, folder, {MessageAnswer::Yes, MessageAnswer::No}, false,
       InfoRestore::Outcome::StayOpen},
      {"folder: yes to both", false, folder, {MessageAnswer::Yes, MessageAnswer::Yes}, true,
       InfoRestore::Outcome::Close},
  };
  for (const Case& c : cases) {
    Change();
    const std::string before = Bytes(live);
    const int logRows = LogRows();
    shell.dialogs.Clear();
    if (!c.fromList) shell.dialogs.AnswerFolder(c.listed);
    for (MessageAnswer answer : c.answers) shell.dialogs.Answer(answer);
    const InfoRestore::Outcome outcome = c.fromList ? Restore(c.listed).RestoreFromList(InfoRestore::Kind::SubSys, "x")
                                                    : Restore(std::nullopt).RestoreFromFolder(InfoRestore::Kind::SubSys);
    EXPECT_EQ(outcome, c.outcome) << c.what;
    EXPECT_TRUE(Connected()) << c.what;
    EXPECT_EQ(Bytes(live) == Bytes(folder + "\\TOVU_DAT.BAK"), c.restored) << c.what;
    if (!c.restored) {
      EXPECT_EQ(Bytes(live), before) << c.what;
    }
    EXPECT_EQ(LogRows(), logRows + (c.restored ? 1 : 0)) << c.what;
    EXPECT_EQ(shell.dialogs.UnusedAnswers(), 0u) << c.what;
  }
  shell.dialogs.Clear();
  Restore(folder).RestoreFromList(InfoRestore::Kind::SubSys, "");
  EXPECT_EQ(Texts(), std::vector<std::string>{Gbk("请选择恢复数据路径！")});
}

// A picked folder whose TOVU_DAT.BAK is no database of the suite is refused, with the
// layer's message where it has one, and the live file and the connections stay.
TEST_F(SubSysBackup, RefusedBackupFiles) {
  BackUpToday();
  const std::string good = Bytes(TodaysFolder() + "\\TOVU_DAT.BAK");
  std::string jet(4096, '\0');
  jet.replace(0, 19, std::string("\x00\x01\x00\x00Standard Jet DB", 19));
  const std::pair<const char*, std::string> files[] = {
      {"text", "not a database at all\r\n"}, {"cut", good.substr(0, good.size() / 2)}, {"jet", jet}, {"empty", ""}};
  Change();
  const std::string before = Bytes(live);
  for (const auto& [what, bytes] : files) {
    std::filesystem::create_directories(shell.temp.Linux(what));
    std::ofstream(shell.temp.Linux(std::string(what) + "/TOVU_DAT.BAK"), std::ios::binary) << bytes;
    shell.dialogs.Clear();
    shell.dialogs.AnswerFolder(shell.temp.Win(what));
    shell.dialogs.Answer(MessageAnswer::Yes);
    shell.dialogs.Answer(MessageAnswer::Yes);
    Restore(std::nullopt).RestoreFromFolder(InfoRestore::Kind::SubSys);
    EXPECT_EQ(LastText(), kFailed) << what;
    ASSERT_EQ(shell.dialogs.ErrorReports().size(), 1u) << what;
    EXPECT_EQ(platform::tests::NotInProgramWords(shell.dialogs.ErrorReports()[0], what), "") << what;
    if (std::string(what) == "jet") {
      EXPECT_NE(shell.dialogs.ErrorReports()[0].find(Gbk("Windows 版的数据库")), std::string::npos);
    }
    EXPECT_EQ(Bytes(live), before) << what;
    EXPECT_TRUE(Connected()) << what;
  }
}

// Another program in the middle of a write keeps its file: the restore is refused.
TEST_F(SubSysBackup, AWriterElsewhereRefusesTheRestore) {
  BackUpToday();
  Change();
  const std::string before = Bytes(live);
  const std::string file = live;
  platform::ForkedChild writer([file](int fromParent, int toParent) {
    platform::access::TADOConnection connection;
    connection.SetConnectionString("Data Source=" + file + ";");
    connection.BeginTrans();
    connection.Execute("DELETE FROM stan");
    char c = 'r';
    if (::write(toParent, &c, 1) != 1) ::_exit(1);
    if (::read(fromParent, &c, 1) != 1) ::_exit(1);
    connection.RollbackTrans();
  });
  ASSERT_EQ(writer.Read(), 'r');
  shell.dialogs.Answer(MessageAnswer::Yes);
  Restore(TodaysFolder()).RestoreFromList(InfoRestore::Kind::SubSys, "x");
  EXPECT_EQ(LastText(), kFailed);
  EXPECT_EQ(writer.Finish(), 0);
  EXPECT_EQ(Bytes(live), before);
  EXPECT_TRUE(Connected());
}

// The restored file that the program cannot connect to goes again: the old one comes
// back and the program connects to it.
TEST_F(SubSysBackup, AFileTheProgramCannotConnectToIsPutBack) {
  BackUpToday();
  Change();
  const std::string before = Bytes(live);
  std::vector<std::string> seen;
  int calls = 0;
  gSecurity->Disconnect();
  const bool restored = RestoreAccessFile(TodaysFolder() + "\\TOVU_DAT.BAK", live, [&] {
    seen.push_back(Bytes(live));
    return ++calls > 1 && gSecurity->Connect();
  });
  EXPECT_FALSE(restored);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], Bytes(TodaysFolder() + "\\TOVU_DAT.BAK"));
  EXPECT_EQ(seen[1], before);
  EXPECT_EQ(Bytes(live), before);
  EXPECT_TRUE(Connected());
}

// Every file step of a restore fails in turn: either the backup is in place and said
// so, or the old file stays and "恢复失败！" says so; the program is connected.
TEST_F(SubSysBackup, AFailingRestoreStepLeavesOldOrNew) {
  BackUpToday();
  const std::string backup = Bytes(TodaysFolder() + "\\TOVU_DAT.BAK");
  Change();
  const std::string before = Bytes(live);
  const auto restoreOnce = [&] {
    shell.dialogs.Clear();
    shell.dialogs.Answer(MessageAnswer::Yes);
    Restore(TodaysFolder()).RestoreFromList(InfoRestore::Kind::SubSys, "x");
  };
  uint64_t steps = 0;
  {
    platform::TFileFaultScope count({.Step = 0});
    restoreOnce();
    steps = platform::FileStepsCounted();
  }
  ASSERT_GE(steps, 5u);
  for (uint64_t n = 1; n <= steps; ++n) {
    gSecurity->Disconnect();
    ASSERT_TRUE(platform::ReplaceWholeFile(live, before));
    ASSERT_TRUE(gSecurity->Connect());
    {
      platform::TFileFaultScope fault({.Step = n});
      restoreOnce();
    }
    const std::string now = Bytes(live);
    if (LastText() == kFailed) {
      EXPECT_EQ(now, before) << n;
    } else {
      EXPECT_EQ(now, backup) << n;
    }
    EXPECT_TRUE(Connected()) << n;
  }
}

// The restore killed before each of its file steps leaves the old file or the backup's.
TEST_F(SubSysBackup, AKilledRestoreLeavesOldOrNew) {
  BackUpToday();
  const std::string backup = Bytes(TodaysFolder() + "\\TOVU_DAT.BAK");
  Change();
  const std::string before = Bytes(live);
  uint64_t steps = 0;
  {
    platform::TFileFaultScope count({.Step = 0});
    shell.dialogs.Answer(MessageAnswer::Yes);
    Restore(TodaysFolder()).RestoreFromList(InfoRestore::Kind::SubSys, "x");
    steps = platform::FileStepsCounted();
  }
  ASSERT_GE(steps, 5u);
  for (uint64_t n = 1; n <= steps; ++n) {
    gSecurity->Disconnect();
    ASSERT_TRUE(platform::ReplaceWholeFile(live, before));
    ASSERT_TRUE(gSecurity->Connect());
    platform::ForkedChild child([&](int, int) {
      shell.dialogs.Answer(MessageAnswer::Yes);
      platform::ArmFileFaults({.Step = n, .Action = platform::TFileFaultAction::EndProcess, .ExitCode = 77});
      Restore(TodaysFolder()).RestoreFromList(InfoRestore::Kind::SubSys, "x");
      ::_exit(0);
    });
    child.Finish();
    const std::string now = Bytes(live);
    EXPECT_TRUE(now == before || now == backup) << n;
  }
}

}  // namespace
}  // namespace shell
