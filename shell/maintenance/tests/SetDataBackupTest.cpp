// The backup of the information sets' data and its restore, over a subsystem with a
// basic set A01, a set A02 of several records per person and a virtual set AV1: the
// Paradox column of each kind of field, the rows coming back with names of 40 Chinese
// characters whole, the progress, a folder without the basic set's table, and a
// damaged set table that leaves every set as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/InfoBackup.h"
#include "shell/maintenance/InfoRestore.h"
#include "shell/maintenance/SetDataBackup.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;
using platform::access::QuoteText;

// Needs no installation: the column text comes from a bare field definition. Each expected string
// keeps its trailing comma.
TEST(ParadoxColumnDef, EachFieldKind) {
  // The name is the same throughout, so the expected strings differ in the column type alone.
  const auto def = [](platform::TFieldType type, int size, int precision = 0) {
    platform::TFieldDef field;
    field.Name = "A5101";
    field.DataType = type;
    field.Size = size;
    field.Precision = precision;
    return ParadoxColumnDef(field);
  };
  EXPECT_EQ(def(platform::ftString, 20), "A5101 VARCHAR (40),");
  // The width is twice the field's size: 20 gives 40 and 127 gives 254. A size of 128 would give
  // 256, and the column turns into the BLOB that a memo gets.
  EXPECT_EQ(def(platform::ftWideString, 127), "A5101 VARCHAR (254),");
  EXPECT_EQ(def(platform::ftWideString, 128), "A5101 BLOB(0,1),");
  EXPECT_EQ(def(platform::ftSmallint, 0), "A5101 Integer,");
  EXPECT_EQ(def(platform::ftInteger, 0), "A5101 Integer,");
  EXPECT_EQ(def(platform::ftFloat, 0), "A5101 Float,");
  // Precision comes first and Size is the scale: precision 5 with size 1 gives (5,1).
  EXPECT_EQ(def(platform::ftBCD, 1, 5), "A5101 DECIMAL (5,1),");
  EXPECT_EQ(def(platform::ftBlob, 0), "A5101 BLOB(1,2),");
  EXPECT_EQ(def(platform::ftMemo, 0), "A5101 BLOB(0,1),");
  // A date-time gets the column of a memo, not one of a date type.
  EXPECT_EQ(def(platform::ftDateTime, 0), "A5101 BLOB(0,1),");
}

// Builds the subsystem's data afresh for each test: dictionary rows first, then the tables and
// their records. BackUp writes into the folder that Folder() names, Restore picks a folder without
// a dialog, and SetRows turns a table into strings that can be compared before and after.
class SetData : public ::testing::Test {
 protected:
  SetData() {
    shell.Start();
    EXPECT_TRUE(shell.security->Login("sa", testing::kSaPassword));
    // The tests count log rows: 1 after a backup, 2 after the restore that follows it.
    shell.security->LogFlag = true;
    // Leaves the three sets below as the whole dictionary.
    gDatConnection->Execute("DELETE FROM stan");
    // The values stand in the order fcode, fmode, ftype, fpict. A02 alone has ftype M, and A01
    // alone has an fpict.
    const char* const sets[][4] = {{"A01", "2", "S", "1"}, {"A02", "2", "M", ""}, {"AV1", "2", "S", ""}};
    for (const auto& set : sets)
      gDatConnection->Execute(std::string("INSERT INTO stan (fcode, fmode, ftype, fpict) VALUES ('") + set[0] + "', '" +
                              set[1] + "', '" + set[2] + "', '" + set[3] + "')");
    // Text, decimal, integer and memo columns, so that the round trip covers several kinds of
    // field with real rows.
    gDatConnection->Execute("CREATE TABLE A01 (A0000 varchar(10), A0101 varchar(40), A0102 decimal(5,1), "
                            "A0103 INTEGER, A0104 TEXT)");
    // FAUTONO is numbered by the database, so the INSERTs below name their columns and leave it
    // out.
    gDatConnection->Execute("CREATE TABLE A02 (A0000 varchar(10), XH INTEGER, FAUTONO INT IDENTITY(1,1), "
                            "A0201 varchar(40))");
    gDatConnection->Execute("CREATE TABLE AV1 (A0000 varchar(10))");
    // p1 fills every column; p2 below has only its key, so its four nulls must come back as nulls.
    gDatConnection->Execute("INSERT INTO A01 VALUES ('p1', " + QuoteText(kLongName) + ", 12.5, 3, 'memo')");
    gDatConnection->Execute("INSERT INTO A01 (A0000) VALUES ('p2')");
    // Two records of the same person, told apart by XH.
    gDatConnection->Execute("INSERT INTO A02 (A0000, XH, A0201) VALUES ('p1', 1, " + QuoteText(kLongName) + ")");
    gDatConnection->Execute("INSERT INTO A02 (A0000, XH, A0201) VALUES ('p1', 2, 'b')");
    // Comes last, when the dictionary and the set tables it may look at are in place.
    gGlobalVariant->ReadSpecialFields(gDatConnection);
  }

  void BackUp() {
    // The choice of folder is fixed to d1 under the given base, which is where Folder() looks.
    InfoBackup backup(
        [](const std::string&, const std::string& base) -> std::optional<DateFolderChoice> {
          return DateFolderChoice("d1", base);
        },
        {}, 2026, 12, 15);
    // The total goes into the same list as the positions, negated to tell it apart: a total of 4
    // is kept as -4.
    backup.StartProgress = [this](int total) { progress.push_back(-total); };
    backup.Progress = [this](int position) { progress.push_back(position); };
    backup.BackupSubSysData(InfoBackup::BaseFolder(InfoBackup::Kind::SubSysData));
  }
  InfoRestore Restore(const std::string& folder) {
    InfoRestore::Hooks hooks;
    // The folder is captured by value because the hook runs after this function has returned.
    hooks.backupList = [folder](const std::string&) { return std::optional<std::string>(folder); };
    return InfoRestore(hooks);
  }
  // Every row of a set in A0000, XH order, columns joined by "|" ("-" for a null).
  static std::vector<std::string> SetRows(const std::string& code) {
    platform::access::TADOQuery query;
    query.SetConnection(gDatConnection);
    // XH is added for A02 alone; the other tables have no such column and the query would fail on
    // it.
    query.SQL().Add("Select * From " + code + " Order By A0000" + (code == "A02" ? ", XH" : ""));
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      for (int i = 0; i < query.FieldCount(); ++i) {
        // Rows inserted again may get other identity numbers, which would make equal data look
        // different.
        if (query.Fields(i)->FieldName() == "FAUTONO") continue;
        // The second record of A02 reads "p1|2|b|", and p2 in A01 reads "p2|-|-|-|-|".
        row += (query.Fields(i)->IsNull() ? std::string("-") : query.Fields(i)->AsString()) + "|";
      }
      rows.push_back(row);
    }
    return rows;
  }
  int LogRows() { return testing::LogRowCount(); }
  std::string LastText() { return testing::LastMessageText(shell.dialogs); }
  // Must agree with the folder name d1 that BackUp chooses.
  std::string Folder() { return shell.exeDir + "Backup\\TOVU_DAT01" + Gbk("数据") + "\\d1"; }

  testing::InstalledShell shell;
  std::vector<int> progress;
  // Fills a varchar(40) to its end: 12 characters three times and 4 more make 40, which take 80
  // bytes in GBK.
  const std::string kLongName = Gbk("离退休干部基本情况信息集离退休干部基本情况信息集离退休干部基本情况信息集离退休干");
};

TEST_F(SetData, BackUpChangeRestoreGivesTheRowsBack) {
  const std::vector<std::string> a01 = SetRows("A01"), a02 = SetRows("A02");
  // The backup's folder exists beforehand and holds a table of no set in the dictionary; the
  // backup has to remove it.
  std::filesystem::create_directories(platform::WinPathToLinux(Folder()));
  platform::ReplaceWholeFile(Folder() + "\\OLD.DB", "a set that is gone");
  BackUp();
  EXPECT_EQ(LastText(), Gbk("TOVU_DAT01子系统备份成功！备份文件存放路径为") + platform::ShownPath(Folder()));
  // The total of 4 first, then the positions 1 to 4, with the last one reported twice.
  EXPECT_EQ(progress, (std::vector<int>{-4, 1, 2, 3, 4, 4}));
  EXPECT_TRUE(std::filesystem::exists(platform::WinPathToLinux(Folder() + "\\A02.DB")));
  EXPECT_FALSE(std::filesystem::exists(platform::WinPathToLinux(Folder() + "\\OLD.DB")));
  EXPECT_EQ(LogRows(), 1);

  // Each set is changed in another way: A01 loses a row, A02 has its values overwritten, and AV1
  // gains a row that the restore must leave alone.
  gDatConnection->Execute("DELETE FROM A01 WHERE A0000 = 'p1'");
  gDatConnection->Execute("UPDATE A02 SET A0201 = 'changed'");
  gDatConnection->Execute("INSERT INTO AV1 VALUES ('v')");
  // Drops the backup's message, so that the text read below comes from the restore. The Yes is for
  // the question the restore asks.
  shell.dialogs.Clear();
  shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_EQ(Restore(Folder()).RestoreFromList(InfoRestore::Kind::SubSysData, "x"), InfoRestore::Outcome::Close);
  EXPECT_EQ(LastText(), Gbk("当前子系统数据恢复成功！"));
  EXPECT_EQ(SetRows("A01"), a01);
  EXPECT_EQ(SetRows("A02"), a02);
  EXPECT_EQ(SetRows("AV1").size(), 1u);  // a virtual set is not backed up
  EXPECT_EQ(LogRows(), 2);
}

TEST_F(SetData, AFolderWithoutTheBasicSetOrWithADamagedTableChangesNothing) {
  // This good backup serves the second half of the test, where one of its tables is spoiled.
  BackUp();
  std::filesystem::create_directories(shell.temp.Linux("empty"));
  shell.dialogs.Clear();
  shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_EQ(Restore(shell.temp.Win("empty")).RestoreFromList(InfoRestore::Kind::SubSysData, "x"),
            InfoRestore::Outcome::StayOpen);
  EXPECT_EQ(LastText(), Gbk("您选择的备份路径中备份数据不全,不能执行数据恢复操作！"));

  // Only A02 is spoiled; the table of A01 stays good, so the restore gets some way before it
  // fails.
  platform::ReplaceWholeFile(Folder() + "\\A02.DB", "not a table");
  // With both tables emptied, a row that a failed restore left behind would show.
  gDatConnection->Execute("DELETE FROM A01");
  gDatConnection->Execute("DELETE FROM A02");
  // Taken after the backup has logged its own row; the failed restore must add none.
  const int logRows = LogRows();
  shell.dialogs.Clear();
  shell.dialogs.Answer(MessageAnswer::Yes);
  Restore(Folder()).RestoreFromList(InfoRestore::Kind::SubSysData, "x");
  EXPECT_EQ(LastText(), Gbk("恢复失败！"));
  EXPECT_TRUE(SetRows("A01").empty());  // restored first, then rolled back with the rest
  EXPECT_TRUE(SetRows("A02").empty());
  EXPECT_EQ(LogRows(), logRows);
}

}  // namespace
}  // namespace shell
