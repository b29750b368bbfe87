// Creating subsystems in an installation the set-up step made: subsystem 01 ("子系统01",
// TOVU_DAT01.mdb) exists, its dictionary holds the set A01.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/Gbk.h"
#include "platform/access/TADOConnection.h"
#include "platform/tests/ChildProcess.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "shell/Ut_functions.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/SubsystemCreation.h"
#include "shell/maintenance/SubsystemFiles.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;

struct RecordedPanel : WaitingPanel {
  void Show(const std::string& text) override { calls.push_back("show " + text); }
  void Hide() override { calls.push_back("hide"); }
  std::vector<std::string> calls;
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
    const std::string number = SubsystemNumber(c.input.number);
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

}  // namespace
}  // namespace shell
