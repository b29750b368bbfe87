/*
 * Tests the registry an installation keeps in its own folder, in config/registry.ini. The tests
 * edit a registry in memory, and two of them save it and load the same store into a second object,
 * which can know only what reached the disk. The fixture owns the temporary folder, so objects
 * opened within one test share a store. The last test builds its registry by hand, because there
 * Load has to fail.
 */
#include "platform/settings/WinRegistry.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

constexpr const char* kUninstall = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr RegistryRoot kMachine = RegistryRoot::LocalMachine;

class WinRegistryTest : public ::testing::Test {
 protected:
  WinRegistry Loaded() {
    WinRegistry registry(WinRegistry::StorePath(folder.Win("")));
    // True even before the first Save: a store that does not exist yet loads as an empty registry.
    // EXPECT is used because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(registry.Load());
    return registry;
  }
  TempTestFolder folder;
};

TEST_F(WinRegistryTest, KeysAreSavedInTheInstallationsStoreAndMatchWithoutCase) {
  WinRegistry registry = Loaded();
  EXPECT_FALSE(registry.KeyExists(kMachine, kUninstall));
  ASSERT_TRUE(registry.CreateKey(kMachine, kUninstall));
  ASSERT_TRUE(registry.WriteString(kMachine, std::string(kUninstall) + "Tovusys2015", "DisplayName", "Tovusys2015"));
  ASSERT_TRUE(registry.Save());  // makes the config folder

  WinRegistry again = Loaded();
  // Lower case and without the outer backslashes, this still names the key created as kUninstall.
  EXPECT_TRUE(again.KeyExists(kMachine, "software\\microsoft\\windows\\currentversion\\uninstall"));
  EXPECT_FALSE(again.KeyExists(RegistryRoot::CurrentUser, kUninstall));
  EXPECT_EQ(again.ReadString(kMachine, "SOFTWARE\\MICROSOFT\\Windows\\CurrentVersion\\Uninstall\\TOVUSYS2015",
                             "displayname"),
            "Tovusys2015");
  // DisplayName was written to the subkey Tovusys2015, and a read does not search below the key it
  // is given.
  EXPECT_EQ(again.ReadString(kMachine, kUninstall, "DisplayName"), std::nullopt);
  // The section header keeps the spelling used at creation, though lookups ignore case.
  EXPECT_NE(folder.ReadText("config/registry.ini").find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\"
                                                        "CurrentVersion\\Uninstall\\Tovusys2015]\r\n"),
            std::string::npos);
}

TEST_F(WinRegistryTest, RenameValueMovesTheValueOnlyToAFreeName) {
  WinRegistry registry = Loaded();
  // No CreateKey comes first: writing a value makes its key.
  registry.WriteString(kMachine, kUninstall, "Tovusys2014", "x");
  registry.WriteString(kMachine, kUninstall, "Other", "y");
  EXPECT_TRUE(registry.RenameValue(kMachine, kUninstall, "TOVUSYS2014", "Tovusys2015"));
  EXPECT_EQ(registry.ReadString(kMachine, kUninstall, "Tovusys2015"), "x");
  EXPECT_EQ(registry.ReadString(kMachine, kUninstall, "Tovusys2014"), std::nullopt);
  EXPECT_FALSE(registry.RenameValue(kMachine, kUninstall, "Tovusys2014", "Tovusys2016"));  // none
  EXPECT_FALSE(registry.RenameValue(kMachine, kUninstall, "Other", "tovusys2015"));       // taken
  EXPECT_EQ(registry.ReadString(kMachine, kUninstall, "Other"), "y");
}

TEST_F(WinRegistryTest, DeleteKeyTakesItsSubkeysAndLeavesItsNeighbours) {
  WinRegistry registry = Loaded();
  const std::string key = std::string(kUninstall) + "Tovusys2014";
  registry.WriteString(kMachine, key, "DisplayName", "Tovusys2014");
  registry.WriteString(kMachine, key + "\\Sub\\Deeper", "A", "1");
  registry.WriteString(kMachine, key + "X", "A", "neighbour");  // a longer name, not a subkey
  registry.WriteString(RegistryRoot::CurrentUser, key, "A", "other root");
  ASSERT_TRUE(registry.Save());

  WinRegistry again = Loaded();
  // The path is lower-cased, so finding the subkeys to remove must ignore case as well.
  EXPECT_TRUE(again.DeleteKey(kMachine, GbkLowerAscii(key)));
  EXPECT_FALSE(again.KeyExists(kMachine, key));
  EXPECT_FALSE(again.KeyExists(kMachine, key + "\\Sub\\Deeper"));
  EXPECT_EQ(again.ReadString(kMachine, key + "X", "A"), "neighbour");
  EXPECT_EQ(again.ReadString(RegistryRoot::CurrentUser, key, "A"), "other root");
  EXPECT_FALSE(again.DeleteKey(kMachine, key));
}

TEST_F(WinRegistryTest, AStoreThatCannotBeWrittenFailsAndKeepsTheOldOne) {
  // A plain file takes the folder's name, so registry.ini can be neither read nor created beneath
  // it.
  folder.WriteText("config", "a file where the folder should be");
  WinRegistry registry(WinRegistry::StorePath(folder.Win("")));
  EXPECT_FALSE(registry.Load());
  registry.WriteString(kMachine, kUninstall, "A", "1");
  EXPECT_FALSE(registry.Save());
  EXPECT_EQ(folder.ReadText("config"), "a file where the folder should be");
}

}  // namespace
