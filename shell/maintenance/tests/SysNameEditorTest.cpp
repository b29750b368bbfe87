// Renaming and renumbering a subsystem in an installation the set-up step made: the
// row of TOVU_SysName and the database file in the data folder move together, also
// when the program is killed in between (renumbering or deleting) or the row cannot be
// written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/FileFaultSeam.h"
#include "platform/text/Gbk.h"
#include "platform/tests/ChildProcess.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "shell/databases/Ut_functions.h"
#include "shell/Ut_gvar.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/maintenance/SubsystemList.h"
#include "shell/maintenance/SysNameEditor.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;
using Outcome = SysNameEditor::Outcome;

// Subsystems "B'x" 02 and "C" 03 with their files, "D" 04 whose file is missing, and a
// stray file numbered 06 that no row names.
struct RenameInstallation {
  RenameInstallation() {
    shell.Start();
    EXPECT_TRUE(OpenAccessConnection(gSysConnection, shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
    gSysConnection->Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('B''x', '02', '0', 0)");
    gSysConnection->Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('C', '03', '0', 0)");
    gSysConnection->Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('D', '04', '0', 0)");
    for (const char* number : {"02", "03", "06"}) shell.temp.WriteText(DataFile(number), number);
  }

  static std::string DataFile(const std::string& number) { return "inst/data/TOVU_DAT" + number + ".mdb"; }
  bool HasFile(const std::string& number) { return std::filesystem::exists(shell.temp.Linux(DataFile(number))); }

  // "NAME ANO" of every row, by number.
  std::vector<std::string> Rows() { return testing::SysNameRows(); }

  std::vector<std::string> MessageTexts() {
    return testing::TextsOfMessages(shell.dialogs);
  }

  testing::InstalledShell shell;
};

TEST(SysNameEditing, OkWithTheTypedNameAndNumber) {
  struct Case {
    const char* label;
    const char* name;
    const char* ano;
    std::vector<MessageAnswer> answers;
    Outcome outcome;
    std::vector<const char*> messages;  // UTF-8
    const char* row;                    // the edited row afterwards, "NAME ANO"
    const char* fileNumber;             // the number its file carries afterwards
  };
  const MessageAnswer yes = MessageAnswer::Yes;
  const char* const save = "保存结果?";
  const Case cases[] = {
      {"unchanged", "B'x", "02", {}, Outcome::CloseOk, {}, "B'x 02", "02"},
      {"name only", "B'y", "02", {yes}, Outcome::CloseOk, {save}, "B'y 02", "02"},
      {"new number, one digit", "B'x", "5", {yes}, Outcome::CloseOk, {save}, "B'x 05", "05"},
      {"new number and name", "B'z", "07", {yes}, Outcome::CloseOk, {save}, "B'z 07", "07"},
      {"same number typed short", "B'x", "2", {yes}, Outcome::CloseOk, {save, "同一记录已存在！"}, "B'x 02", "02"},
      {"name cleared", "", "02", {yes}, Outcome::CloseOk, {save, "子系统名称不能为空！"}, "B'x 02", "02"},
      {"name of blanks", "   ", "02", {yes}, Outcome::CloseOk, {save, "子系统名称不能为空！"}, "B'x 02", "02"},
      {"name of blanks, new number", "  ", "5", {yes}, Outcome::CloseOk, {save, "子系统名称不能为空！"}, "B'x 02",
       "02"},
      {"blanks around the name", " B'y ", "02", {yes}, Outcome::CloseOk, {save}, "B'y 02", "02"},
      {"declined: the file moves back", "B'x", "05", {MessageAnswer::No}, Outcome::CloseCancel, {save}, "B'x 02",
       "02"},
      {"name of another row: the post fails, the file moves back", "C", "05", {yes}, Outcome::StayOpen,
       {save, "向数据库中增加一条记录失败!可能是同一记录已存在，或插入的记录为空！"}, "B'x 02", "02"},
      {"a stray file holds the number", "B'x", "06", {}, Outcome::StayOpen, {"修改子系统编号失败！"}, "B'x 02", "02"},
      {"number held by a row with its file", "B'x", "03", {}, Outcome::StayOpen, {"子系统编号重复请重输！"}, "B'x 02",
       "02"},
      {"number held by a row without its file", "B'x", "4", {}, Outcome::StayOpen, {"子系统编号重复请重输！"},
       "B'x 02", "02"},
      {"no number", "B'x", "", {}, Outcome::StayOpen, {"子系统编号重复请重输！"}, "B'x 02", "02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RenameInstallation fixture;  // a fresh installation per case
    for (MessageAnswer answer : c.answers) fixture.shell.dialogs.Answer(answer);
    SysNameEditor editor;
    editor.EditSysName("B'x");
    EXPECT_EQ(editor.Row().NAME, "B'x");
    EXPECT_EQ(editor.Row().ANO, "02");
    EXPECT_EQ(editor.Ok(c.name, c.ano), c.outcome);
    std::vector<std::string> expected;
    for (const char* text : c.messages) expected.push_back(Gbk(text));
    EXPECT_EQ(fixture.MessageTexts(), expected);
    EXPECT_EQ(fixture.shell.dialogs.UnusedAnswers(), 0u);
    const std::vector<std::string> rows = fixture.Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.row), rows.end()) << c.row;
    EXPECT_EQ(rows.size(), 4u);
    for (const char* number : {"02", "05", "07"})
      EXPECT_EQ(fixture.HasFile(number), std::string(number) == c.fileNumber) << number;
    EXPECT_TRUE(fixture.HasFile("03"));
    EXPECT_TRUE(fixture.HasFile("06"));
  }
}

// A program that ends itself when asked `question`, as one killed while the question
// waits; other questions take the scripted answers.
class EndingAtQuestion : public platform::ScriptedDialogService {
 public:
  explicit EndingAtQuestion(std::string question) : question_(std::move(question)) {}
  MessageAnswer MessageBox(const platform::MessageRequest& request) override {
    if (request.text == question_) ::_exit(77);
    return ScriptedDialogService::MessageBox(request);
  }
  using DialogService::MessageBox;

 private:
  std::string question_;
};

// Subsystem "B'x" 02 with its file, in a program logged in as SA, renumbered or deleted
// by a child that is ended before each of its file steps and while its question waits;
// the next connection finds row and file on one number.
class StoppedSubsystemChanges : public ::testing::Test {
 protected:
  StoppedSubsystemChanges() {
    fixture.shell.security->CurrentSubSys = "TOVU_DAT01";
    EXPECT_TRUE(fixture.shell.security->Login("sa", testing::kSaPassword));
  }
  // Row 02 and its file, nothing beside either number's file.
  void Reset() {
    gSecurity->Disconnect();
    for (const char* number : {"02", "05"})
      for (const char* beside : {"", ".old", ".swap"})
        std::filesystem::remove(fixture.shell.temp.Linux(RenameInstallation::DataFile(number) + beside));
    fixture.shell.temp.WriteText(RenameInstallation::DataFile("02"), "data of 02");
    ASSERT_TRUE(gSecurity->Connect());
    gSysConnection->Execute("DELETE FROM TOVU_SysName WHERE NAME = 'B''x'");
    gSysConnection->Execute("INSERT INTO TOVU_SysName (NAME, ANO, SC, USED) VALUES ('B''x', '02', '0', 0)");
  }
  // The numbers of the rows named "B'x" and of the files holding its data; nothing else
  // beside the files.
  std::string RowNumbers() {
    std::string numbers;
    for (const std::string& row : fixture.Rows())
      if (row.starts_with("B'x ")) numbers += row.substr(4);
    return numbers;
  }
  std::string FileNumbers() {
    std::string numbers;
    for (const char* number : {"02", "05"}) {
      const std::string file = RenameInstallation::DataFile(number);
      if (fixture.HasFile(number)) {
        numbers += number;
        EXPECT_EQ(fixture.shell.temp.ReadText(file), "data of 02") << number;
      }
      EXPECT_FALSE(std::filesystem::exists(fixture.shell.temp.Linux(file + ".old"))) << number;
      EXPECT_FALSE(std::filesystem::exists(fixture.shell.temp.Linux(file + ".swap"))) << number;
    }
    return numbers;
  }
  // Runs `work` in a child ended while `question` waits, then before each file step it
  // takes; each time the next connection must leave row and file numbered alike, with
  // the row's numbers one of `settled` (empty: no row).
  void SweepKills(const std::string& question, const std::function<void()>& work,
                  const std::vector<std::string>& settled) {
    Reset();
    uint64_t steps = 0;
    fixture.shell.dialogs.Answer(MessageAnswer::Yes);
    {
      platform::TFileFaultScope count({.Step = 0});
      work();
      steps = platform::FileStepsCounted();
    }
    ASSERT_GE(steps, 1u);
    for (uint64_t n = 0; n <= steps && !HasFatalFailure(); ++n) {
      SCOPED_TRACE(n == 0 ? "ended at the question" : "ended before step " + std::to_string(n) + " of " +
                                                           std::to_string(steps));
      Reset();
      gSecurity->Disconnect();
      platform::ForkedChild child([&](int, int) {
        EndingAtQuestion dialogs(n == 0 ? question : std::string());
        const platform::ScopedDialogService use(dialogs);
        if (!gSecurity->Connect()) ::_exit(1);
        if (n > 0) platform::ArmFileFaults({.Step = n, .Action = platform::TFileFaultAction::EndProcess, .ExitCode = 77});
        dialogs.Answer(MessageAnswer::Yes);
        work();
        ::_exit(0);
      });
      EXPECT_EQ(child.Finish(), 77);
      // The next run of the program.
      ASSERT_TRUE(gSecurity->Connect());
      const std::string rows = RowNumbers();
      EXPECT_NE(std::find(settled.begin(), settled.end(), rows), settled.end()) << rows;
      EXPECT_EQ(FileNumbers(), rows);
    }
  }

  RenameInstallation fixture;
};

TEST_F(StoppedSubsystemChanges, AStoppedRenumberingIsSettledAtTheNextConnection) {
  SweepKills(Gbk("保存结果?"), [] {
    SysNameEditor editor;
    editor.EditSysName("B'x");
    editor.Ok("B'x", "5");
  }, {"02", "05"});
}

TEST_F(StoppedSubsystemChanges, AStoppedDeletionIsSettledAtTheNextConnection) {
  SweepKills(Gbk("删除子系统“B'x” ?"), [] { DeleteSubsystem("B'x", "02"); }, {"02", ""});
}

// Another program writing to the system database refuses the deletion of the row: the
// file, already taken away, comes back.
TEST_F(StoppedSubsystemChanges, ARowThatCannotBeDeletedKeepsItsFile) {
  Reset();
  platform::access::TADOConnection writer;
  ASSERT_TRUE(OpenAccessConnection(&writer, fixture.shell.exeDir + "data\\TOVU_SYS.mdb", "", ""));
  writer.BeginTrans();
  writer.Execute("UPDATE TOVU_SysName SET USED = 1 WHERE ANO = '03'");
  gSysConnection->SetBusyTimeoutMs(0);
  fixture.shell.dialogs.Answer(MessageAnswer::Yes);
  EXPECT_ANY_THROW(DeleteSubsystem("B'x", "02"));
  writer.RollbackTrans();
  EXPECT_EQ(RowNumbers(), "02");
  EXPECT_EQ(FileNumbers(), "02");
}

}  // namespace
}  // namespace shell
