// Subsystem numbers and the copies of database files in the data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/maintenance/SubsystemFiles.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

TEST(SubsystemFiles, NumbersAndNames) {
  EXPECT_EQ(SubsystemNumber("7"), "07");
  EXPECT_EQ(SubsystemNumber("12"), "12");
  EXPECT_EQ(SubsystemNumber(""), "");
  EXPECT_EQ(SubsystemDatabaseName("07"), "TOVU_DAT07");
}

TEST(SubsystemFiles, ACopyReplacesItsTargetOnlyWhenWhole) {
  testing::InstalledShell shell;
  shell.Start();
  EXPECT_EQ(DataFolderFile("TOVU_DAT07"), shell.globalVariant->DbPath + "\\TOVU_DAT07.mdb");
  const std::string data = "inst/data/";
  shell.temp.WriteText(data + "Source.mdb", "new contents");
  shell.temp.WriteText(data + "Held.mdb", "old contents");

  EXPECT_TRUE(CopyDatabaseFile("Source", "Fresh"));
  EXPECT_EQ(shell.temp.ReadText(data + "Fresh.mdb"), "new contents");
  EXPECT_TRUE(CopyDatabaseFile("Source", "Held"));
  EXPECT_EQ(shell.temp.ReadText(data + "Held.mdb"), "new contents");

  // A source that cannot be read leaves the target as it was, and nothing beside it.
  shell.temp.WriteText(data + "Held.mdb", "old contents");
  EXPECT_FALSE(CopyDatabaseFile("Missing", "Held"));
  EXPECT_EQ(shell.temp.ReadText(data + "Held.mdb"), "old contents");
  for (const auto& entry : std::filesystem::directory_iterator(shell.temp.Linux("inst/data")))
    EXPECT_EQ(entry.path().filename().string().find("Held.mdb."), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace shell
