/*
 * Runs a complete update with the embedded files on a small installation made for the test, then
 * compares each installed file byte for byte with the file it was built from. The carried-file
 * table, the embedded files and the built paths are matched by index, so all three must keep the
 * same order.
 */
#include "updater/embedded/EmbeddedCarriedFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuiltCarriedFiles.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/settings/WinRegistry.h"
#include "platform/tests/TempTestFolder.h"
#include "updater/UpdateProcedure.h"

namespace updater {
namespace {

// Gives "" for a file that cannot be opened.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EmbeddedCarriedFilesTest, AnUpdateInstallsEachCarriedFileAsItWasBuilt) {
  const std::vector<std::string> built = {CARRIED_FILES};
  const std::vector<CarriedFile>& files = EmbeddedCarriedFiles();
  // The sizes must agree before the loops, which use one index for all the lists.
  ASSERT_EQ(files.size(), CarriedFileTable().size());
  ASSERT_EQ(built.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_STREQ(files[i].row.resourceName, CarriedFileTable()[i].resourceName);
    EXPECT_TRUE(MatchesRecord(files[i], files[i].bytes)) << built[i];
  }

  platform::TempTestFolder folder;
  std::filesystem::create_directories(folder.Linux("Tovu2014/public"));
  std::filesystem::create_directories(folder.Linux("Tovu2014/data"));
  folder.WriteText("Tovu2014/INSTALL.LOG", "Title: Tovusys2014\r\n");
  // The shortcuts go into the test's folder, not the user's desktop.
  std::filesystem::create_directories(folder.Linux("start/程序"));
  platform::WinRegistry registry(platform::WinRegistry::StorePath(folder.Win("Tovu2014")));
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  registry.WriteString(platform::RegistryRoot::CurrentUser, key, "DeskTop", folder.Win(""));
  registry.WriteString(platform::RegistryRoot::CurrentUser, key, "Start Menu", folder.Win("start"));
  // The update reads its shell folders from the saved store, so this has to succeed before Run.
  ASSERT_TRUE(registry.Save());
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use(dialogs);
  // No hooks are given; the procedure tests each one before calling it.
  ASSERT_EQ(UpdateProcedure(files, {}).Run(folder.Win("Tovu2014")), UpdateProcedure::Result::Completed);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(built[i]);
    const std::string installed = FileBytes(folder.Linux("Tovu2014/" + InstalledName(files[i].row)));
    // Without this, an installed file and a built file that both failed to open would compare as
    // equal.
    EXPECT_GT(installed.size(), 0u);
    EXPECT_TRUE(installed == FileBytes(built[i]));  // not printed: megabytes
  }
  // The path is the "Start Menu" value, then "程序", then the release's program group.
  EXPECT_TRUE(std::filesystem::exists(folder.Linux("start/程序/Tovusys2015/Tovusys2015.desktop")));
}

}  // namespace
}  // namespace updater
