// The list of named backups: the table BackupRcd, replacing a row of one kind and name,
// a failed append that keeps the earlier row, the backup list's names, folders and
// deletion, and names holding quotes, in an installation the set-up step made.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/files/FileFaultSeam.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/BackupList.h"
#include "shell/maintenance/BackupRcd.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;

// Drives SaveBackupRecord and BackupList against a started shell with a logged-in user, then reads
// the effects back from three places. Rows() queries the table directly over gSysConnection, so a
// check does not depend on the list under test. The dialogs object holds the messages and error
// reports shown so far, and an answer has to be queued before the call that asks the question.
// Rows, files and dialogs belong to the fixture's own shell, so tests share no state through it,
// while loops within one test must clear the dialogs themselves.
class BackupRecords : public ::testing::Test {
 protected:
  BackupRecords() {
    shell.Start();
    // EXPECT, because ASSERT returns from the function and cannot be used in a constructor; a
    // failed login is reported but the test body still runs.
    EXPECT_TRUE(shell.security->Login("sa", testing::kSaPassword));
  }

  // (kind, name, folder) of every row, in the order the rows were added.
  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows;
    platform::access::TADOQuery query;
    query.SetConnection(gSysConnection);
    // FAUTONO gives the order of adding, so a replaced row shows up last, not in its old place.
    query.SQL().Add("Select * From BackupRcd Order By FAUTONO");
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
      rows.push_back({query.FieldByName("bckpDataType")->AsString(), query.FieldByName("bckpDate")->AsString(),
                      query.FieldByName("bckpPath")->AsString()});
    return rows;
  }
  std::vector<std::string> MessageTexts() {
    return testing::TextsOfMessages(shell.dialogs);
  }

  testing::InstalledShell shell;
  const std::string kDz = Gbk("代码库备份");
  // 11 characters, or 14 bytes in GBK, so it fits the 15 of bckpDate whichever way the width is
  // counted.
  const std::string kDate = Gbk("2026年12月15日");
};

TEST_F(BackupRecords, TheTableIsMadeOnceWithItsColumns) {
  // The set-up step leaves the table out, so the first call below really creates it and the second
  // meets an existing one.
  ASSERT_FALSE(TableExists("BackupRcd", gSysConnection));
  CreateBackupRcdTable();
  CreateBackupRcdTable();
  // Lower case on purpose: the lookup must find the table whatever the case of its name.
  ASSERT_TRUE(TableExists("backuprcd", gSysConnection));
  platform::access::TADOQuery query;
  query.SetConnection(gSysConnection);
  query.SQL().Add("Select * From BackupRcd");
  query.Open();
  // A width of 0 means that the size of this column is not checked.
  const std::pair<const char*, int> columns[] = {
      {"bckpDataType", 30}, {"FAUTONO", 0}, {"bckpDate", 15}, {"bckpSize", 0}, {"bckpPath", 200}};
  // ASSERT, since the loop below reads Fields(0) to Fields(4) and must not run on fewer columns.
  ASSERT_EQ(query.FieldCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(query.Fields(i)->FieldName(), columns[i].first);
    if (columns[i].second > 0) {
      EXPECT_EQ(query.Fields(i)->Size(), columns[i].second) << columns[i].first;
    }
  }
}

TEST_F(BackupRecords, ASecondBackupOfOneKindAndNameReplacesTheRow) {
  EXPECT_TRUE(SaveBackupRecord(kDz, kDate, "\\b\\first"));
  EXPECT_TRUE(SaveBackupRecord("TOVU_DAT01", kDate, "\\b\\subsystem"));
  // Only the row matching both kind and name is replaced; the subsystem row shares the date and
  // stays, now ahead of the new row.
  EXPECT_TRUE(SaveBackupRecord(kDz, kDate, "\\b\\second"));
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"TOVU_DAT01", kDate, "\\b\\subsystem"},
                                                           {kDz, kDate, "\\b\\second"}}));
  EXPECT_TRUE(shell.dialogs.Messages().empty());
}

// A value the row cannot hold fails the append: the message is shown, and the rows are
// those before the call, the replaced one included.
TEST_F(BackupRecords, AFailedAppendKeepsTheEarlierRowAndSaysSo) {
  struct Case {
    const char* what;
    std::string name;
    std::string folder;
  };
  // Each value is one over its column: 16 against 15, and 1 + 200 = 201 against 200. The second
  // case reuses kDate, so it hits the row saved just before and shows that a replaced row survives
  // the failure.
  const Case cases[] = {
      {"name of 16 characters", "1234567890123456", "\\b\\long"},
      {"folder of 201 characters", kDate, "\\" + std::string(200, 'f')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell.dialogs.Clear();
    EXPECT_TRUE(SaveBackupRecord(kDz, kDate, "\\b\\kept"));
    const auto before = Rows();
    EXPECT_FALSE(SaveBackupRecord(kDz, c.name, c.folder));
    EXPECT_EQ(Rows(), before);
    ASSERT_EQ(shell.dialogs.Messages().size(), 1u);
    EXPECT_EQ(shell.dialogs.Messages()[0].text, Gbk("向数据库中增加一条记录失败,按确定继续接收！"));
    EXPECT_EQ(shell.dialogs.Messages()[0].caption, Gbk("确认"));
    // A transaction left open here would carry over into the next save on the shared connection.
    EXPECT_FALSE(gSysConnection->InTransaction());
  }
}

TEST_F(BackupRecords, NamesWithQuotesAreStoredListedAndDeleted) {
  const std::string name = "it's";
  const std::string kind = "TOVU_DAT01";
  EXPECT_TRUE(SaveBackupRecord(kind, name, "\\b\\it's"));
  // The second save also takes the quoted name through the search for the row to replace, not just
  // through the append.
  EXPECT_TRUE(SaveBackupRecord(kind, name, "\\b\\it's again"));
  BackupList list(kind);
  EXPECT_EQ(list.Names(), std::vector<std::string>{name});
  EXPECT_EQ(list.Ok(name), std::optional<std::string>("\\b\\it's again"));
  shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_TRUE(list.Delete(name));
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Gbk("是否要删除该时间的备份？")});
}

TEST_F(BackupRecords, TheListShowsOneKindInTheOrderOfItsBackups) {
  EXPECT_TRUE(SaveBackupRecord("TOVU_DAT01", "b", "\\b\\1"));
  EXPECT_TRUE(SaveBackupRecord("TOVU_DAT02", "x", "\\b\\2"));
  EXPECT_TRUE(SaveBackupRecord("TOVU_DAT01", "a", "\\b\\3"));
  // "b" before "a" shows the order of adding; sorting by name would swap them.
  EXPECT_EQ(BackupList("TOVU_DAT01").Names(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(BackupList("TOVU_DAT02").Names(), std::vector<std::string>{"x"});
  EXPECT_TRUE(BackupList(kDz).Names().empty());
  EXPECT_TRUE(shell.dialogs.Messages().empty());
}

TEST_F(BackupRecords, BeforeTheFirstBackupTheListReportsTheErrorAndIsEmpty) {
  // Nothing was saved, so the table does not exist yet. That is reported, unlike a kind without
  // rows in an existing table, which gives an empty list silently.
  EXPECT_TRUE(BackupList(kDz).Names().empty());
  EXPECT_EQ(shell.dialogs.ErrorReports().size(), 1u);
}

TEST_F(BackupRecords, OkAndDeleteWithoutASelectionAsk) {
  BackupList list(kDz);
  EXPECT_EQ(list.Ok(std::nullopt), std::nullopt);
  EXPECT_FALSE(list.Delete(std::nullopt));
  // One request from Ok and one from Delete. The missing table's error is kept among the error
  // reports, so it does not add a third text.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>(2, Gbk("请选择一备份日期！")));
}

// Delete removes the row and, of the folder, only a subsystem backup's TOVU_DAT.BAK;
// No keeps both.
TEST_F(BackupRecords, DeleteRemovesTheRowAndOnlyTheSubsystemBackupFile) {
  namespace fs = std::filesystem;
  for (const char* folder : {"sub", "dz"}) fs::create_directories(shell.Linux(folder));
  shell.temp.WriteText("inst/sub/TOVU_DAT.BAK", "backup");
  shell.temp.WriteText("inst/sub/other.txt", "stays");
  shell.temp.WriteText("inst/dz/TOVU_DZ.mdb", "code tables");
  fs::create_directories(shell.Linux("dz/DZLIST"));
  // exeDir already ends in a separator. This is the same folder as shell.Linux("sub"), written in
  // the form that the row stores.
  const std::string sub = shell.exeDir + "sub";
  const std::string dz = shell.exeDir + "dz";
  EXPECT_TRUE(SaveBackupRecord("TOVU_DAT01", kDate, sub));
  EXPECT_TRUE(SaveBackupRecord(kDz, kDate, dz));

  BackupList subsystems("TOVU_DAT01");
  shell.dialogs.Answer(MessageAnswer::No);
  // Both rows are named kDate, so the deletes below must also go by kind to hit the right one.
  EXPECT_FALSE(subsystems.Delete(kDate));
  EXPECT_TRUE(fs::exists(shell.Linux("sub/TOVU_DAT.BAK")));
  EXPECT_EQ(Rows().size(), 2u);

  shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_TRUE(subsystems.Delete(kDate));
  EXPECT_FALSE(fs::exists(shell.Linux("sub/TOVU_DAT.BAK")));
  EXPECT_TRUE(fs::exists(shell.Linux("sub/other.txt")));

  // A folder without the file: nothing reported, the row goes all the same.
  shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_TRUE(BackupList(kDz).Delete(kDate));
  EXPECT_TRUE(fs::exists(shell.Linux("dz/TOVU_DZ.mdb")));
  EXPECT_TRUE(fs::is_directory(shell.Linux("dz/DZLIST")));
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(shell.dialogs.ErrorReports().empty());
  EXPECT_EQ(shell.dialogs.Messages().size(), 3u);  // the three questions
}

// A backup file that cannot be deleted, at any of the delete's file steps, is passed over
// without a message and stays whole; the row goes all the same.
TEST_F(BackupRecords, ABackupFileThatCannotBeDeletedStaysAndTheRowGoes) {
  std::filesystem::create_directories(shell.Linux("sub"));
  const std::string folder = shell.exeDir + "sub";
  // The file and the row are made anew on each call, as the previous delete may have removed them.
  // The fault is set only after that, so the steps counted are those of building the list and
  // deleting, not of the preparation.
  const auto deleteWithFaultAt = [&](uint64_t step) {
    shell.temp.WriteText("inst/sub/TOVU_DAT.BAK", "backup");
    EXPECT_TRUE(SaveBackupRecord("TOVU_DAT01", kDate, folder));
    shell.dialogs.Clear();
    shell.dialogs.Answer(MessageAnswer::Yes);
    platform::TFileFaultScope fault({.Step = step});
    EXPECT_TRUE(BackupList("TOVU_DAT01").Delete(kDate));
    return platform::FileStepsCounted();
  };
  // Step 0 makes nothing fail and only counts; real steps are numbered from 1.
  const uint64_t steps = deleteWithFaultAt(0);
  // With no steps counted the loop would not run and the test would pass without checking
  // anything.
  ASSERT_GE(steps, 1u);
  for (uint64_t step = 1; step <= steps; ++step) {
    SCOPED_TRACE(step);
    deleteWithFaultAt(step);
    // Confirms that the fault was really reached, so the intact file below is due to a failed
    // step.
    EXPECT_TRUE(platform::FileFaultHappened());
    EXPECT_EQ(shell.temp.ReadText("inst/sub/TOVU_DAT.BAK"), "backup");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(shell.dialogs.Messages().size(), 1u);  // the question alone
    EXPECT_TRUE(shell.dialogs.ErrorReports().empty());
  }
}

}  // namespace
}  // namespace shell
