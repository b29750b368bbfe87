// Renaming and renumbering a subsystem in an installation the set-up step made: the
// row of TOVU_SysName and the database file in the data folder move together.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Gbk.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "shell/Ut_functions.h"
#include "shell/Ut_gvar.h"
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

}  // namespace
}  // namespace shell
