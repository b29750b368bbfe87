// Creating subsystems in an installation the set-up step made: subsystem 01 ("子系统01",
// TOVU_DAT01.mdb) exists, its dictionary holds the set A01.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/FileFaultSeam.h"
#include "platform/text/Gbk.h"
#include "platform/access/TADOConnection.h"
#include "platform/tests/ChildProcess.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "shell/databases/Ut_functions.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/SubsystemCreation.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/maintenance/SubsystemFiles.h"
#include "shell/maintenance/SubsystemList.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;

struct RecordedPanel : WaitingPanel {
  void Show(const std::string& text) override { calls.push_back("show " + text); }
  void Hide() override { calls.push_back("hide"); }
  void ShowRows(int64_t copied, int64_t total) override { rows.emplace_back(copied, total); }
  std::vector<std::string> calls;
  std::vector<std::pair<int64_t, int64_t>> rows;
};

struct CreationInstallation {
  CreationInstallation() {
    shell.Start();
    EXPECT_TRUE(OpenAccessConnection(gSysConnection, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    EXPECT_TRUE(OpenAccessConnection(gTemplateConnection, DataFolderFile("TOVU_TEMPLATE"), "", ""));
    platform::access::TADOConnection first;
    EXPECT_TRUE(OpenAccessConnection(&first, DataFolderFile("TOVU_DAT01"), "", ""));
    first.Execute("INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('A01', '2', 'S', 0, 's')");
  }

  std::string File(const std::string& number) { return shell.temp.Linux("inst/data/TOVU_DAT" + number + ".mdb"); }
  bool HasFile(const std::string& number) { return std::filesystem::exists(File(number)); }
  std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Whether the subsystem's database holds the set table A01 copied from subsystem 01.
  bool CopiedFromFirst(const std::string& number) {
    platform::access::TADOConnection made;
    return OpenAccessConnection(&made, DataFolderFile(SubsystemDatabaseName(number)), "", "") &&
           TableExists("A01", &made);
  }
  std::vector<std::string> Rows() {
    platform::access::TADOQuery query;
    query.SetConnection(gSysConnection);
    query.SQL().Add("select NAME, ANO, SC, USED from TOVU_SysName order by ANO");
    query.Open();
    std::vector<std::string> rows;
    for (query.First(); !query.Eof(); query.Next())
      rows.push_back(query.FieldByName("NAME")->AsString() + " " + query.FieldByName("ANO")->AsString() + " " +
                     query.FieldByName("SC")->AsString() + " " + query.FieldByName("USED")->Text());
    return rows;
  }
  std::vector<std::string> MessageTexts() {
    return testing::TextsOfMessages(shell.dialogs);
  }

  testing::InstalledShell shell;
};

TEST(NewSubsystemDialog, ProposedNumberAndChecks) {
  CreationInstallation db;
  EXPECT_EQ(ProposedSubsystemNumber(), "2");
  gSysConnection->Execute("DELETE FROM TOVU_SysName");
  EXPECT_EQ(ProposedSubsystemNumber(), "1");
  gSysConnection->Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('A''b', '03', '0', 0)");

  struct Case {
    NewSubsystemInput input;
    NewSubsystemCheck check;
    const char* message;  // UTF-8, "" for none
  };
  const Case cases[] = {
      {{"New", "4"}, NewSubsystemCheck::Accepted, ""},
      {{"", "4"}, NewSubsystemCheck::FocusName, "子系统名称不能为空！"},
      {{"   ", "4"}, NewSubsystemCheck::FocusName, "子系统名称不能为空！"},
      {{" A'b ", "4"}, NewSubsystemCheck::FocusName, "子系统名重复,请重新输入！"},
      {{"New", " 3 "}, NewSubsystemCheck::FocusNumber, "子系统编号重复请重输！"},
      {{"A'b", "4"}, NewSubsystemCheck::FocusName, "子系统名重复,请重新输入！"},
      {{"New", "3"}, NewSubsystemCheck::FocusNumber, "子系统编号重复请重输！"},
      {{"New", ""}, NewSubsystemCheck::FocusNumber, "子系统编号重复请重输！"},
      {{"New", "4", false, true, ""}, NewSubsystemCheck::StayOpen, "请选择子系统模板！"},
      {{"New", "4", false, true, "A'b"}, NewSubsystemCheck::Accepted, ""},
      {{"New", "4", false, false, ""}, NewSubsystemCheck::Accepted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.name + "/" + c.input.number);
    db.shell.dialogs.Clear();
    EXPECT_EQ(CheckNewSubsystem(c.input), c.check);
    const std::vector<std::string> expected =
        std::string(c.message).empty() ? std::vector<std::string>{} : std::vector<std::string>{Gbk(c.message)};
    EXPECT_EQ(db.MessageTexts(), expected);
  }
}

TEST(NewSubsystemCreation, TemplatesAndFailures) {
  enum class Contents { None, CopiedFromFirst, EmptyTemplate };
  struct Case {
    const char* label;
    NewSubsystemInput input;
    std::function<void(CreationInstallation&)> prepare;
    bool complete;
    bool raises;
    const char* message;  // UTF-8, "" for none
    bool rowAdded;
    Contents contents;
  };
  const std::string first = Gbk("子系统01");
  auto nothing = [](CreationInstallation&) {};
  const Case cases[] = {
      {"default template", {"N'1", "5"}, nothing, true, false, "", true, Contents::CopiedFromFirst},
      {"blanks around the name and number", {" N'1  ", " 5 "}, nothing, true, false, "", true,
       Contents::CopiedFromFirst},
      {"default template of a new lowest number", {"N'1", "00"}, nothing, true, false, "", true,
       Contents::CopiedFromFirst},
      {"default template without another subsystem", {"N'1", "5"},
       [](CreationInstallation&) { gSysConnection->Execute("DELETE FROM TOVU_SysName"); }, true, false, "", true,
       Contents::EmptyTemplate},
      {"picked subsystem", {"N'1", "5", false, true, first}, nothing, true, false, "", true, Contents::CopiedFromFirst},
      {"empty template", {"N'1", "5", false, false, ""}, nothing, true, false, "", true, Contents::EmptyTemplate},
      {"the row cannot be added", {first, "5"}, nothing, false, false, "向数据库中增加一条记录失败！", false,
       Contents::None},
      {"no Template.mdb", {"N'1", "5"},
       [](CreationInstallation& db) { std::filesystem::remove(db.shell.temp.Linux("inst/data/Template.mdb")); }, false, false,
       "创建子系统失败！", true, Contents::None},
      {"the template subsystem's file is missing", {"N'1", "5", false, true, "T"},
       [](CreationInstallation&) {
         gSysConnection->Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('T', '07', '0', 0)");
       },
       false, false, "创建子系统失败！", true, Contents::None},
      {"the picked subsystem is gone", {"N'1", "5", false, true, "gone"}, nothing, false, false, "创建子系统失败！",
       true, Contents::None},
      {"the template copy fails", {"N'1", "5"},
       [](CreationInstallation&) {
         platform::access::TADOConnection source;
         OpenAccessConnection(&source, DataFolderFile("TOVU_DAT01"), "", "");
         source.Execute("DROP TABLE TJLIST");
       },
       false, true, "", true, Contents::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CreationInstallation db;
    c.prepare(db);
    const size_t rowsBefore = db.Rows().size();
    RecordedPanel panel;
    bool complete = false;
    if (c.raises) {
      EXPECT_ANY_THROW(CreateSubsystem(c.input, panel));
    } else {
      complete = CreateSubsystem(c.input, panel);
    }
    EXPECT_EQ(complete, c.complete);
    const std::vector<std::string> expected =
        std::string(c.message).empty() ? std::vector<std::string>{} : std::vector<std::string>{Gbk(c.message)};
    EXPECT_EQ(db.MessageTexts(), expected);
    const std::string number = SubsystemNumber(std::string(platform::TrimText(c.input.number)));
    const std::vector<std::string> rows = db.Rows();
    EXPECT_EQ(rows.size(), rowsBefore + (c.rowAdded ? 1 : 0));
    if (c.rowAdded) {
      EXPECT_NE(std::find(rows.begin(), rows.end(), "N'1 " + number + " 0 0"), rows.end());
    }
    EXPECT_EQ(db.HasFile(number), c.contents != Contents::None);
    if (c.contents == Contents::CopiedFromFirst) {
      EXPECT_TRUE(db.CopiedFromFirst(number));
    }
    if (c.contents == Contents::EmptyTemplate) {
      EXPECT_EQ(db.Bytes(db.File(number)), db.Bytes(db.shell.temp.Linux("inst/data/TOVU_TEMPLATE.mdb")));
    }
    // The panel hides whenever it was shown; the template connection is back.
    if (!panel.calls.empty()) {
      EXPECT_EQ(panel.calls.back(), "hide");
    }
    EXPECT_EQ(panel.calls.empty(), !c.rowAdded);
    EXPECT_TRUE(gTemplateConnection->Connected());
    EXPECT_EQ(gTemplateConnection->FileName(), DataFolderFile("TOVU_TEMPLATE"));
  }
}

// A program stopped once it has begun to fill the new subsystem's database, copied
// from subsystem 01: the subsystem's row is there, and under its name either no
// database or a whole one, never one that opens with part of its tables.
TEST(NewSubsystemCreation, AProgramStoppedWhileItFillsLeavesNoHalfFilledDatabase) {
  struct EndingPanel : WaitingPanel {
    void Show(const std::string& text) override {
      if (text == Gbk("正在初始化新建子系统，请稍候...")) ::_exit(77);
    }
    void Hide() override {}
  };
  CreationInstallation db;
  gSysConnection->SetConnected(false);
  gTemplateConnection->SetConnected(false);
  {
    platform::ForkedChild child([&](int, int) {
      if (!OpenAccessConnection(gSysConnection, db.shell.exeDir + "data\\TOVU_SYS.mdb", "", "")) ::_exit(1);
      if (!OpenAccessConnection(gTemplateConnection, DataFolderFile("TOVU_TEMPLATE"), "", "")) ::_exit(1);
      EndingPanel panel;
      CreateSubsystem({"N'1", "5"}, panel);
      ::_exit(0);
    });
    ASSERT_EQ(child.Finish(), 77);
  }
  ASSERT_TRUE(OpenAccessConnection(gSysConnection, db.shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
  ASSERT_TRUE(OpenAccessConnection(gTemplateConnection, DataFolderFile("TOVU_TEMPLATE"), "", ""));
  const std::vector<std::string> rows = db.Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "N'1 05 0 0"), rows.end());
  EXPECT_FALSE(db.HasFile("05") && !db.CopiedFromFirst("05"));

  // Made again after the row was deleted, the subsystem gets its whole database.
  gSysConnection->Execute("DELETE FROM TOVU_SysName WHERE ANO = '05'");
  RecordedPanel panel;
  EXPECT_TRUE(CreateSubsystem({"N'1", "5"}, panel));
  EXPECT_TRUE(db.CopiedFromFirst("05"));
}


// Subsystem 05 made from subsystem 01 by a child that is stopped in the middle: before
// each file step of the creation, and killed while it writes into the database it
// fills (its rollback journal then lies beside that file). The next start leaves
// nothing of it in the data folder but whole files, 删除 removes its row, and the next
// creation of 05 makes a database that opens with 01's tables.
class StoppedSubsystemCreation : public ::testing::Test {
 protected:
  StoppedSubsystemCreation() {
    db.shell.security->CurrentSubSys = "TOVU_DAT01";
    EXPECT_TRUE(db.shell.security->Login("sa", testing::kSaPassword));
  }
  std::string DataFolder() { return db.shell.temp.Linux("inst/data"); }

  // Every file of the data folder is whole: none is empty, none was left beside a
  // file by a copy or a fill, and no journal stands beside a name.
  void ExpectOnlyWholeFiles(const char* when) {
    SCOPED_TRACE(when);
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder())) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file()) continue;
      EXPECT_NE(entry.file_size(), 0u) << name;
      for (const char* leftover : {".filling", ".copying", ".replaced", "-journal"})
        EXPECT_EQ(name.find(leftover), std::string::npos) << name;
    }
  }

  // The child connects, runs `stop` (which arms its end) and creates 05.
  // A child connects and creates 05, ended before its n-th file step.
  void CreateInStoppedChild(uint64_t n) {
    gSecurity->Disconnect();
    {
      platform::ForkedChild child([&](int, int) {
        if (!gSecurity->Connect()) ::_exit(1);
        platform::ArmFileFaults({.Step = n, .Action = platform::TFileFaultAction::EndProcess, .ExitCode = 77});
        RecordedPanel panel;
        CreateSubsystem({"N'1", "5"}, panel);
        ::_exit(0);
      });
      EXPECT_EQ(child.Finish(), 77);
    }
    // The next start of the program.
    ASSERT_TRUE(gSecurity->Connect());
  }

  void ExpectSettledAndMadeAgain() {
    ExpectOnlyWholeFiles("after the next start");
    EXPECT_FALSE(db.HasFile("05") && !db.CopiedFromFirst("05"));
    db.shell.dialogs.Answer(MessageAnswer::Yes);
    EXPECT_TRUE(DeleteSubsystem("N'1", "05"));
    EXPECT_FALSE(db.HasFile("05"));
    ExpectOnlyWholeFiles("after the deletion");
    RecordedPanel panel;
    EXPECT_TRUE(CreateSubsystem({"N'1", "5"}, panel));
    EXPECT_TRUE(db.CopiedFromFirst("05"));
    ExpectOnlyWholeFiles("after the next creation");
    // The new subsystem opens as the current one.
    gSecurity->CurrentSubSys = "TOVU_DAT05";
    EXPECT_TRUE(gSecurity->Connect());
    gSecurity->CurrentSubSys = "TOVU_DAT01";
    EXPECT_TRUE(gSecurity->Connect());
    db.shell.dialogs.Answer(MessageAnswer::Yes);
    EXPECT_TRUE(DeleteSubsystem("N'1", "05"));
    db.shell.dialogs.Clear();
  }

  CreationInstallation db;
};

TEST_F(StoppedSubsystemCreation, StoppedBeforeEachFileStep) {
  uint64_t steps = 0;
  {
    RecordedPanel panel;
    platform::TFileFaultScope count({.Step = 0});
    ASSERT_TRUE(CreateSubsystem({"N'1", "5"}, panel));
    steps = platform::FileStepsCounted();
  }
  db.shell.dialogs.Answer(MessageAnswer::Yes);
  ASSERT_TRUE(DeleteSubsystem("N'1", "05"));
  ASSERT_GE(steps, 3u);
  for (uint64_t n = 1; n <= steps && !HasFatalFailure(); ++n) {
    SCOPED_TRACE("ended before step " + std::to_string(n) + " of " + std::to_string(steps));
    CreateInStoppedChild(n);
    ExpectSettledAndMadeAgain();
  }
}

// The writer's transaction has spilled into the file, so its journal is hot: played
// into a fresh copy under the same name it would damage that copy.
TEST_F(StoppedSubsystemCreation, KilledWhileItFillsTheDatabase) {
  struct WritingPanel : RecordedPanel {
    std::string filling;
    void Show(const std::string& text) override {
      if (text != Gbk("正在初始化新建子系统，请稍候...")) return;
      sqlite3* writer = nullptr;
      if (sqlite3_open_v2(filling.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) ::_exit(2);
      // What it wrote before is committed; what it writes now is in its journal.
      const char* sql =
          "PRAGMA cache_size=2; CREATE TABLE filled (x); "
          "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 400) "
          "INSERT INTO filled SELECT randomblob(2000) FROM c; "
          "BEGIN; UPDATE filled SET x = randomblob(1500); DROP TABLE filled;";
      if (sqlite3_exec(writer, sql, nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(3);
      const char killMe = 'k';
      if (::write(toParent, &killMe, 1) != 1) ::_exit(4);
      ::pause();
    }
    int toParent = -1;
  };
  const std::string filling = DataFolder() + "/TOVU_DAT05.filling.mdb";
  gSecurity->Disconnect();
  {
    platform::ForkedChild child([&](int, int toParent) {
      if (!gSecurity->Connect()) ::_exit(1);
      WritingPanel panel;
      panel.filling = filling;
      panel.toParent = toParent;
      CreateSubsystem({"N'1", "5"}, panel);
      ::_exit(0);
    });
    ASSERT_EQ(child.Read(), 'k');
    ASSERT_TRUE(std::filesystem::exists(filling + "-journal"));
    child.Kill();
  }
  // Made again at once, with no start or deletion in between that would clear the way.
  ASSERT_TRUE(OpenAccessConnection(gSysConnection, db.shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
  ASSERT_TRUE(OpenAccessConnection(gTemplateConnection, DataFolderFile("TOVU_TEMPLATE"), "", ""));
  gSysConnection->Execute("DELETE FROM TOVU_SysName WHERE ANO = '05'");
  RecordedPanel panel;
  EXPECT_TRUE(CreateSubsystem({"N'1", "5"}, panel));
  EXPECT_TRUE(db.CopiedFromFirst("05"));
  // Nothing of the killed fill came back into the new database.
  platform::access::TADOConnection made;
  ASSERT_TRUE(OpenAccessConnection(&made, DataFolderFile("TOVU_DAT05"), "", ""));
  EXPECT_FALSE(TableExists("filled", &made));
  ExpectOnlyWholeFiles("after the next creation");
}

// The journal of a killed fill found at the next start, with no deletion in between.
TEST_F(StoppedSubsystemCreation, TheNextStartRemovesAKilledFillsFiles) {
  const std::string filling = DataFolder() + "/TOVU_DAT05.filling.mdb";
  gSecurity->Disconnect();
  for (const char* name : {"", "-journal", ".copying"}) {
    std::ofstream out(filling + name, std::ios::binary);
    out << "what a killed creation left";
  }
  { std::ofstream empty(DataFolder() + "/TOVU_DAT05.mdb-journal", std::ios::binary); }
  ASSERT_TRUE(gSecurity->Connect());
  ExpectOnlyWholeFiles("after the next start");
  EXPECT_TRUE(std::filesystem::exists(DataFolder() + "/TOVU_DAT01.mdb"));
}

// The template copy counts its rows on the panel while the notice of the copy shows:
// none copied first, then one more after each row, up to all the template rows of the
// subsystem copied.
TEST(NewSubsystemCreation, TheCopyCountsItsRowsOnThePanel) {
  CreationInstallation db;
  platform::access::TADOConnection first;
  ASSERT_TRUE(OpenAccessConnection(&first, DataFolderFile("TOVU_DAT01"), "", ""));
  first.Execute("INSERT INTO STANV (FDBF, FCODE, FNAME) VALUES ('A01', 'A01A', 'v')");
  first.Execute("INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP, FLEN) VALUES ('q', 'A01A', 1, 2)");
  int64_t templateRows = 0;
  for (const char* table : {"STAN", "STANV", "CXTJ", "CXTJ_MASTER", "CXJG", "CXJG_MASTER", "TBLIST", "ZHGS",
                            "ZHGS_MASTER", "XHK", "SBGS", "SBGS_MASTER", "TJLIST"}) {
    platform::access::TADOQuery count;
    count.SetConnection(&first);
    count.SQL().Add(std::string("Select Count(*) From ") + table);
    count.Open();
    templateRows += count.Fields(0)->AsLargeInt();
  }
  first.Close();
  ASSERT_GE(templateRows, 3);
  RecordedPanel panel;
  NewSubsystemInput input;
  input.name = "n";
  input.number = "9";
  ASSERT_TRUE(CreateSubsystem(input, panel));
  ASSERT_EQ(panel.rows.size(), static_cast<size_t>(templateRows) + 1);
  for (size_t i = 0; i < panel.rows.size(); ++i)
    EXPECT_EQ(panel.rows[i], std::make_pair(static_cast<int64_t>(i), templateRows));
  EXPECT_EQ(panel.calls, (std::vector<std::string>{"show " + Gbk("正在新建子系统，请稍候..."),
                                                   "show " + Gbk("正在初始化新建子系统，请稍候..."), "hide"}));
}

}  // namespace
}  // namespace shell
