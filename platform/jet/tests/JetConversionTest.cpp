// The conversion of Jet files through the child program, as the suite's programs call
// it: converted copies and conversions in place hold every table and row mdb-export
// reads from the original; bad input of every kind leaves the original untouched,
// nothing half made, and a message naming the file and the reason.

#include "platform/access/JetConversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/jet/tests/JetReadBack.h"
#include "platform/tests/FolderSnapshot.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

namespace platform::jet::tests {
namespace {

using access::ConvertJetFileInPlace;
using access::TJetConvertedCopy;

// A name added here is looked up under JET_FIXTURE_DIR and goes through the whole comparison of
// the first test.
const char* const kFixtures[] = {"testV1997.mdb",           "test2V2003.mdb",        "overflowTestV2003.mdb",
                                 "testUnicodeCompV2003.mdb", "fixedNumericTestV2003.mdb", "delTestV2003.mdb"};

// The converter program and its time limit are set through free functions and outlast a test
// object, so SetUp sets both anew each time. TearDown clears only the program; a shortened limit
// lasts until the next SetUp.
class JetConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    access::SetJetImportProgram(JET_IMPORT_PROGRAM);
    access::SetJetImportTimeLimit(std::chrono::minutes(2));
  }
  void TearDown() override { access::SetJetImportProgram(""); }

  // Puts a fixture into the test's folder under a new name and returns its Linux path. copy_file
  // refuses a name already taken, so a test that reuses one must remove the file first.
  std::string Copy(const std::string& fixture, const std::string& name) {
    std::filesystem::copy_file(Fixture(fixture), folder_.Linux(name));
    // The copy takes over the fixture's permissions, which may be read-only, while tests damage or
    // convert it in place.
    std::filesystem::permissions(folder_.Linux(name), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return folder_.Linux(name);
  }

  // The message of the conversion's refusal, "" when it converted.
  static std::string Refusal(const std::function<void()>& convert) {
    // Only EDatabaseError counts as a refusal; any other exception passes through and fails the
    // test.
    try {
      convert();
    } catch (const EDatabaseError& error) {
      return error.what();
    }
    return "";
  }

  // GoogleTest makes a new fixture object for each test, so no test sees another's files.
  TempTestFolder folder_;
};

TEST_F(JetConversionTest, EveryFixtureConvertsRowForRowAndTheOriginalStaysAsItWas) {
  for (const char* fixture : kFixtures) {
    SCOPED_TRACE(fixture);
    const std::string jet = Copy(fixture, fixture);
    const std::string before = FileBytes(jet);
    TJetConvertedCopy copy(LinuxPathToWin(jet));
    // An empty string means no difference, and a failing test prints the first argument, the
    // difference itself.
    EXPECT_EQ(DifferenceFromExport(jet, WinPathToLinux(copy.Path())), "");
    EXPECT_EQ(FileBytes(jet), before);
    // The copy is an Access file of the suite: the layer opens and checks it.
    access::TADOConnection connection;
    connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + copy.Path());
    EXPECT_EQ(connection.IntegrityCheck(), "ok");
    EXPECT_EQ(connection.GetTableNames().size(), ExportTables(jet).size());
  }
}

TEST_F(JetConversionTest, AJet3TextIsReadInTheOfficesCodePage) {
  // The Jet 3 fixture's text "abcdefg" becomes "中文efg": four bytes of code page 936.
  const std::string jet3 = Copy("testV1997.mdb", "jet3.mdb");
  // The text is changed in the raw file. Four bytes replace "abcd", so the length stays the same
  // and no offset in the page needs to change.
  std::string bytes = FileBytes(jet3);
  const size_t at = bytes.find("abcdefg");
  // Without this stop, replace would throw on a position that was not found.
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 4, Gbk("中文"));
  WriteBytes(jet3, bytes);
  TJetConvertedCopy copy(LinuxPathToWin(jet3));
  EXPECT_EQ(DifferenceFromExport(jet3, WinPathToLinux(copy.Path())), "");
  access::TADOConnection connection;
  connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + copy.Path());
  access::TADOQuery query;
  query.SetConnection(&connection);
  query.SQL().SetText("SELECT B FROM Table1 WHERE A = :A");
  // The search value is GBK, as the converted file stores it, so the row is found only if the four
  // bytes were read as two Chinese characters.
  query.Parameters().ParamByName("A").SetAsString(Gbk("中文efg"));
  query.Open();
  // Stops here when no row matched, as the field below needs a current row.
  ASSERT_FALSE(query.Eof());
  EXPECT_EQ(query.FieldByName("B")->AsString(), "hijklmnop");
}

TEST_F(JetConversionTest, TheConvertedCopyGoesWithItsObject) {
  std::string path;
  {
    TJetConvertedCopy copy(LinuxPathToWin(Copy("testV1997.mdb", "a.mdb")));
    // Kept outside the block, because the object that knows the path is gone when the check below
    // runs.
    path = WinPathToLinux(copy.Path());
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  // The parent folder is tested, not just the file: the copy lives in a folder of its own that
  // must go too.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
}

TEST_F(JetConversionTest, AnAutonumberColumnKeepsItsNumbersAndGoesOnAfterTheHighest) {
  const std::string jet = Copy("testV1997.mdb", "auto.mdb");
  // Sets a flag bit in the definition of the first long integer column, which makes it an
  // autonumber while the rows keep their values.
  ASSERT_TRUE(PatchColumn(jet, "Table1", [](int type) { return type == MDB_LONGINT; },
                          [](unsigned char* entry, const MdbFormatConstants& format) { entry[format.col_flags_offset] |= 0x04; }));
  TJetConvertedCopy copy(LinuxPathToWin(jet));
  EXPECT_EQ(DifferenceFromExport(jet, WinPathToLinux(copy.Path())), "");
  int64_t highest = 0;
  // Field 4, counted from 0, is the fifth column, E, the one patched above.
  for (const auto& row : ExportRows(jet, "Table1")) highest = std::max<int64_t>(highest, std::stoll(row.at(4)));
  access::TADOConnection connection;
  connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + copy.Path());
  // E is left out, so its number can only come from the identity counter.
  connection.Execute("INSERT INTO Table1 (A) VALUES ('new')");
  access::TADOQuery query;
  query.SetConnection(&connection);
  query.SQL().SetText("SELECT E FROM Table1 WHERE A = 'new'");
  query.Open();
  EXPECT_EQ(query.FieldByName("E")->AsInteger(), highest + 1);
}

TEST_F(JetConversionTest, BadInputLeavesTheOriginalUntouchedAndNothingHalfConverted) {
  // The fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 random(7);
  auto noise = [&](size_t size) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
  };
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> damage;
    const char* reason;  // UTF-8, part of the message
    // Chooses what the in-place conversion must do: refuse a damaged Jet file with a message, or
    // return false for a file that is not Jet at all.
    bool jet;            // still starts as a Jet file
    const char* fixture = "testUnicodeCompV2003.mdb";
  };
  // Each damage must be caught by its own check. Half of a file of whole 4096-byte pages plus 100
  // bytes never ends on a page boundary, so it is reported as incomplete. Four whole pages pass
  // that check but lack the catalog. Thirty pages keep the catalog and lose one row, which the
  // comparison with the table's row count finds: 7 expected, 6 read.
  const Case cases[] = {
      {"cut within a page", [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2 + 100); },
       "不完整", true},
      {"cut at a page boundary before the catalog", [](const std::string& p) { std::filesystem::resize_file(p, 4096 * 4); },
       "目录不能读出", true},
      {"cut at a page boundary before the last rows", [](const std::string& p) { std::filesystem::resize_file(p, 4096 * 30); },
       "应有 7 行，只读出 6 行", true, "overflowTestV2003.mdb"},
      {"random pages after the header",
       [&](const std::string& p) { WriteBytes(p, FileBytes(p).substr(0, 4096) + noise(std::filesystem::file_size(p) - 4096)); },
       "目录不能读出", true},
      {"random bytes", [&](const std::string& p) { WriteBytes(p, noise(8192)); }, "不是 Windows Access", false},
      {"a file of another kind", [](const std::string& p) { WriteBytes(p, "SQLite format 3" + std::string(4081, '\0')); },
       "不是 Windows Access", false},
      {"an empty file", [](const std::string& p) { WriteBytes(p, ""); }, "不是 Windows Access", false},
      {"a column of a type the suite does not know",
       [](const std::string& p) {
         // The first byte of a column entry is its type. The result of PatchColumn is not looked
         // at: had no column been changed, the conversion would succeed and the empty refusal
         // would fail the test below.
         PatchColumn(p, "Table", [](int type) { return type == MDB_TEXT; },
                     [](unsigned char* entry, const MdbFormatConstants&) { entry[0] = 0x11; });
       },
       "不认识的类型", true},
      {"a text longer than its column",
       [](const std::string& p) {
         PatchColumn(p, "Table", [](int type) { return type == MDB_TEXT; },
                     [](unsigned char* entry, const MdbFormatConstants& format) {
                       // The size is stored low byte first, so these two bytes make it 2 while the
                       // stored texts stay longer.
                       entry[format.col_size_offset] = 2;
                       entry[format.col_size_offset + 1] = 0;
                     });
       },
       "长于列宽", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jet = Copy(c.fixture, "TOVU_DZ.mdb");
    c.damage(jet);
    // Taken after the damage, so the comparisons below hold the damaged file itself unchanged.
    const std::string before = FileBytes(jet);
    const auto snapshot = platform::tests::FolderSnapshot(folder_.Path());
    const std::string shown = LinuxPathToWin(jet);
    const std::string copyRefusal = Refusal([&] { TJetConvertedCopy copy(shown); });
    // Stops here when the conversion went through, since the checks below need a message.
    ASSERT_FALSE(copyRefusal.empty());
    EXPECT_NE(copyRefusal.find(shown), std::string::npos) << GbkToUtf8(copyRefusal);
    // The message is GBK and the expected reason is UTF-8 in the source, so the reason is
    // converted for the search and the message converted back for the output.
    EXPECT_NE(copyRefusal.find(Gbk(c.reason)), std::string::npos) << GbkToUtf8(copyRefusal);
    // The reason is the converter's own, not a diagnostic of the reading library.
    EXPECT_EQ(copyRefusal.find("Unable"), std::string::npos) << GbkToUtf8(copyRefusal);
    if (c.jet) {
      // Both ways of converting must give the same message, word for word.
      EXPECT_EQ(GbkToUtf8(Refusal([&] { ConvertJetFileInPlace(shown); })), GbkToUtf8(copyRefusal));
    } else {
      EXPECT_FALSE(ConvertJetFileInPlace(shown));
    }
    EXPECT_EQ(FileBytes(jet), before);
    // The snapshot covers the whole folder, so a leftover part file or aside copy would show as
    // well.
    EXPECT_EQ(platform::tests::FolderSnapshot(folder_.Path()), snapshot);
    // The next case copies its fixture to the same name.
    std::filesystem::remove(jet);
  }
}

TEST_F(JetConversionTest, AConverterThatHangsCrashesOrIsMissingIsNamedAndLeavesNothing) {
  const std::string jet = Copy("testV1997.mdb", "TOVU_SYS.mdb");
  struct Case {
    const char* script;  // "" for no program at all
    const char* reason;
  };
  // The first script uses exec, so the sleep takes the shell's place and no child of the shell is
  // left when the time limit ends it. The second creates the part file beside its second argument
  // and then kills itself, so the caller has to clean up. The third stands for a program file that
  // does not exist.
  const Case cases[] = {{"#!/bin/sh\nexec sleep 30\n", "超过"},
                        {"#!/bin/sh\n: > \"$2.part\"\nkill -SEGV $$\n", "异常终止"},
                        {"", "不能启动"}};
  // Far below the 30 seconds the first script sleeps, so the limit is reached quickly.
  access::SetJetImportTimeLimit(std::chrono::milliseconds(300));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // The scripts live in a folder of their own, so they do not appear in the snapshots of the
    // folder under test.
    TempTestFolder programs;
    const std::string program = programs.Linux("jet-import");
    if (*c.script != '\0') {
      programs.WriteText("jet-import", c.script);
      ::chmod(program.c_str(), 0755);
    }
    access::SetJetImportProgram(program);
    const auto snapshot = platform::tests::FolderSnapshot(folder_.Path());
    const std::string refusal = Refusal([&] { ConvertJetFileInPlace(LinuxPathToWin(jet)); });
    EXPECT_NE(refusal.find(Gbk(c.reason)), std::string::npos) << GbkToUtf8(refusal);
    EXPECT_NE(refusal.find(LinuxPathToWin(jet)), std::string::npos) << GbkToUtf8(refusal);
    EXPECT_EQ(platform::tests::FolderSnapshot(folder_.Path()), snapshot);
  }
}

TEST_F(JetConversionTest, InPlaceTheOriginalIsKeptAsideOnceAndNeverReplaced) {
  const std::string jet = Copy("testV1997.mdb", "TOVU_SYS.mdb");
  const std::string original = FileBytes(jet);
  // A file of the user's under the first aside name stays as it is.
  folder_.WriteText("TOVU_SYS.mdb.jet", "the user's own");
  // True means that a conversion took place; the second call below returns false because the file
  // is no longer Jet.
  EXPECT_TRUE(ConvertJetFileInPlace(LinuxPathToWin(jet)));
  EXPECT_FALSE(access::IsJetDatabaseFile(LinuxPathToWin(jet)));
  EXPECT_EQ(folder_.ReadText("TOVU_SYS.mdb.jet"), "the user's own");
  // With the first aside name taken, the original goes to the next one, byte for byte.
  EXPECT_EQ(folder_.ReadText("TOVU_SYS.mdb.jet.2"), original);
  // The original is now the aside file, so the export is read from there and compared with the
  // file at the old path.
  EXPECT_EQ(DifferenceFromExport(folder_.Linux("TOVU_SYS.mdb.jet.2"), jet), "");
  // Converted once: a second run finds an Access file of the suite.
  const auto snapshot = platform::tests::FolderSnapshot(folder_.Path());
  EXPECT_FALSE(ConvertJetFileInPlace(LinuxPathToWin(jet)));
  // The second run must not add another aside file or touch the converted one.
  EXPECT_EQ(platform::tests::FolderSnapshot(folder_.Path()), snapshot);
}

}  // namespace
}  // namespace platform::jet::tests
