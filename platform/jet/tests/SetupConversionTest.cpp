// The set-up step on the data folder of a Windows installation of the older release:
// every Jet database is converted once into an Access file of the suite holding the
// same tables and rows (read back against mdb-export of the original, kept beside it
// as <name>.jet); a file that cannot be converted is named and left as it was, and
// the others are converted all the same. The converted files here are sample
// databases, not the programs' own: the tools' working file lacking its tables is
// named, and the information-management program's part still runs after it. Files
// are named as the user knows them, never as Linux paths in backslash form.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/access/JetConversion.h"
#include "platform/files/ShownPath.h"
#include "platform/jet/tests/JetReadBack.h"
#include "platform/tests/ProgramRun.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

namespace platform::jet::tests {
namespace {

namespace fs = std::filesystem;

struct Placed {
  const char* fixture;
  const char* name;  // in the data folder
};

const Placed kInstallation[] = {{"testV1997.mdb", "TOVU_SYS.mdb"},        {"test2V2003.mdb", "TOVU_DZ.mdb"},
                                {"overflowTestV2003.mdb", "TOVU_DAT01.mdb"}, {"testUnicodeCompV2003.mdb", "Template.mdb"},
                                {"fixedNumericTestV2003.mdb", "TOVU_TEMPLATE.mdb"}, {"delTestV2003.mdb", "vkq.dat"}};

// The installation folder as the build's install step lays it out: the set-up step
// and the converting program side by side.
void InstallPrograms(const TempTestFolder& folder) {
  for (const char* program : {SETUP_INSTALLATION_PROGRAM, JET_IMPORT_PROGRAM})
    fs::copy_file(program, folder.Linux(fs::path(program).filename()));
}

TEST(SetupConversionTest, TheSetUpStepConvertsEveryJetDatabaseOfTheDataFolderOnce) {
  TempTestFolder installation;
  InstallPrograms(installation);
  fs::create_directories(installation.Linux("public"));
  fs::create_directories(installation.Linux("data"));
  for (const Placed& placed : kInstallation) fs::copy_file(Fixture(placed.fixture), installation.Linux("data/") + placed.name);
  // One database cut short by a failed copy.
  const std::string cut = installation.Linux("data/TOVU_DAT02.mdb");
  WriteBytes(cut, FileBytes(Fixture("test2V2003.mdb")).substr(0, 10000));
  const std::string cutBefore = FileBytes(cut);

  const auto run = platform::tests::RunProgram(installation.Linux("setup-installation"), {installation.Path()});
  // The cut file is named with its reason and left as it was.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("TOVU_DAT02.mdb"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("不完整"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("文件“" + cut + "”是 Windows 版的数据库"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(LinuxPathToWin(installation.Path())), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find(LinuxPathToWin(installation.Path())), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("数据库“" + installation.Linux("data/vkq.dat") + "”中没有表“WebPumpOut”"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(installation.Linux("data/TOVU_SYS.mdb") + " 缺少表 TOVU_User"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("data\\"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("made config/Tovu2015.ini"), std::string::npos) << run.out;
  EXPECT_EQ(FileBytes(cut), cutBefore);
  EXPECT_FALSE(fs::exists(cut + ".jet"));
  for (const Placed& placed : kInstallation) {
    SCOPED_TRACE(placed.name);
    const std::string file = installation.Linux("data/") + placed.name;
    EXPECT_NE(run.out.find("converted " + GbkToUtf8(ShownPath(LinuxPathToWin(file)))), std::string::npos) << run.out;
    EXPECT_EQ(FileBytes(file + ".jet"), FileBytes(Fixture(placed.fixture)));
    EXPECT_FALSE(access::IsJetDatabaseFile(LinuxPathToWin(file)));
  }
  // Tables the suite itself makes may be added; every table of the original is there as it was.
  for (const Placed& placed : kInstallation) {
    SCOPED_TRACE(placed.name);
    const std::string file = installation.Linux("data/") + placed.name;
    EXPECT_EQ(DifferenceFromExport(file + ".jet", file), "");
  }

  // Converted once: a second run finds nothing more to convert.
  const auto again = platform::tests::RunProgram(installation.Linux("setup-installation"), {installation.Path()});
  EXPECT_EQ(again.out.find("converted "), std::string::npos) << again.out;
  EXPECT_FALSE(fs::exists(installation.Linux("data/TOVU_SYS.mdb.jet.2")));
}

}  // namespace
}  // namespace platform::jet::tests
