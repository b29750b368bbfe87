// The set-up step run as a child process on installation folders.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/FieldTypes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/tests/RaisedCode.h"
#include "platform/files/WinPath.h"
#include "platform/settings/IniFile.h"
#include "platform/system/PasswordHash.h"
#include "platform/tests/FolderSnapshot.h"
#include "platform/tests/ProgramRun.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

namespace fs = std::filesystem;
using korvel::testing::RaisedCode;
using platform::tests::FolderSnapshot;

namespace {

// Runs the set-up program as a child process on a temporary installation folder, then checks what
// it left there, both by plain file reads and through a database engine started inside the test
// process. A test that looks into the tables calls RunSetup first and PublicDirectory after it, so
// the engine opens them once the child has ended. The user table is protected, so its password
// must be added to the default session before the table is opened. The fixture's destructor shuts
// the engine down again if a test started it.
struct RunResult {
  int status = -1;
  std::string output;  // standard output, then standard error
};

// Joins both streams, so an expected output of "" means that the program wrote neither a report
// nor an error.
RunResult RunSetup(const std::string& folder) {
  const platform::tests::ProgramRun run = platform::tests::RunProgram(SETUP_INSTALLATION_PROGRAM, {folder});
  return {run.status, run.out + run.err};
}

// One expected column of a table. The name is written in UTF-8 and converted to GBK for the
// comparison; the size is the width of a string field and 0 for the integer types.
struct ExpectedField {
  const char* name;
  uint8_t type;
  uint8_t size;
};

// The first row of the user table.
struct UserRow {
  std::string name, password;
  // Stays -1 when the table holds no row, which no expected level equals.
  int level = -1;
};

// Reads through an open cursor and moves it to the first record. An empty table gives a default
// UserRow instead of a failure, so callers check the record count or the values.
UserRow FirstUser(korvel::TDataCursor& user) {
  std::vector<uint8_t> record(user.RecordBufferSize(), 0);
  user.SetToBegin();
  if (user.GetNextRecord(record.data()) != 0) return {};
  // Wider than the largest field read here (128), so a zero byte remains behind a full-width text.
  std::vector<uint8_t> value(256, 0);
  bool isNull = false;
  const auto text = [&](int field) {
    // Without this, a short text read after a longer one would be followed by the rest of the
    // earlier value.
    std::fill(value.begin(), value.end(), 0);
    user.GetFieldData(field, record.data(), isNull, value.data());
    return std::string(reinterpret_cast<const char*>(value.data()));
  };
  UserRow row;
  row.name = text(1);
  row.password = text(2);
  // Called only for its effect on the buffer: it leaves the two bytes of the level in value, and
  // the returned string is dropped.
  text(3);
  // Puts the 16-bit number together low byte first: the bytes 03 00 give 3 | 0 << 8 = 3. The cast
  // keeps the sign, so FF FF would be -1.
  row.level = static_cast<int16_t>(value[0] | value[1] << 8);
  return row;
}

class StatsInstallationTest : public ::testing::Test {
 protected:
  // The folder name holds Chinese characters and a space, so each run also tests how such a path
  // is passed on and converted.
  StatsInstallationTest() : installation(temp.Linux("安装 目录")) {}
  ~StatsInstallationTest() override {
    // Tests that only look at files never start the engine, hence the check.
    if (korvel::EngineInitialized()) korvel::FinalizeEngine();
  }

  // The public folder opened as a database of a freshly started engine.
  korvel::TDataDirectory& PublicDirectory() {
    // The release is chosen before the engine is initialised, and each test starts the engine at
    // most once.
    korvel::SetEngineRelease(korvel::EngineRelease::R324);
    korvel::InitializeEngine();
    const std::string exeDir = platform::IncludeTrailingBackslash(platform::LinuxPathToWin(installation));
    return *korvel::DefaultSession()->OpenDirectory("", exeDir + "public\\", false);
  }

  static void ExpectLayout(korvel::TDataCursor& cursor, const std::vector<ExpectedField>& fields) {
    // A fatal assertion leaves only this function, not the calling test. It is needed here because
    // the loop takes its field numbers from the expected list.
    ASSERT_EQ(cursor.GetFieldCount(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      // The cursor counts fields from 1, the vector from 0.
      const korvel::TFieldDescriptor& field = cursor.GetFieldDesc(static_cast<int>(i + 1));
      SCOPED_TRACE(fields[i].name);
      EXPECT_EQ(field.Name, platform::Gbk(fields[i].name));
      EXPECT_EQ(field.FieldType, fields[i].type);
      EXPECT_EQ(field.Size, fields[i].size);
    }
    // The primary index: unique, on the first field alone.
    EXPECT_FALSE(cursor.PrimaryIndexIsRecordOrder());
    const korvel::TIndexDescriptor primary = cursor.GetIndexDesc(korvel::kPrimaryIndex);
    EXPECT_TRUE(primary.Unique);
    EXPECT_EQ(primary.FieldCount, 1);
    EXPECT_EQ(primary.FieldNumbers[0], 1);
    EXPECT_EQ(cursor.GetSecondaryIndexCount(), 0);
  }

  // Compares the name without its extension, so a single leftover file of the table is enough for
  // true. With the error code, a public folder that is missing or is really a file gives an empty
  // iteration and false instead of an exception.
  bool HasUserTable() const {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(installation + "/public", error)) {
      if (entry.path().stem() == "user") return true;
    }
    return false;
  }

  // Must stay declared before installation: members are initialised in this order, and the path is
  // made from temp.
  platform::TempTestFolder temp;
  std::string installation;
};

TEST_F(StatsInstallationTest, EmptyFolderGetsTablesTemplateFoldersAndSettings) {
  const RunResult run = RunSetup(installation);
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* folder : {"public", "data", "music", "config"}) {
    EXPECT_TRUE(fs::is_directory(installation + "/" + folder)) << folder;
  }
  // Opened in binary mode so that the line ends are compared as the exact bytes CR LF.
  std::ifstream qv(installation + "/public/data.qv", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(qv), {}),
            "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n38B0DE\r\n\r\n\r\n16777215\r\n1\r\n1\r\n");
  platform::IniFile ini(platform::LinuxPathToWin(installation + "/config/Winzur20.ini"));
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("Login", "UserTablePassword", ""), "k4Tq9Wm2Hsd~PJ");
  EXPECT_EQ(ini.ReadString("Login", "AdministratorName", ""), "ccc");
  EXPECT_EQ(ini.ReadString("Login", "AdministratorPassword", ""), "846");

  korvel::TDataDirectory& directory = PublicDirectory();
  {
    korvel::TDataCursor tb(directory);
    tb.SetTableName("tb");
    tb.Open();
    ExpectLayout(tb, {{"编号", korvel::edtSmallInt, 0},
                      {"名称", korvel::edtString, 32},
                      {"归口", korvel::edtSmallInt, 0},
                      {"封面标题1", korvel::edtString, 80},
                      {"封面标题2", korvel::edtString, 80},
                      {"套表范围", korvel::edtString, 60},
                      {"制表单位1", korvel::edtString, 60},
                      {"制表单位2", korvel::edtString, 60},
                      {"密级", korvel::edtString, 20}});
    EXPECT_EQ(tb.GetTableRecordCount(), 0);
    EXPECT_FALSE(tb.IsEncrypted());
  }
  {
    korvel::TDataCursor alldw(directory);
    alldw.SetTableName("alldw");
    alldw.Open();
    ExpectLayout(alldw, {{"编号", korvel::edtWord, 0},
                         {"单位", korvel::edtString, 32},
                         {"联系人", korvel::edtString, 8},
                         {"联系电话", korvel::edtString, 16}});
    EXPECT_EQ(alldw.GetTableRecordCount(), 0);
  }
  korvel::TDataCursor user(directory);
  user.SetTableName("user");
  // This must come before AddPassword, since the password then stays with the session and the
  // refusal could no longer be seen.
  EXPECT_EQ(RaisedCode([&] { user.Open(); }), korvel::KORVEL_NOTSUFFTABLERIGHTS);
  // The password is read back from the settings file, which shows that the file and the table were
  // given the same one.
  korvel::DefaultSession()->AddPassword(ini.ReadString("Login", "UserTablePassword", ""));
  user.Open();
  ExpectLayout(user, {{"用户名", korvel::edtString, 20}, {"密码", korvel::edtString, 128}, {"级别", korvel::edtSmallInt, 0}});
  ASSERT_EQ(user.GetTableRecordCount(), 1);
  const UserRow row = FirstUser(user);
  EXPECT_EQ(row.name, "ccc");
  EXPECT_EQ(row.level, 3);
  EXPECT_TRUE(platform::IsPasswordHash(row.password)) << row.password;
  EXPECT_TRUE(platform::VerifyPassword(row.password, "846"));
  user.Close();
}

TEST_F(StatsInstallationTest, SecondRunChangesNoByteAndMissingPartsAreMadeAgain) {
  ASSERT_EQ(RunSetup(installation).status, 0);
  const std::map<std::string, std::string> first = FolderSnapshot(installation);
  const RunResult again = RunSetup(installation);
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(again.output, "");  // nothing made
  EXPECT_EQ(FolderSnapshot(installation), first);

  // Only what went missing is made; the user table and its administrator stay.
  for (const fs::directory_entry& entry : fs::directory_iterator(installation + "/public")) {
    // The stem matches the table's files whatever their extension.
    if (entry.path().stem() == "tb" || entry.path().filename() == "data.qv") fs::remove(entry.path());
  }
  // Three files are gone: data.qv and the two that make up tb.
  ASSERT_EQ(FolderSnapshot(installation).size(), first.size() - 3);
  fs::remove_all(installation + "/music");
  const RunResult repair = RunSetup(installation);
  ASSERT_EQ(repair.status, 0) << repair.output;
  // The report follows the program's own order and not the order of removal: music was removed
  // last and is named first.
  EXPECT_EQ(repair.output, "made music/\nmade public/data.qv\nmade public/tb\n");
  std::map<std::string, std::string> repaired = FolderSnapshot(installation);
  EXPECT_EQ(repaired.size(), first.size());
  for (const auto& [name, bytes] : first) {
    // A newly made tb need not equal the first one byte for byte, so only its file count is
    // covered, by the size check above.
    if (name.find("public/tb.") == std::string::npos) {
      EXPECT_EQ(repaired.at(name), bytes) << name;
    }
  }
}

TEST_F(StatsInstallationTest, FirstAdministratorComesFromTheInstallationSettings) {
  fs::create_directories(installation + "/config");
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before the child process reads it.
  std::ofstream(installation + "/config/Winzur20.ini", std::ios::binary)
      << "; chosen at installation\r\n[Login]\r\nAdministratorName=Boss\r\nAdministratorPassword=Secret\r\n";
  const RunResult run = RunSetup(installation);
  ASSERT_EQ(run.status, 0) << run.output;
  std::ifstream in(installation + "/config/Winzur20.ini", std::ios::binary);
  // The text given beforehand comes back unchanged, its comment line included, with a single line
  // added at the end of the section.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "; chosen at installation\r\n[Login]\r\nAdministratorName=Boss\r\nAdministratorPassword=Secret\r\n"
            "UserTablePassword=k4Tq9Wm2Hsd~PJ\r\n");

  korvel::TDataDirectory& directory = PublicDirectory();
  korvel::DefaultSession()->AddPassword("k4Tq9Wm2Hsd~PJ");
  korvel::TDataCursor user(directory);
  user.SetTableName("user");
  user.Open();
  const UserRow row = FirstUser(user);
  EXPECT_EQ(row.name, "Boss");
  EXPECT_EQ(row.level, 3);
  EXPECT_TRUE(platform::VerifyPassword(row.password, "SECRET"));  // the upper-cased password
  EXPECT_FALSE(platform::VerifyPassword(row.password, "Secret"));
  user.Close();
}

// Each failure names its file or folder as the user knows it, never in the inner form.
TEST_F(StatsInstallationTest, FailuresAreReported) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string reason;  // and the file or folder below the installation
    const char* named;
  };
  const Case cases[] = {
      {"a file where the public folder belongs",
       [&] {
         fs::create_directories(installation);
         std::ofstream(installation + "/public") << "x";
       },
       "无法建立文件夹：", "public"},
      {"an administrator name wider than the table's field",
       [&] {
         fs::create_directories(installation + "/config");
         // Twenty-one bytes, one more than the 20 that the name field of the user table holds.
         std::ofstream(installation + "/config/Winzur20.ini") << "[Login]\nAdministratorName=" << std::string(21, 'a');
       },
       "管理员用户名须为1到20个字节：", "config/Winzur20.ini"},
      {"a folder where the installation settings belong",
       [&] { fs::create_directories(installation + "/config/Winzur20.ini"); },
       "安装设置文件无法读取：", "config/Winzur20.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without an installation, so nothing prepared for the one before can cause
    // its failure.
    fs::remove_all(installation);
    c.prepare();
    const RunResult run = RunSetup(installation);
    // Status 1 stands for a failure during the work; a call without a usable folder ends with 2,
    // as checked below.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("setup-installation: " + c.reason + installation + "/" + c.named), std::string::npos)
        << run.output;
    // A failed run must not leave a user table behind, wherever it stopped.
    EXPECT_FALSE(HasUserTable()) << run.output;
  }
  EXPECT_EQ(RunSetup("").status, 2);  // no folder given
}

}  // namespace
