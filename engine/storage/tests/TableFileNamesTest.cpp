/*
 * Pins down how a table's file name is built from folder, name and extension, and when a name
 * carries a folder itself.
 */
#include "engine/storage/TableFileNames.h"

#include <gtest/gtest.h>

using namespace korvel;

// A .dat ending is replaced whatever its letter case, while .txt stays as part of the name:
// notes.txt becomes notes.txt.DAT. Outer spaces are dropped.
TEST(TableFileNames, ExtensionIsReplacedOrAppendedAndTheNameKeepsItsCase) {
  struct {
    const char* folder;
    const char* name;
    std::string_view extension;
    const char* expected;
  } cases[] = {
      {"C:\\db\\", "People", kIndexFileExt, "C:\\db\\People.IDX"},
      {"C:\\db\\", "People.dat", kBlobFileExt, "C:\\db\\People.BLB"},
      {"C:\\db\\", "  People.DaT ", kDataFileExt, "C:\\db\\People.DAT"},
      {"C:\\db\\", "notes.txt", kDataFileExt, "C:\\db\\notes.txt.DAT"},
      {"", "Temp1", kDataBackupExt, "Temp1.DBK"},
      {"C:\\db\\", "a.b\\People", kIndexBackupExt, "C:\\db\\a.b\\People.IBK"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TableFileName(c.folder, c.name, c.extension), c.expected) << c.name;
  }
}

TEST(TableFileNames, FolderInName) {
  EXPECT_FALSE(TableNameHasFolder("People"));
  EXPECT_TRUE(TableNameHasFolder("sub\\People"));
  EXPECT_TRUE(TableNameHasFolder("C:People"));
}
