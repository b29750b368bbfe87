// The operation log on the system database the set-up step makes.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/text/Gbk.h"
#include "shell/databases/Ut_functions.h"
#include "shell/security/Ut_log.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::access::TADOQuery;

// Writes operations with WriteLog into a real system database and reads the rows back as joined
// text. The fixture supplies the user, subsystem and machine name that replace placeholder
// arguments. Several tests swap the log table for this older form, thirteen columns without
// Machine_Name, to see when the missing column is added. That check is remembered for the whole
// process, so it is reset before a test begins. The shared gLogQuery must come out of a write
// closed and with its usual statement, whether the write succeeded or failed.
const char* const kOldLogTable =
    "CREATE TABLE TOVU_Log (FAUTONO INT IDENTITY(1,1), FType INTEGER, Login_Name varchar(20), "
    "Operate_Date varchar(20), Operate_Time varchar(20), Operate_module varchar(100), Identity_Value varchar(100), "
    "Operate_DB varchar(50), Operate_Set varchar(50), Operate_Field varchar(50), Value_BeforeOperate TEXT, "
    "Value_AfterOperate TEXT, FMemo TEXT, PRIMARY KEY(FAUTONO))";

class OperationLog : public ::testing::Test {
 protected:
  OperationLog() {
    // Without this, a check made by an earlier test in the same process would still count, and the
    // old table would not get its column.
    ForgetLogColumnCheck();
    shell.Start();
    // An ASSERT cannot be used in a constructor, so a failed open is recorded here and the test
    // goes on.
    EXPECT_TRUE(OpenAccessConnection(gSysConnection, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    shell.security->LoginNameUpper = "SA";
    shell.security->CurrentSubSys = "TOVU_DAT01";
    shell.globalVariant->MachineName = "PC_7";
  }

  // What the maintenance dialogs pass.
  static void LogMaintenance(const std::string& what) {
    // "Now" twice, "DatDB" and "MachineName" are the placeholders for date, time, current
    // subsystem and machine; the spelling must match exactly, including case.
    WriteLog("Now", "Now", what, "", "DatDB", "", "", "", "", "", 0, "MachineName");
  }
  // The rows of TOVU_Log, every column as text, "|" between them.
  std::vector<std::string> Rows() {
    TADOQuery query;
    query.SetConnection(gSysConnection);
    query.SQL().Add("SELECT * FROM TOVU_Log ORDER BY FAUTONO");
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      std::string row;
      // Starts at 1 to leave out FAUTONO, whose number the database assigns. A null is spelled out
      // so that it differs from an empty text.
      for (int i = 1; i < query.FieldCount(); ++i) {
        row += (i > 1 ? "|" : "") + (query.Fields(i)->IsNull() ? std::string("null") : query.Fields(i)->AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }
  // The names come from the opened query's fields, so this works on an empty table too. FAUTONO is
  // counted: 13 columns in the old table, 14 with the machine name.
  std::vector<std::string> Columns() {
    TADOQuery query;
    query.SetConnection(gSysConnection);
    query.SQL().Add("SELECT * FROM TOVU_Log");
    query.Open();
    std::vector<std::string> names;
    for (int i = 0; i < query.FieldCount(); ++i) names.push_back(query.Fields(i)->FieldName());
    return names;
  }
  void ExpectLogQueryLeftForTheModules() {
    EXPECT_FALSE(gLogQuery->Active());
    EXPECT_EQ(gLogQuery->Connection(), gSysConnection);
    // The space before the line end belongs to the statement, and the string list closes its line
    // with CR LF.
    EXPECT_EQ(gLogQuery->SQL().Text(), "Select * From Tovu_Log \r\n");
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& message : shell.dialogs.Messages()) texts.push_back(message.caption + ":" + message.text);
    return texts;
  }

  testing::InstalledShell shell;
};

TEST(OperationLogTexts, DateAndTimeOfThePlaceholders) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {2015, 3, 5, 9, 5, 7, "20150305", "09:05:07"},
      {2026, 12, 31, 23, 59, 59, "20261231", "23:59:59"},
  };
  for (const Case& c : cases) {
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so March 2015 is stored as 115 and 2 and
    // must come back as 201503.
    when.tm_year = c.year - 1900;
    when.tm_mon = c.month - 1;
    when.tm_mday = c.day;
    when.tm_hour = c.hour;
    when.tm_min = c.minute;
    when.tm_sec = c.second;
    EXPECT_EQ(LogDateText(when), c.date);
    EXPECT_EQ(LogTimeText(when), c.time);
  }
}

TEST_F(OperationLog, ThePlaceholdersAreReplacedAndOtherTextsKept) {
  LogMaintenance(Gbk("数据备份"));
  WriteLog("2015-03-05", "9:5", "module", "P001", "TOVU_DAT02", "A01", "A0101", "old", "new", "memo", 7, "PC1");
  // Placeholders in another case are ordinary text and are stored as they stand.
  WriteLog("now", "NOW", "", "", "datdb", "", "", "", "", "", 1, "machinename");
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  // The clock cannot be known in advance, so a pattern checks the shape of date and time. In the
  // table from the set-up step the machine name is third in the row, after type and user; where it
  // is added later it comes last.
  EXPECT_TRUE(std::regex_match(rows[0], std::regex("0\\|SA\\|PC_7\\|20[0-9]{6}\\|[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\|" +
                                                   Gbk("数据备份") + "\\|\\|TOVU_DAT01\\|\\|\\|\\|\\|")))
      << rows[0];
  EXPECT_EQ(rows[1], "7|SA|PC1|2015-03-05|9:5|module|P001|TOVU_DAT02|A01|A0101|old|new|memo");
  EXPECT_EQ(rows[2], "1|SA|machinename|now|NOW|||datdb|||||");
  ExpectLogQueryLeftForTheModules();
  EXPECT_TRUE(shell.dialogs.Questions().empty());
}

TEST_F(OperationLog, AUserWhoIsNotLoggedLeavesNoRowAndNoCheck) {
  gSysConnection->Execute("DROP TABLE TOVU_Log");
  gSysConnection->Execute(kOldLogTable);
  shell.security->LogFlag = false;
  LogMaintenance("backup");
  EXPECT_TRUE(Rows().empty());
  // Still 13 columns: with logging off, the old table is not even examined.
  EXPECT_EQ(Columns().size(), 13u);
  EXPECT_TRUE(shell.dialogs.Questions().empty());
}

TEST_F(OperationLog, AnOldTableGetsTheColumnAtTheFirstLoggedOperation) {
  gSysConnection->Execute("DROP TABLE TOVU_Log");
  gSysConnection->Execute(kOldLogTable);
  gSysConnection->Execute("INSERT INTO TOVU_Log (FType, Login_Name) VALUES (0, 'OLD')");
  LogMaintenance("backup");
  const auto columns = Columns();
  ASSERT_EQ(columns.size(), 14u);
  EXPECT_EQ(columns.back(), "Machine_Name");
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  // The row that existed before the column was added has null in it, while the row just logged
  // carries PC_7.
  EXPECT_TRUE(rows[0].ends_with("|null")) << rows[0];
  EXPECT_TRUE(rows[1].ends_with("|PC_7")) << rows[1];
  // The column takes 50 characters.
  WriteLog("d", "t", "m", "", "", "", "", "", "", "", 0, std::string(50, 'M'));
  EXPECT_TRUE(Rows().back().ends_with("|" + std::string(50, 'M')));
}

TEST_F(OperationLog, ALowerCaseColumnIsRecognisedAndLeftAlone) {
  gSysConnection->Execute("DROP TABLE TOVU_Log");
  std::string table = kOldLogTable;
  // The 10 is the length of "FMemo TEXT", which is replaced by itself plus the lower-case column.
  table.replace(table.find("FMemo TEXT"), 10, "FMemo TEXT, machine_name varchar(20)");
  gSysConnection->Execute(table);
  LogMaintenance("backup");
  const auto columns = Columns();
  ASSERT_EQ(columns.size(), 14u);
  // Column names are compared without regard to case. A second Machine_Name would clash with this
  // one, so the count stays at 14 and the old spelling remains.
  EXPECT_EQ(columns.back(), "machine_name");
  ASSERT_EQ(Rows().size(), 1u);
}

TEST_F(OperationLog, TheColumnIsCheckedOncePerRun) {
  // This write uses up the check while the table still has the column, so the old table swapped in
  // below is not noticed.
  LogMaintenance("first");
  gSysConnection->Execute("DROP TABLE TOVU_Log");
  gSysConnection->Execute(kOldLogTable);
  LogMaintenance("second");  // the row needs the column: it is lost without a word
  EXPECT_EQ(Columns().size(), 13u);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(shell.dialogs.Questions().empty());
  ExpectLogQueryLeftForTheModules();
}

TEST_F(OperationLog, AMissingTableIsReportedOnEachCallAndNothingIsRaised) {
  gSysConnection->Execute("DROP TABLE TOVU_Log");
  EXPECT_NO_THROW(LogMaintenance("backup"));
  EXPECT_NO_THROW(LogMaintenance("backup"));
  const std::string message = Gbk("确认") + ":" + Gbk("打开表错误！");
  // Two calls give two messages: a check that could not open the table does not count as done and
  // is tried again.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{message, message}));
  ExpectLogQueryLeftForTheModules();
}

// A table that was locked while it was checked and is free when the column is added.
class FreedWhileReporting : public platform::ScriptedDialogService {
 public:
  platform::MessageAnswer MessageBox(const platform::MessageRequest& request) override {
    // The message is shown between the failed check and the attempt to add the column, so creating
    // the table here makes it appear exactly in that gap.
    gSysConnection->Execute(kOldLogTable);
    return ScriptedDialogService::MessageBox(request);
  }
  using ScriptedDialogService::MessageBox;
};

TEST_F(OperationLog, TheColumnIsAddedAfterTheCheckFailedToReadTheTable) {
  gSysConnection->Execute("DROP TABLE TOVU_Log");
  FreedWhileReporting dialogs;
  // Messages now go to the local service, not to shell.dialogs. It is declared before this guard
  // and therefore outlives it.
  platform::ScopedDialogService use(dialogs);
  LogMaintenance("backup");
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("打开表错误！"));
  EXPECT_EQ(Columns().back(), "Machine_Name");
  // The operation that met the failed check is logged as well, not just the later ones.
  EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(OperationLog, AFailedWriteIsSwallowed) {
  // Login_Name takes 20 characters.
  shell.security->LoginNameUpper = std::string(30, 'L');
  EXPECT_NO_THROW(LogMaintenance("backup"));
  EXPECT_TRUE(Rows().empty());
  ExpectLogQueryLeftForTheModules();
  // An open query from a module is closed and put back as well.
  gLogQuery->SQL().Clear();
  gLogQuery->SQL().Add("SELECT * FROM TOVU_User");
  gLogQuery->Open();
  shell.security->LoginNameUpper = "SA";
  LogMaintenance("backup");
  // One row, from this write: the earlier one with the 30-character name left nothing behind.
  EXPECT_EQ(Rows().size(), 1u);
  ExpectLogQueryLeftForTheModules();
}

}  // namespace
}  // namespace shell
