// The backups of the information architecture (STAN) and the code library (TOVU_DZ.mdb
// and DZLIST) and their restores: the rows come back as they were, names of 40
// Chinese characters whole; a failed part stores nothing and keeps the earlier backup;
// a backup folder whose table is damaged or lacks a column changes nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/files/FileFaultSeam.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/paradox/TQuery.h"
#include "platform/tests/ChildProcess.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/BackupTables.h"
#include "shell/maintenance/InfoBackup.h"
#include "shell/maintenance/InfoRestore.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;
using platform::access::QuoteText;

using Rows = std::vector<std::vector<std::string>>;

class TablesBackup : public ::testing::Test {
 protected:
  TablesBackup() {
    shell.Start();
    EXPECT_TRUE(shell.security->Login("sa", testing::kSaPassword));
    shell.security->LogFlag = true;
    gSysConnection->Execute("DELETE FROM Stan");
    gSysConnection->Execute("DELETE FROM DzList");
    AddStan("A01", kLongName, "12.5");
    AddStan("A0101", Gbk("姓名"), "8");
    // Nulls elsewhere; a picture number of two digits.
    gSysConnection->Execute("INSERT INTO Stan (FCODE, FMODE, FPICT) VALUES ('A02', '2', '10')");
    gSysConnection->Execute("INSERT INTO DzList (NAME, HZMS, NOLEN, DZLEN, JCLEN) VALUES ('DZ1', " +
                            QuoteText(Gbk("性别代码表性别代码表性别代码表")) + ", 1, 2, 3)");
    gSysConnection->Execute("INSERT INTO DzList (NAME, HZMS) VALUES ('DZ2', 'x')");
  }
  static void AddStan(const std::string& code, const std::string& name, const std::string& length) {
    gSysConnection->Execute("INSERT INTO Stan (FCODE, FMODE, FNAME, FTYPE, FLEN, FDZ, FPICT, AMEMO, FDefault) VALUES (" +
                            QuoteText(code) + ", '3', " + QuoteText(name) + ", 'C', " + length + ", " +
                            QuoteText(Gbk("性别代码表性别代码表性别代码")) + ", '1', 'memo', " + QuoteText(name) + ")");
  }

  InfoBackup Backup(const std::string& name) {
    return InfoBackup(
        [name](const std::string&, const std::string& base) -> std::optional<DateFolderChoice> {
          return DateFolderChoice(name, base);
        },
        {}, 2026, 12, 15);
  }
  InfoRestore Restore(std::optional<std::string> listed) {
    InfoRestore::Hooks hooks;
    hooks.backupList = [listed](const std::string&) { return listed; };
    return InfoRestore(hooks);
  }

  // The Access table's rows in key order, every column as text ("-" for a null).
  static Rows AccessRows(const BackupTable& table) {
    platform::access::TADOQuery query;
    query.SetConnection(gSysConnection);
    query.SQL().Add(std::string("Select * From ") + table.name + " Order By " + table.columns[0]);
    query.Open();
    Rows rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::vector<std::string>& row = rows.emplace_back();
      for (const char* column : table.columns) {
        const platform::TField* field = query.FieldByName(column);
        row.push_back(field->IsNull() ? "-" : field->AsString());
      }
    }
    return rows;
  }
  // The Paradox table's rows, read back as a restore reads them.
  static Rows ParadoxRows(const BackupTable& table, const std::string& folder) {
    Rows rows;
    for (const auto& row : ReadBackupTable(table, folder)) {
      std::vector<std::string>& texts = rows.emplace_back();
      for (const auto& cell : row) texts.push_back(cell ? *cell : "-");
    }
    return rows;
  }
  int LogRows() { return testing::LogRowCount(); }
  std::string LastText() { return testing::LastMessageText(shell.dialogs); }
  static std::string Bytes(const std::string& winPath) {
    std::string bytes;
    platform::ReadWholeFile(winPath, bytes);
    return bytes;
  }
  std::string StanFolder() { return shell.exeDir + Gbk("Backup\\信息体系结构备份"); }
  std::string DzFolder(const std::string& name) { return shell.exeDir + Gbk("Backup\\代码库备份\\") + name; }

  testing::InstalledShell shell;
  // Forty Chinese characters: 80 bytes of GBK.
  const std::string kLongName = Gbk("离退休干部基本情况信息集离退休干部基本情况信息集离退休干部基本情况信息集离退休干");
};

TEST_F(TablesBackup, StanComesBackWithItsLongNames) {
  ASSERT_EQ(kLongName.size(), 80u);
  const Rows original = AccessRows(StanBackupTable());
  Backup("first").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
  EXPECT_EQ(LastText(), Gbk("信息体系结构库备份成功！备份文件存放路径为") + platform::ShownPath(StanFolder()));
  EXPECT_EQ(ParadoxRows(StanBackupTable(), StanFolder()).size(), 3u);
  EXPECT_EQ(LogRows(), 1);

  gSysConnection->Execute("DELETE FROM Stan WHERE FCODE = 'A01'");
  AddStan("B01", "x", "1");
  shell.dialogs.Answer(MessageAnswer::Yes);  // none asked: the answer stays unused
  shell.dialogs.Clear();
  EXPECT_EQ(Restore(StanFolder()).RestoreFromList(InfoRestore::Kind::Stan, "x"), InfoRestore::Outcome::Close);
  EXPECT_EQ(LastText(), Gbk("信息体系结构库恢复完成！"));
  EXPECT_EQ(AccessRows(StanBackupTable()), original);
  EXPECT_EQ(AccessRows(StanBackupTable())[0][2], kLongName);
  EXPECT_EQ(LogRows(), 2);
}

TEST_F(TablesBackup, ASecondStanBackupReplacesTheRowsAndRecordsBothNames) {
  Backup("first").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
  gSysConnection->Execute("DELETE FROM Stan WHERE FCODE = 'A01'");
  Backup("second").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
  EXPECT_EQ(ParadoxRows(StanBackupTable(), StanFolder()).size(), 2u);
  platform::access::TADOQuery rows;
  rows.SetConnection(gSysConnection);
  rows.SQL().Add("Select bckpPath From BackupRcd");
  rows.Open();
  EXPECT_EQ(rows.RecordCount(), 2);
}

TEST_F(TablesBackup, TheCodeLibraryComesBackWholeAfterAChange) {
  const Rows original = AccessRows(DzListBackupTable());
  const std::string live = gGlobalVariant->DbPath + "\\TOVU_DZ.mdb";
  Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
  EXPECT_EQ(LastText(), Gbk("代码库备份成功！备份文件存放路径为") + platform::ShownPath(DzFolder("dz")));
  EXPECT_TRUE(Bytes(DzFolder("dz") + "\\TOVU_DZ.mdb") == Bytes(live));
  EXPECT_EQ(ParadoxRows(DzListBackupTable(), DzFolder("dz")), original);

  gDzConnection->Execute("CREATE TABLE DZ9 (NAME varchar(16))");
  gSysConnection->Execute("DELETE FROM DzList WHERE NAME = 'DZ1'");
  const int logRows = LogRows();
  shell.dialogs.Clear();
  shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_EQ(Restore(DzFolder("dz")).RestoreFromList(InfoRestore::Kind::Dz, "x"), InfoRestore::Outcome::Close);
  EXPECT_EQ(LastText(), Gbk("代码库恢复成功！"));
  EXPECT_TRUE(Bytes(live) == Bytes(DzFolder("dz") + "\\TOVU_DZ.mdb"));
  EXPECT_EQ(AccessRows(DzListBackupTable()), original);
  EXPECT_TRUE(gDzConnection->Connected());
  EXPECT_EQ(LogRows(), logRows + 1);

  // From a picked folder, No to the second question: nothing restored, still connected.
  gSysConnection->Execute("DELETE FROM DzList");
  shell.dialogs.Clear();
  shell.dialogs.AnswerFolder(DzFolder("dz"));
  shell.dialogs.Answer(MessageAnswer::Yes);
  shell.dialogs.Answer(MessageAnswer::No);
  EXPECT_EQ(Restore(std::nullopt).RestoreFromFolder(InfoRestore::Kind::Dz), InfoRestore::Outcome::StayOpen);
  EXPECT_TRUE(AccessRows(DzListBackupTable()).empty());
  EXPECT_TRUE(gSysConnection->Connected() && gDzConnection->Connected());
}

// A picked folder without the backup: the missing file is named as the user knows it,
// never in the inner form, and nothing is restored.
TEST_F(TablesBackup, AFolderWithoutTheBackupNamesTheMissingFileAsALinuxPath) {
  std::filesystem::create_directories(shell.temp.Linux("empty"));
  struct Case {
    InfoRestore::Kind kind;
    std::vector<MessageAnswer> answers;  // the questions before the file is looked for
    const char* file;
  };
  const Case cases[] = {
      {InfoRestore::Kind::SubSys, {}, "TOVU_DAT.BAK"},
      {InfoRestore::Kind::Stan, {}, "Stan.DB"},
      {InfoRestore::Kind::Dz, {MessageAnswer::Yes}, "TOVU_DZ.mdb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    shell.dialogs.Clear();
    shell.dialogs.AnswerFolder(shell.temp.Win("empty"));
    for (MessageAnswer answer : c.answers) shell.dialogs.Answer(answer);
    EXPECT_EQ(Restore(std::nullopt).RestoreFromFolder(c.kind), InfoRestore::Outcome::StayOpen);
    EXPECT_EQ(LastText(), Gbk("备份文件") + shell.temp.Linux("empty/") + c.file + Gbk("不存在！"));
  }
}

// A backup folder whose table lacks a column, or is no table at all, is refused before
// anything changes.
TEST_F(TablesBackup, ABrokenBackupTableChangesNothing) {
  std::filesystem::create_directories(shell.temp.Linux("broken"));
  const std::string broken = shell.temp.Win("broken");
  {
    platform::TQuery create;
    create.SetDatabaseName(broken);
    create.SQL().SetText("Create Table STAN (FCODE varchar(7), FNAME varchar(80), Primary Key(FCODE))");
    create.ExecSQL();
  }
  const Rows stan = AccessRows(StanBackupTable());
  shell.dialogs.AnswerFolder(broken);
  EXPECT_EQ(Restore(std::nullopt).RestoreFromFolder(InfoRestore::Kind::Stan), InfoRestore::Outcome::Close);
  EXPECT_EQ(LastText(), Gbk("恢复失败！"));
  EXPECT_EQ(AccessRows(StanBackupTable()), stan);

  Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
  platform::ReplaceWholeFile(DzFolder("dz") + "\\DZLIST.DB", "not a table");
  const std::string live = Bytes(gGlobalVariant->DbPath + "\\TOVU_DZ.mdb");
  gSysConnection->Execute("DELETE FROM DzList WHERE NAME = 'DZ2'");
  const Rows dz = AccessRows(DzListBackupTable());
  shell.dialogs.Clear();
  shell.dialogs.Answer(MessageAnswer::Yes);
  Restore(DzFolder("dz")).RestoreFromList(InfoRestore::Kind::Dz, "x");
  EXPECT_EQ(LastText(), Gbk("恢复失败！"));
  EXPECT_EQ(shell.dialogs.ErrorReports().size(), 1u);
  EXPECT_EQ(AccessRows(DzListBackupTable()), dz);
  EXPECT_TRUE(Bytes(gGlobalVariant->DbPath + "\\TOVU_DZ.mdb") == live);
}

// A code library whose list cannot be written after its file was swapped in puts the
// old file back: file and list stay the pair they were, and the restore says it failed.
TEST_F(TablesBackup, TheCodeLibraryFileComesBackWhenItsListCannotBeWritten) {
  gSysConnection->Execute("INSERT INTO DzList (NAME, HZMS) VALUES ('DZ3', 'x')");
  Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
  // The backup's rows share a description that the list no longer takes twice.
  gSysConnection->Execute("DELETE FROM DzList WHERE NAME = 'DZ3'");
  gSysConnection->Execute("CREATE UNIQUE INDEX DzListHzms ON DzList (HZMS)");
  gDzConnection->Execute("CREATE TABLE DZ9 (NAME varchar(16))");
  const std::string live = gGlobalVariant->DbPath + "\\TOVU_DZ.mdb";
  gSecurity->Disconnect();
  const std::string before = Bytes(live);
  ASSERT_TRUE(gSecurity->Connect());
  const Rows dz = AccessRows(DzListBackupTable());
  const int logRows = LogRows();
  shell.dialogs.Clear();
  shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_EQ(Restore(DzFolder("dz")).RestoreFromList(InfoRestore::Kind::Dz, "x"), InfoRestore::Outcome::Close);
  EXPECT_EQ(LastText(), Gbk("恢复失败！"));
  EXPECT_EQ(AccessRows(DzListBackupTable()), dz);
  EXPECT_TRUE(gSysConnection->Connected() && gDzConnection->Connected());
  EXPECT_EQ(LogRows(), logRows);
  gSecurity->Disconnect();
  EXPECT_TRUE(Bytes(live) == before);
  ASSERT_TRUE(gSecurity->Connect());
}

// Every file step of a code-library backup over an earlier one fails in turn: either
// both new parts are there and said so, or both old ones stay with "备份失败！".
TEST_F(TablesBackup, AFailingStepKeepsTheEarlierCodeLibraryBackup) {
  Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
  const Rows oldRows = ParadoxRows(DzListBackupTable(), DzFolder("dz"));
  gSysConnection->Execute("DELETE FROM DzList WHERE NAME = 'DZ2'");
  gDzConnection->Execute("CREATE TABLE DZ8 (NAME varchar(16))");
  uint64_t steps = 0;
  {
    platform::TFileFaultScope count({.Step = 0});
    Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
    steps = platform::FileStepsCounted();
  }
  const Rows newRows = ParadoxRows(DzListBackupTable(), DzFolder("dz"));
  ASSERT_NE(newRows, oldRows);
  ASSERT_GE(steps, 4u);
  for (uint64_t n = 1; n <= steps; ++n) {
    // The earlier backup again.
    gSysConnection->Execute("INSERT INTO DzList (NAME, HZMS) VALUES ('DZ2', 'x')");
    gDzConnection->Execute("DROP TABLE DZ8");
    Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
    gSysConnection->Execute("DELETE FROM DzList WHERE NAME = 'DZ2'");
    gDzConnection->Execute("CREATE TABLE DZ8 (NAME varchar(16))");
    ASSERT_EQ(ParadoxRows(DzListBackupTable(), DzFolder("dz")), oldRows);
    const std::string oldFile = Bytes(DzFolder("dz") + "\\TOVU_DZ.mdb");
    const std::string newFile = Bytes(gGlobalVariant->DbPath + "\\TOVU_DZ.mdb");
    shell.dialogs.Clear();
    {
      platform::TFileFaultScope fault({.Step = n});
      Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
    }
    const Rows rows = ParadoxRows(DzListBackupTable(), DzFolder("dz"));
    const std::string file = Bytes(DzFolder("dz") + "\\TOVU_DZ.mdb");
    if (LastText() == Gbk("备份失败！")) {
      EXPECT_EQ(rows, oldRows) << n;
      EXPECT_TRUE(file == oldFile) << n;
    } else {
      EXPECT_EQ(rows, newRows) << n;
      EXPECT_TRUE(file == newFile) << n;
    }
  }
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// A row whose value its field cannot hold: refused where it is read, naming the field
// and the value, then "备份失败！"; the earlier STAN stays, and nothing is recorded or
// logged.
TEST_F(TablesBackup, ARowThatCannotBeStoredFailsTheWholeBackup) {
  Backup("first").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
  const Rows earlier = ParadoxRows(StanBackupTable(), StanFolder());
  const int logRows = LogRows();
  AddStan("B01", "x", "1E+40");  // more digits than the column holds
  shell.dialogs.Clear();
  Backup("second").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
  std::vector<std::string> texts;
  for (const auto& message : shell.dialogs.Messages()) texts.push_back(message.text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].substr(0, texts[0].find('\n')), Gbk("写入备份失败：字段“FLEN”的值“1E40”不是有效的数。"));
  EXPECT_EQ(texts[1], Gbk("备份失败！"));
  EXPECT_EQ(ParadoxRows(StanBackupTable(), StanFolder()), earlier);
  EXPECT_EQ(LogRows(), logRows);
  platform::access::TADOQuery rows;
  rows.SetConnection(gSysConnection);
  rows.SQL().Add("Select bckpPath From BackupRcd");
  rows.Open();
  EXPECT_EQ(rows.RecordCount(), 1);
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// Every file step of an architecture backup over an earlier one fails in turn: the
// folder's STAN holds the earlier rows after "备份失败！", the new ones otherwise.
TEST_F(TablesBackup, AFailingStepKeepsTheEarlierStan) {
  Backup("first").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
  const Rows earlier = AccessRows(StanBackupTable());
  gSysConnection->Execute("DELETE FROM Stan WHERE FCODE = 'A01'");
  uint64_t steps = 0;
  {
    platform::TFileFaultScope count({.Step = 0});
    Backup("second").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
    steps = platform::FileStepsCounted();
  }
  const Rows later = ParadoxRows(StanBackupTable(), StanFolder());
  ASSERT_NE(later, earlier);
  ASSERT_GE(steps, 2u);
  for (uint64_t n = 1; n <= steps; ++n) {
    gSysConnection->Execute("DELETE FROM Stan");
    AddStan("A01", kLongName, "12.5");
    AddStan("A0101", Gbk("姓名"), "8");
    gSysConnection->Execute("INSERT INTO Stan (FCODE, FMODE, FPICT) VALUES ('A02', '2', '10')");
    Backup("first").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
    ASSERT_EQ(ParadoxRows(StanBackupTable(), StanFolder()), earlier);
    gSysConnection->Execute("DELETE FROM Stan WHERE FCODE = 'A01'");
    shell.dialogs.Clear();
    {
      platform::TFileFaultScope fault({.Step = n});
      Backup("second").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
    }
    EXPECT_EQ(ParadoxRows(StanBackupTable(), StanFolder()), LastText() == Gbk("备份失败！") ? earlier : later) << n;
  }
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// The live code library as a pair, the file's bytes with the list's rows, read with
// the program disconnected; and the pair put back in place of whatever is there.
struct CodeLibraryPair {
  std::string file;
  Rows rows;
  bool operator==(const CodeLibraryPair&) const = default;
};

class StoppedBackups : public TablesBackup {
 protected:
  std::string LiveFile() { return gGlobalVariant->DbPath + "\\TOVU_DZ.mdb"; }
  std::string SysFile() { return gGlobalVariant->DbPath + "\\TOVU_SYS.mdb"; }

  CodeLibraryPair LivePair() {
    const Rows rows = AccessRows(DzListBackupTable());
    gSecurity->Disconnect();
    CodeLibraryPair pair{Bytes(LiveFile()), rows};
    EXPECT_TRUE(gSecurity->Connect());
    return pair;
  }
  // Both databases as `sys` and `dz` hold them, with only an old file that an earlier
  // program left beside the code library (kStaleAside).
  void PutBack(const std::string& sys, const std::string& dz) {
    gSecurity->Disconnect();
    for (const std::string& file : {SysFile(), LiveFile()})
      for (const char* beside : {".old", ".swap", ".restore", "-journal"})
        std::filesystem::remove(platform::WinPathToLinux(file + beside));
    ASSERT_TRUE(platform::ReplaceWholeFile(SysFile(), sys));
    ASSERT_TRUE(platform::ReplaceWholeFile(LiveFile(), dz));
    ASSERT_TRUE(platform::ReplaceWholeFile(LiveFile() + ".old", kStaleAside));
    ASSERT_TRUE(gSecurity->Connect());
  }
  // Beside the file: no intent, and no old file but the stale one.
  void ExpectNothingBeside(const std::string& winFile) {
    std::string aside;
    if (platform::ReadWholeFile(winFile + ".old", aside)) {
      EXPECT_EQ(aside, kStaleAside);
    }
    EXPECT_FALSE(std::filesystem::exists(platform::WinPathToLinux(winFile + ".swap")));
  }
  const std::string kStaleAside = "an old file of an earlier program's restore";
  std::string DatabaseBytes(const std::string& file) {
    gSecurity->Disconnect();
    const std::string bytes = Bytes(file);
    EXPECT_TRUE(gSecurity->Connect());
    return bytes;
  }
  // Runs `work` in a child that ends before its n-th file step, for every step it
  // takes; `reset` comes before each run and `check` after each.
  void SweepKills(const std::function<void()>& work, const std::function<void()>& reset,
                  const std::function<void(uint64_t n)>& check, uint64_t leastSteps = 4) {
    reset();
    uint64_t steps = 0;
    {
      platform::TFileFaultScope count({.Step = 0});
      work();
      steps = platform::FileStepsCounted();
    }
    ASSERT_GE(steps, leastSteps);
    for (uint64_t n = 1; n <= steps && !HasFatalFailure(); ++n) {
      SCOPED_TRACE("ended before step " + std::to_string(n) + " of " + std::to_string(steps));
      reset();
      gSecurity->Disconnect();
      platform::ForkedChild child([&](int, int) {
        if (!gSecurity->Connect()) ::_exit(1);
        platform::ArmFileFaults({.Step = n, .Action = platform::TFileFaultAction::EndProcess, .ExitCode = 77});
        work();
        ::_exit(0);
      });
      EXPECT_EQ(child.Finish(), 77);
      // The next run of the program.
      ASSERT_TRUE(gSecurity->Connect());
      check(n);
    }
  }
};

// A code-library restore ended before each of its file steps: at the next connection
// the file and the list are both the old ones or both the backup's, and nothing waits
// beside the file; an old file that an earlier program left aside never comes back.
TEST_F(StoppedBackups, AStoppedRestoreIsSettledAtTheNextConnection) {
  Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
  const CodeLibraryPair restored = LivePair();
  gDzConnection->Execute("CREATE TABLE DZ9 (NAME varchar(16))");
  gSysConnection->Execute("DELETE FROM DzList WHERE NAME = 'DZ1'");
  const CodeLibraryPair before = LivePair();
  ASSERT_NE(before.rows, restored.rows);
  const std::string sys = DatabaseBytes(SysFile());
  SweepKills(
      [&] {
        shell.dialogs.Answer(MessageAnswer::Yes);
        Restore(DzFolder("dz")).RestoreFromList(InfoRestore::Kind::Dz, "x");
      },
      [&] { PutBack(sys, before.file); },
      [&](uint64_t) {
        const CodeLibraryPair now = LivePair();
        EXPECT_TRUE(now == before || now == restored) << (now.file == before.file ? "old file" : "other file")
                                                      << (now.rows == before.rows ? ", old list" : ", other list");
        ExpectNothingBeside(LiveFile());
      });
}


// Every file step of a code-library restore fails in turn: "恢复失败！" with the old
// pair, or success with the backup's; an old file that an earlier program left aside
// never comes back in place of either.
TEST_F(StoppedBackups, AFailingRestoreStepLeavesTheOldPairOrTheNew) {
  Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
  const CodeLibraryPair restored = LivePair();
  gDzConnection->Execute("CREATE TABLE DZ9 (NAME varchar(16))");
  gSysConnection->Execute("DELETE FROM DzList WHERE NAME = 'DZ1'");
  const CodeLibraryPair before = LivePair();
  const std::string sys = DatabaseBytes(SysFile());
  const auto restore = [&] {
    shell.dialogs.Clear();
    shell.dialogs.Answer(MessageAnswer::Yes);
    Restore(DzFolder("dz")).RestoreFromList(InfoRestore::Kind::Dz, "x");
  };
  PutBack(sys, before.file);
  uint64_t steps = 0;
  {
    platform::TFileFaultScope count({.Step = 0});
    restore();
    steps = platform::FileStepsCounted();
  }
  ASSERT_GE(steps, 4u);
  for (uint64_t n = 1; n <= steps; ++n) {
    SCOPED_TRACE("failed step " + std::to_string(n));
    PutBack(sys, before.file);
    {
      platform::TFileFaultScope fault({.Step = n});
      restore();
    }
    EXPECT_EQ(LivePair(), LastText() == Gbk("恢复失败！") ? before : restored);
    EXPECT_TRUE(gSysConnection->Connected() && gDzConnection->Connected());
  }
}

// A code-library backup over an earlier one ended before each of its file steps: the
// next use of the folder, a restore from it, finds the earlier pair or the new one,
// restores it, and nothing but a stale old file waits beside the copy.
TEST_F(StoppedBackups, AStoppedBackupIsSettledAtTheFoldersNextUse) {
  Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
  const std::string folder = platform::WinPathToLinux(DzFolder("dz"));
  const std::string saved = shell.temp.Linux("savedBackup");
  std::filesystem::copy(folder, saved, std::filesystem::copy_options::recursive);
  const CodeLibraryPair earlier{Bytes(DzFolder("dz") + "\\TOVU_DZ.mdb"), ParadoxRows(DzListBackupTable(), DzFolder("dz"))};
  gDzConnection->Execute("CREATE TABLE DZ8 (NAME varchar(16))");
  gSysConnection->Execute("DELETE FROM DzList WHERE NAME = 'DZ2'");
  const CodeLibraryPair later = LivePair();
  ASSERT_NE(later.rows, earlier.rows);
  const std::string sys = DatabaseBytes(SysFile());
  SweepKills([&] { Backup("dz").BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz)); },
             [&] {
               PutBack(sys, later.file);
               std::filesystem::remove_all(folder);
               std::filesystem::copy(saved, folder, std::filesystem::copy_options::recursive);
               ASSERT_TRUE(platform::ReplaceWholeFile(DzFolder("dz") + "\\TOVU_DZ.mdb.old", kStaleAside));
             },
             [&](uint64_t) {
               shell.dialogs.Clear();
               shell.dialogs.Answer(MessageAnswer::Yes);
               Restore(DzFolder("dz")).RestoreFromList(InfoRestore::Kind::Dz, "x");
               EXPECT_EQ(LastText(), Gbk("代码库恢复成功！"));
               const CodeLibraryPair now = LivePair();
               EXPECT_TRUE(now == earlier || now == later)
                   << (now.file == earlier.file ? "earlier file" : "new file")
                   << (now.rows == earlier.rows ? ", earlier list" : ", other list");
               ExpectNothingBeside(DzFolder("dz") + "\\TOVU_DZ.mdb");
               ExpectNothingBeside(LiveFile());
             });
}

// An architecture backup over an earlier one ended before each of its file steps: the
// folder's next use, a restore from it, finds the earlier STAN or the new one, whole.
TEST_F(StoppedBackups, AStoppedStanBackupLeavesTheEarlierTableOrTheNew) {
  Backup("first").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan));
  const std::string folder = platform::WinPathToLinux(StanFolder());
  const std::string saved = shell.temp.Linux("savedStan");
  std::filesystem::copy(folder, saved, std::filesystem::copy_options::recursive);
  const Rows earlier = AccessRows(StanBackupTable());
  gSysConnection->Execute("DELETE FROM Stan WHERE FCODE = 'A01'");
  const Rows later = AccessRows(StanBackupTable());
  ASSERT_NE(later.size(), earlier.size());
  const std::string sys = DatabaseBytes(SysFile());
  const std::string dz = DatabaseBytes(LiveFile());
  SweepKills([&] { Backup("second").BackupStan(InfoBackup::BaseFolder(InfoBackup::Kind::Stan)); },
             [&] {
               PutBack(sys, dz);
               std::filesystem::remove_all(folder);
               std::filesystem::copy(saved, folder, std::filesystem::copy_options::recursive);
             },
             [&](uint64_t) {
               shell.dialogs.Clear();
               Restore(StanFolder()).RestoreFromList(InfoRestore::Kind::Stan, "x");
               EXPECT_EQ(LastText(), Gbk("信息体系结构库恢复完成！"));
               const Rows now = AccessRows(StanBackupTable());
               EXPECT_TRUE(now == earlier || now == later) << now.size() << " rows";
             });
}


// A subsystem backup over an earlier one ended before each of its file steps: the
// next backup of the same name leaves in its folder the whole copy of the database and
// nothing else, no side file of the killed one and no empty file.
TEST_F(StoppedBackups, AStoppedSubsystemBackupLeavesNothingBesideTheNextOne) {
  const std::string base = InfoBackup::BaseFolder(InfoBackup::Kind::SubSys);
  const std::string folder = platform::WinPathToLinux(base + "\\TOVU_DAT01\\sub");
  const auto backup = [&] { Backup("sub").BackupSubSys(base); };
  backup();
  SweepKills(backup, [] {},
             [&](uint64_t) {
               shell.dialogs.Clear();
               backup();
               EXPECT_EQ(LastText(), Gbk("TOVU_DAT01子系统备份成功！备份文件存放路径为") +
                                          platform::ShownPath(base + "\\TOVU_DAT01\\sub"));
               const std::string live = DatabaseBytes(gGlobalVariant->DbPath + "\\TOVU_DAT01.mdb");
               std::vector<std::string> names;
               for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                 names.push_back(entry.path().filename().string());
                 EXPECT_NE(entry.file_size(), 0u) << names.back();
               }
               EXPECT_EQ(names, std::vector<std::string>{"TOVU_DAT.BAK"});
               EXPECT_TRUE(Bytes(base + "\\TOVU_DAT01\\sub\\TOVU_DAT.BAK") == live);
             },
             2);
}

}  // namespace
}  // namespace shell
