// A 2014 installation from Windows whose data folder holds Jet databases, updated by
// the update program's procedure with the files it carries, then completed by the
// set-up step as scripts/start-program does, and its programs started on it.
//
// The Jet files are public sample databases placed under the names the installation's
// databases have: they hold none of the tables the programs read, and no tool writes a
// Jet file that does. So the test shows that the update leaves them untouched; that
// the set-up step converts each once, keeping the original as <name>.jet, into a file
// holding the same tables and rows (row for row against mdb-export of the original,
// and each table read through the Access layer the programs read with); that before
// the set-up step the information-management program cannot open its system database
// at all (every login fails), and after it opens it as a database of this suite and
// names the table it lacks; that the register tool reads the converted working file
// and names the table it lacks, then ends; and that the comparison tool starts on the
// folder and ends when asked. The information-management program and the register
// tool run as their process tests run them (the real program with a dialog service
// that writes its messages out): the installed ones would show their messages in
// boxes nobody can answer offscreen.

#include <signal.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/settings/WinRegistry.h"
#include "platform/access/ConnectionString.h"
#include "platform/access/JetConversion.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/jet/tests/JetReadBack.h"
#include "platform/tests/ProgramRun.h"
#include "platform/tests/ProgramWords.h"
#include "platform/tests/RuntimeFolderFixture.h"
#include "platform/tests/StartedProgram.h"
#include "platform/tests/TermHeldBack.h"
#include "platform/tests/TempTestFolder.h"
#include "updater/UpdateProcedure.h"
#include "updater/embedded/EmbeddedCarriedFiles.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
namespace jet = platform::jet::tests;
using platform::tests::StartedProgram;

struct Placed {
  const char* fixture;
  const char* name;  // in the data folder
};

const Placed kJetDatabases[] = {
    {"testV1997.mdb", "TOVU_SYS.mdb"},          {"test2V2003.mdb", "TOVU_DZ.mdb"},
    {"overflowTestV2003.mdb", "TOVU_DAT01.mdb"}, {"testUnicodeCompV2003.mdb", "Template.mdb"},
    {"fixedNumericTestV2003.mdb", "TOVU_TEMPLATE.mdb"}, {"delTestV2003.mdb", "vkq.dat"}};

// The rows of each table of an Access file, read as the programs read them; "" when
// every table of the Jet original has as many rows as mdb-export gives, else the first
// table that differs.
std::string LayerRowCountDifference(const std::string& jetPath, const std::string& accessPath) {
  platform::access::TADOConnection connection;
  connection.SetConnectionString("Data Source=" +
                                 platform::access::QuotedConnectionStringValue(platform::LinuxPathToWin(accessPath)) + ";");
  connection.Open();
  for (const std::string& table : jet::ExportTables(jetPath)) {
    platform::access::TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add("Select * From [" + platform::Utf8ToGbk(table) + "]");
    query.Open();
    const size_t exported = jet::ExportRows(jetPath, table).size();
    if (static_cast<size_t>(query.RecordCount()) != exported)
      return table + ": " + std::to_string(query.RecordCount()) + " rows for " + std::to_string(exported);
  }
  return "";
}

class JetInstallationUpdateTest : public platform::RuntimeFolderFixture {
 protected:
  void SetUp() override {
    RuntimeFolderFixture::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  std::string Data(const std::string& name) const { return folder.Linux("Tovu2014/data/" + name); }

  // The 2014 installation from Windows: its folders and log, the Jet databases, and
  // the desktop and menu folders in its key store pointing into the test's folder.
  void MakeWindowsInstallation() {
    fs::create_directories(folder.Linux("Tovu2014/public"));
    fs::create_directories(folder.Linux("Tovu2014/data"));
    fs::create_directories(folder.Linux("start/程序"));
    folder.WriteText("Tovu2014/INSTALL.LOG", "Title: Tovusys2014\r\n");
    for (const Placed& placed : kJetDatabases) fs::copy_file(jet::Fixture(placed.fixture), Data(placed.name));
    platform::WinRegistry registry(platform::WinRegistry::StorePath(folder.Win("Tovu2014")));
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    registry.WriteString(platform::RegistryRoot::CurrentUser, key, "DeskTop", folder.Win(""));
    registry.WriteString(platform::RegistryRoot::CurrentUser, key, "Start Menu", folder.Win("start"));
    ASSERT_TRUE(registry.Save());
  }

  // The program built at `built` in the installation folder as `name`.
  void Install(const char* built, const std::string& name) const {
    fs::copy_file(built, folder.Linux("Tovu2014/" + name), fs::copy_options::overwrite_existing);
  }

  platform::TempTestFolder folder;
};

// What the program wrote to standard error, once a text holding `part` came or the
// program ended.
std::string MessagesUntil(StartedProgram& program, const std::string& part) {
  for (int look = 0; look < 3000 && program.Errors().find(part) == std::string::npos && program.Running(); ++look)
    ::usleep(10000);
  return program.Errors();
}

// The error report the headless dialog service wrote as "[caption] text", with its
// detail line when it has one; "" when there is none.
std::string ErrorReport(const std::string& errors, const std::string& caption) {
  const std::string start = "[" + caption + "] ";
  const size_t at = errors.find(start);
  if (at == std::string::npos) return "";
  size_t end = errors.find('\n', at);
  if (end != std::string::npos && errors.compare(end + 1, std::string("详细信息：").size(), "详细信息：") == 0)
    end = errors.find('\n', end + 1);
  return errors.substr(at + start.size(), end == std::string::npos ? std::string::npos : end - at - start.size());
}

TEST_F(JetInstallationUpdateTest, TheUpdateConvertsTheDataFolderAndItsProgramsOpenTheConvertedDatabases) {
  MakeWindowsInstallation();
  platform::ScriptedDialogService dialogs;
  {
    platform::ScopedDialogService use(dialogs);
    ASSERT_EQ(UpdateProcedure(EmbeddedCarriedFiles(), {}).Run(folder.Win("Tovu2014")),
              UpdateProcedure::Result::Completed);
  }
  EXPECT_TRUE(dialogs.ErrorReports().empty()) << dialogs.ErrorReports()[0];
  // The update alone converts each Jet database once, the original kept as
  // <name>.jet, into a file with the same tables and rows: the desktop's launchers
  // start the programs with no set-up step of their own.
  for (const Placed& placed : kJetDatabases) {
    SCOPED_TRACE(placed.name);
    const std::string file = Data(placed.name);
    EXPECT_FALSE(platform::access::IsJetDatabaseFile(platform::LinuxPathToWin(file)));
    EXPECT_TRUE(jet::FileBytes(file + ".jet") == jet::FileBytes(jet::Fixture(placed.fixture)));
    EXPECT_EQ(jet::DifferenceFromExport(file + ".jet", file), "");
    EXPECT_EQ(LayerRowCountDifference(file + ".jet", file), "");
  }
  // The converting program stays with the folder, for the programs' restores and receives.
  EXPECT_TRUE(jet::FileBytes(folder.Linux("Tovu2014/jet-import")) == jet::FileBytes(JET_IMPORT_PROGRAM));

  // The set-up step as scripts/start-program runs it afterwards finds nothing left to
  // convert, and so leaves the originals kept aside as they are.
  Install(SETUP_INSTALLATION_PROGRAM, "setup-installation");
  const auto setup = platform::tests::RunProgram(folder.Linux("Tovu2014/setup-installation"), {folder.Linux("Tovu2014")});
  EXPECT_EQ(setup.out.find("converted "), std::string::npos) << setup.out;
  EXPECT_EQ(setup.err.find(".jet.2"), std::string::npos) << setup.err;
  Install(SHELL_FORMS_CHILD, "Tovu2015");

  // The program opens the converted system database as its own and names the users'
  // table the sample database lacks; the login stays open (the test ends it).
  {
    StartedProgram tovu(folder.Linux("Tovu2014/Tovu2015"), {"start", "sa", "x"});
    EXPECT_EQ(tovu.ReadLine(), "login") << tovu.Errors();
    const std::string report = ErrorReport(MessagesUntil(tovu, "[Tovusys] "), "Tovusys");
    EXPECT_EQ(platform::tests::NotInProgramWords(platform::Utf8ToGbk(report), platform::Utf8ToGbk(Data("TOVU_SYS.mdb"))),
              "");
    EXPECT_NE(report.find("没有表“Tovu_User”"), std::string::npos) << report;
    EXPECT_EQ(tovu.Errors().find("登录失败"), std::string::npos) << tovu.Errors();
    EXPECT_TRUE(tovu.Running());
  }

  // The register tool, started without the hand-over to the statistics program, reads
  // the converted working file, names what it lacks and ends.
  Install(TARNEL_CHILD, "Tarnel");
  {
    StartedProgram tarnel(folder.Linux("Tovu2014/Tarnel"), {"DontCloseZUR"});
    const std::optional<std::string> asked = tarnel.ReadLine();
    ASSERT_TRUE(asked) << tarnel.Errors();
    ASSERT_TRUE(asked->starts_with("asked ")) << *asked;
    const std::string text = asked->substr(6);
    EXPECT_EQ(platform::tests::NotInProgramWords(platform::Utf8ToGbk(text), platform::Utf8ToGbk(Data("vkq.dat"))), "");
    EXPECT_NE(text.find("没有表“封面信息”"), std::string::npos) << text;
    EXPECT_EQ(tarnel.Wait(), 1) << tarnel.Errors();
  }
  // The comparison tool, as the update installed it, started without the hand-over,
  // reaches its window on the converted folder and ends when asked (SIGTERM, held back
  // until its window can take it). It reads the working file only once its user picks
  // years, so this shows its start and end, not a read.
  {
    std::unique_ptr<StartedProgram> duvex;
    {
      const platform::tests::TermHeldBack held;
      duvex = std::make_unique<StartedProgram>(folder.Linux("Tovu2014/Duvex"), std::vector<std::string>{"DontCloseZUR"});
    }
    duvex->Signal(SIGTERM);
    EXPECT_EQ(duvex->Wait(), 0) << duvex->Errors();
  }
  // Nothing a program did touched the originals kept aside.
  for (const Placed& placed : kJetDatabases) {
    SCOPED_TRACE(placed.name);
    EXPECT_TRUE(jet::FileBytes(Data(placed.name) + ".jet") == jet::FileBytes(jet::Fixture(placed.fixture)));
  }
}

// A database cut short by a failed copy: the update reports it, named as the user knows
// it and with its reason, leaves it as it was, converts the others and completes.
TEST_F(JetInstallationUpdateTest, ADatabaseThatCannotBeConvertedIsReportedAndLeftAsItWas) {
  MakeWindowsInstallation();
  const std::string cut = Data("TOVU_DAT02.mdb");
  jet::WriteBytes(cut, jet::FileBytes(jet::Fixture("test2V2003.mdb")).substr(0, 10000));
  const std::string cutBefore = jet::FileBytes(cut);
  platform::ScriptedDialogService dialogs;
  {
    platform::ScopedDialogService use(dialogs);
    ASSERT_EQ(UpdateProcedure(EmbeddedCarriedFiles(), {}).Run(folder.Win("Tovu2014")),
              UpdateProcedure::Result::Completed);
  }
  ASSERT_EQ(dialogs.ErrorReports().size(), 1u);
  const std::string report = dialogs.ErrorReports()[0];
  EXPECT_EQ(platform::tests::NotInProgramWords(report, platform::Utf8ToGbk(cut)), "");
  EXPECT_NE(platform::GbkToUtf8(report).find("不能转换为本系统的数据库"), std::string::npos) << platform::GbkToUtf8(report);
  EXPECT_TRUE(jet::FileBytes(cut) == cutBefore);
  EXPECT_FALSE(fs::exists(cut + ".jet"));
  for (const Placed& placed : kJetDatabases) {
    SCOPED_TRACE(placed.name);
    EXPECT_FALSE(platform::access::IsJetDatabaseFile(platform::LinuxPathToWin(Data(placed.name))));
    EXPECT_TRUE(jet::FileBytes(Data(placed.name) + ".jet") == jet::FileBytes(jet::Fixture(placed.fixture)));
  }
  // The closing message also names the characters a conversion could not keep, by file.
  ASSERT_FALSE(dialogs.Messages().empty());
  const std::string closing = platform::GbkToUtf8(dialogs.Messages().back().text);
  EXPECT_TRUE(closing.starts_with("完成\r\n")) << closing;
  EXPECT_NE(closing.find("文件“" + Data("Template.mdb") + "”：表“Table”的列“Unicode”中有 4 个字符不能用 GBK 表示"),
            std::string::npos)
      << closing;
}

}  // namespace
}  // namespace updater
