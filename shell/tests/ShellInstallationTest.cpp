// The set-up step run as a child process: the information-management program's part,
// which follows the statistics program's part on the same installation folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/access/ConnectionString.h"
#include "platform/access/JetIdentity.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/files/WinPath.h"
#include "platform/settings/IniFile.h"
#include "platform/system/PasswordHash.h"
#include "platform/tests/CommandOutput.h"
#include "platform/tests/FolderSnapshot.h"
#include "platform/tests/ProgramRun.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using platform::Gbk;
using platform::access::TADOConnection;
using platform::access::TADOQuery;
using platform::tests::FolderSnapshot;
using platform::tests::ProgramRun;

// Names are compared with their exact spelling, so the mixed case of Tovu_UserGroup counts. The
// order here does not matter, because ExpectedTables copies the names into a sorted set.
const char* const kSystemTables[] = {"DZLIST", "STAN", "TOVU", "TOVU_Log", "TOVU_SysName", "TOVU_User",
                                     "Tovu_UserGroup"};
// TOVU_TEMPLATE.mdb and TOVU_DAT01.mdb are both held to this one list, so a table added to the
// subsystem layout has to be added here once.
const char* const kSubsystemTables[] = {"CXJG", "CXJG_MASTER", "CXTJ",  "CXTJ_MASTER", "CutList", "SBGS",
                                        "SBGS_MASTER", "STAN", "STANV", "TBLIST", "TJLIST", "XHK",
                                        "XLS", "XLS_MASTER", "ZHGS", "ZHGS_MASTER"};

// Maps each database in the data folder to exactly the tables it must hold. An empty set is a real
// expectation: TOVU_DZ.mdb and Template.mdb must exist but have no tables of their own, and an
// extra table there fails the test just as a lacking one does.
const std::map<std::string, std::set<std::string>>& ExpectedTables() {
  static const std::map<std::string, std::set<std::string>> tables = {
      {"TOVU_SYS.mdb", {std::begin(kSystemTables), std::end(kSystemTables)}},
      {"TOVU_DZ.mdb", {}},
      {"Template.mdb", {}},
      {"TOVU_TEMPLATE.mdb", {std::begin(kSubsystemTables), std::end(kSubsystemTables)}},
      {"TOVU_DAT01.mdb", {std::begin(kSubsystemTables), std::end(kSubsystemTables)}},
  };
  return tables;
}

// Searched for as one piece of text, so the seven-line order matters and no other line may come
// between these. A change to the order in which the set-up makes its files must be followed here.
const char kShellMade[] =
    "made config/Tovu2015.ini\n"
    "made data/TOVU_SYS.mdb\n"
    "made data/TOVU_DZ.mdb\n"
    "made data/Template.mdb\n"
    "made data/TOVU_TEMPLATE.mdb\n"
    "made data/TOVU_DAT01.mdb\n";

// Gives each test its own temporary folder, runs the set-up on it as a child process, and checks
// the result from outside: through the program's output, the files on disk and the databases.
class ShellInstallationTest : public ::testing::Test {
 protected:
  // Reads temp while building installation, so temp must stay declared before it. The space and
  // the Chinese characters in the folder name put quoting and path conversion to the test in every
  // case.
  ShellInstallationTest() : installation(temp.Linux("安装 目录")) {}

  ProgramRun RunSetup() const { return platform::tests::RunProgram(SETUP_INSTALLATION_PROGRAM, {installation}); }

  std::string Data(const std::string& file) const { return installation + "/data/" + file; }

  // The tables SQLite's own command-line program finds in a database (the Access
  // layer's identity counters left out).
  std::set<std::string> SqliteTables(const std::string& file) const {
    // The read-only switch keeps the check from altering the file it looks at. The single quotes
    // hold the path together despite its space. The .tables command prints several names to a
    // line, so the output is split at white space, which works because no expected name contains
    // any.
    std::istringstream words(platform::tests::CommandOutput("sqlite3 -readonly '" + Data(file) + "' .tables"));
    std::set<std::string> tables;
    for (std::string word; words >> word;) {
      if (word != platform::access::kIdentityTable) tables.insert(word);
    }
    return tables;
  }

  // Each database has its tables and passes SQLite's integrity check.
  void ExpectDatabases() const {
    for (const auto& [file, tables] : ExpectedTables()) {
      SCOPED_TRACE(file);
      EXPECT_EQ(SqliteTables(file), tables);
      TADOConnection connection;
      // The connection takes a Windows path, so the Linux path is converted first and then quoted
      // as a connection string value.
      connection.SetConnectionString("Data Source=" +
                                     platform::access::QuotedConnectionStringValue(platform::LinuxPathToWin(Data(file))));
      EXPECT_EQ(connection.IntegrityCheck(), "ok");
    }
  }

  // The rows of a query on TOVU_SYS.mdb, fields joined by "|".
  std::vector<std::string> SystemRows(const std::string& sql) const {
    // A fresh connection for each call, which ends with the function, so no connection of the test
    // stays open on the file between checks or during a later set-up run.
    TADOConnection connection;
    connection.SetConnectionString("Data Source=" + platform::access::QuotedConnectionStringValue(
                                                        platform::LinuxPathToWin(Data("TOVU_SYS.mdb"))));
    TADOQuery query;
    query.SetConnection(&connection);
    query.SQL().Add(sql);
    query.Open();
    std::vector<std::string> rows;
    for (; !query.Eof(); query.Next()) {
      std::string row;
      // The separator goes before each field but the first, so an empty field still shows its
      // place: a row with FKeyName Authors and no value becomes "Authors|".
      for (int i = 0; i < query.FieldCount(); ++i) row += (i ? "|" : "") + query.Fields(i)->AsString();
      rows.push_back(row);
    }
    return rows;
  }

  // Gives an empty text unless exactly one user is called SA, so a lacking or doubled account does
  // not pass for a good one.
  std::string SaPasswordHash() const {
    const std::vector<std::string> rows = SystemRows("SELECT User_Password FROM TOVU_User WHERE Login_Name = 'SA'");
    return rows.size() == 1 ? rows[0] : "";
  }

  // Looks for one line of the statistics program's report and for three of its files, enough to
  // show that its part ran on the same folder.
  void ExpectStatsPartMade(const ProgramRun& run) const {
    EXPECT_NE(run.out.find("made public/user\n"), std::string::npos) << run.out;
    for (const char* table : {"user", "tb", "alldw"}) EXPECT_TRUE(fs::exists(installation + "/public/" + table + ".DAT")) << table;
  }

  platform::TempTestFolder temp;
  std::string installation;
};

TEST_F(ShellInstallationTest, NewFolderGetsTheDatabasesAndARandomFirstPasswordShownOnce) {
  const ProgramRun run = RunSetup();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  ExpectStatsPartMade(run);
  EXPECT_NE(run.out.find(kShellMade), std::string::npos) << run.out;

  const std::string lead = "SA 的初始密码：";
  const size_t at = run.out.find(lead);
  ASSERT_NE(at, std::string::npos) << run.out;
  // The lead is measured in bytes, as the output is, so the password starts right behind it and is
  // taken as 12 bytes.
  const std::string password = run.out.substr(at + lead.size(), 12);
  // The cast is needed because isalnum is undefined for negative values, which the bytes of a
  // Chinese character would give where char is signed.
  EXPECT_TRUE(std::all_of(password.begin(), password.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      << password;
  // Compares everything to the end of the output. This fixes the password's length at 12, since a
  // longer one would push a character into this text, and it shows that nothing is printed after
  // the notice.
  EXPECT_EQ(run.out.substr(at + lead.size() + 12),
            "（请妥善保存；要用自己的密码，请在首次启动前写入 config/Tovu2015.ini 的 SAPassword）\n");

  ExpectDatabases();
  EXPECT_TRUE(platform::VerifyPassword(SaPasswordHash(), password));
  EXPECT_EQ(SystemRows("SELECT Login_Name, CurrentSubSys, Status, Log_Flag FROM TOVU_User"),
            std::vector<std::string>{"SA|TOVU_DAT01|0|0"});
  // Eight settings are expected and only SysName has a value. The query sorts them, so the order
  // of insertion is not tested.
  EXPECT_EQ(SystemRows("SELECT FKeyName, FKeyValue FROM TOVU ORDER BY FKeyName"),
            (std::vector<std::string>{"Authors|", "AuthorsUnit|", "InspectUnit|", "SysName|Tovusys", "SysPath|", "SysTovu|",
                                      "SysVersion|", "UserUnit|"}));
  EXPECT_EQ(SystemRows("SELECT NAME, ANO, SC, USED FROM TOVU_SysName"),
            std::vector<std::string>{Gbk("子系统01") + "|01|0|0"});

  platform::IniFile ini(platform::LinuxPathToWin(installation + "/config/Tovu2015.ini"));
  ASSERT_TRUE(ini.Load());
  // The key must be there and be empty. Reading alone could not tell a lacking key from an empty
  // one if the default were empty, hence the "?" below.
  EXPECT_TRUE(ini.ValueExists("Login", "SAPassword"));
  EXPECT_EQ(ini.ReadString("Login", "SAPassword", "?"), "");
  EXPECT_EQ(ini.ReadString("Digest", "DigestSalt", ""), "708395");
  // Only the hash was kept: no file holds the password.
  for (const auto& [name, bytes] : FolderSnapshot(installation)) {
    EXPECT_EQ(bytes.find(password), std::string::npos) << name;
  }
}

TEST_F(ShellInstallationTest, FirstPasswordChosenInTheSettings) {
  fs::create_directories(installation + "/config");
  // Written before the first run, in binary so that the line ends stay as given. The semicolon
  // matters: a reader that cut the value there would store "My Pass", and the check of the full
  // password below would fail.
  std::ofstream(installation + "/config/Tovu2015.ini", std::ios::binary) << "[Login]\r\nSAPassword=My Pass;1\r\n";
  const ProgramRun run = RunSetup();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ExpectStatsPartMade(run);
  EXPECT_NE(run.out.find(kShellMade), std::string::npos) << run.out;  // DigestSalt added
  // A password the user chose is not shown, so the line with the initial password must be absent.
  EXPECT_EQ(run.out.find("SA 的初始密码"), std::string::npos) << run.out;
  ExpectDatabases();
  EXPECT_TRUE(platform::VerifyPassword(SaPasswordHash(), "My Pass;1"));
  EXPECT_FALSE(platform::VerifyPassword(SaPasswordHash(), "MY PASS;1"));  // compared with case
}

TEST_F(ShellInstallationTest, SecondRunChangesNoByteAndMakesOnlyWhatWentMissing) {
  ASSERT_EQ(RunSetup().status, 0);
  // Holds the bytes of each file by its name relative to the installation, the reference for both
  // later runs.
  const std::map<std::string, std::string> first = FolderSnapshot(installation);
  const ProgramRun again = RunSetup();
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out + again.err, "");
  EXPECT_EQ(FolderSnapshot(installation), first);

  // A lost code-table database is made again; a side file left by a run cut short goes.
  fs::remove(Data("TOVU_DZ.mdb"));
  // Two side files are laid down, the unfinished database and its journal, since a run that was
  // cut short can leave both.
  std::ofstream(Data("TOVU_DZ.mdb.part")) << "cut short";
  std::ofstream(Data("TOVU_DZ.mdb.part-journal")) << "cut short";
  const ProgramRun repair = RunSetup();
  EXPECT_EQ(repair.status, 0) << repair.err;
  EXPECT_EQ(repair.out, "made data/TOVU_DZ.mdb\n");
  EXPECT_FALSE(fs::exists(Data("TOVU_DZ.mdb.part")));
  EXPECT_FALSE(fs::exists(Data("TOVU_DZ.mdb.part-journal")));
  const std::map<std::string, std::string> repaired = FolderSnapshot(installation);
  // Must come before the loop: together with the lookups by name it shows that no file was added
  // or lost, which the loop over the first snapshot alone would not notice for additions.
  ASSERT_EQ(repaired.size(), first.size());
  for (const auto& [name, bytes] : first) {
    // The remade database is left out of the byte comparison; ExpectDatabases checks its tables
    // and integrity instead.
    if (name != "data/TOVU_DZ.mdb") {
      EXPECT_EQ(repaired.at(name), bytes) << name;
    }
  }
  ExpectDatabases();
}

// Settings that cannot be read stop the set-up with their file named as the user
// knows it, never in the inner form.
TEST_F(ShellInstallationTest, UnreadableSettingsAreNamedAsALinuxPath) {
  // A folder is made where the settings file belongs, so it cannot be read as a file whatever
  // rights the test runs with.
  fs::create_directories(installation + "/config/Tovu2015.ini");
  const ProgramRun run = RunSetup();
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("安装设置文件无法读取：" + installation + "/config/Tovu2015.ini"), std::string::npos) << run.err;
}

// For each unusable file the set-up must fail with status 1, name the file and the reason, leave
// its bytes alone, and still make all the other databases.
TEST_F(ShellInstallationTest, UnusableDatabasesAreReportedAndKept) {
  struct Case {
    const char* label;
    const char* file;   // as it stands in the data folder
    std::string bytes;
    const char* reason;
    // A Windows Access file is first offered to the conversion, whose refusal is
    // named on a line of its own before the database's.
    const char* conversionRefusal = nullptr;
  };
  std::string withoutXls;  // a subsystem database that lost its XLS table
  {
    // Made in a folder of its own, because the loop below deletes the fixture's installation at
    // the start of each case.
    platform::TempTestFolder other;
    ASSERT_EQ(platform::tests::RunProgram(SETUP_INSTALLATION_PROGRAM, {other.Path()}).status, 0);
    TADOConnection connection;
    connection.SetConnectionString("Data Source=" + other.Win("data/TOVU_DAT01.mdb"));
    connection.Execute("DROP TABLE XLS");
    // Closed before the file is read, so that its bytes are taken when no connection has it open.
    connection.Close();
    withoutXls = other.ReadText("data/TOVU_DAT01.mdb");
  }
  // The Access sample needs its length given, as it contains zero bytes: 4 bytes, the 15 of the
  // name and a closing zero make 20, and 2028 more fill it to 2048. Its file name is in lower
  // case, so the set-up must recognise it as TOVU_DZ.mdb and still report it as it is spelled on
  // disk.
  const Case cases[] = {
      {"a text file", "TOVU_DZ.mdb", "codes\r\n", "not an Access database"},
      {"a Windows Access file",
       "tovu_dz.mdb",
       std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(2028, 'j'),
       "Windows Access database", "不能转换为本系统的数据库"},
      {"a database without one of its tables", "TOVU_DAT01.mdb", withoutXls,
       "缺少表 XLS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(installation);
    fs::create_directories(installation + "/data");
    std::ofstream(Data(c.file), std::ios::binary) << c.bytes;
    const ProgramRun run = RunSetup();
    EXPECT_EQ(run.status, 1);
    // The search starts before the closing line end. For "x\ny\n" it finds the break at 1 and the
    // last line starts at 2; with a single line nothing is found, and npos + 1 wraps to 0, which
    // takes the whole text.
    const std::string lastLine = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    // Named as the user knows the file: its path, in the case the file system holds.
    EXPECT_EQ(lastLine.find("setup-installation: " + Data(c.file) + " "), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    // One line for the database itself, and one more before it when the conversion has refused the
    // file.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.conversionRefusal ? 2 : 1) << run.err;
    if (c.conversionRefusal) {
      EXPECT_NE(run.err.find(c.conversionRefusal), std::string::npos) << run.err;
    }
    // Kept byte for byte, and the rest made.
    std::ifstream kept(Data(c.file), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.bytes);
    ExpectStatsPartMade(run);
    for (const auto& [file, tables] : ExpectedTables()) {
      // Ignores case because the list says TOVU_DZ.mdb where the case has tovu_dz.mdb; an exact
      // comparison would expect the set-up to have made the very file it must refuse.
      if (platform::GbkSameTextIgnoreAsciiCase(file, c.file)) continue;
      EXPECT_NE(run.out.find("made data/" + file + "\n"), std::string::npos) << file;
      EXPECT_EQ(SqliteTables(file), tables) << file;
    }
  }
}

}  // namespace
}  // namespace shell
