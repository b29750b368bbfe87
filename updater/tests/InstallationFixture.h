#pragma once
// Test fixture: an installation of the older release in a temporary folder, reached
// through a mapped drive D:, with the carried files as small blobs, the current user's
// shell folders in the installation's key store and the older release's shortcuts.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/settings/WinRegistry.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "updater/CarriedFiles.h"

namespace updater::tests {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // Linux name -> bytes

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline unsigned ModeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The old installation's files that the update replaces, by their installed names.
inline Files OldProgramFiles() {
  return {{"TOVU2014.exe", "old main program"}, {"vkqblank.dll", "old blank database"},
          {"Winzur20", "old statistics program"}, {"WinZUR", "old launcher"},
          {"Brelon", "old cover tool"},           {"Tarnel", "old register tool"}};
}

class InstallationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDriveRoot('D', root.Linux("d"));
    fs::create_directories(root.Linux("desktop"));
    fs::create_directories(root.Linux("start/程序/Tovusys2014"));
    blobs = {"new main program " + std::string(3000, 'm'), "new blank database", "new statistics program",
             "new launcher", "new cover tool", "new register tool", "new comparison tool", "new converting program"};
    std::vector<std::string_view> views(blobs.begin(), blobs.end());
    files = CarriedFilesOf(views);
  }
  void TearDown() override { platform::ClearDriveRoots(); }

  // An installation of the older release at the Linux folder, with its log.
  void MakeInstallation(const std::string& folder, const std::string& log) {
    fs::create_directories(folder + "/public");
    fs::create_directories(folder + "/data");
    for (const auto& [name, bytes] : OldProgramFiles()) WriteBytes(folder + "/" + name, bytes);
    WriteBytes(folder + "/INSTALL.LOG", log);
    platform::WinRegistry registry(platform::WinRegistry::StorePath(platform::LinuxPathToWin(folder)));
    registry.Load();
    const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    registry.WriteString(platform::RegistryRoot::CurrentUser, key, "DeskTop", root.Win("desktop"));
    registry.WriteString(platform::RegistryRoot::CurrentUser, key, "Start Menu", root.Win("start"));
    ASSERT_TRUE(registry.Save());
    for (const char* name : OldShortcuts()) WriteBytes(root.Linux(name), "old shortcut");
  }

  // The older release's shortcuts, Linux names inside the test folder.
  static std::vector<const char*> OldShortcuts() {
    return {"desktop/Tovusys2014.lnk", "desktop/统计汇总系统Winzur 2014.lnk", "start/程序/Tovusys2014/卸载 Tovusys2014.lnk",
            "start/程序/Tovusys2014/Tovusys2014.lnk", "start/程序/Tovusys2014/统计汇总系统Winzur2014.lnk"};
  }

  // The carried files' installed names with their blobs.
  Files CarriedTargets() const {
    Files expected;
    for (const CarriedFile& file : files) expected[InstalledName(file.row)] = std::string(file.bytes);
    return expected;
  }

  // The plain files directly in the folder (not INSTALL.LOG), by name.
  static Files ProgramFiles(const std::string& folder) {
    Files found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_directory() || entry.path().filename() == "INSTALL.LOG") continue;
      found[entry.path().filename().string()] = ReadBytes(entry.path().string());
    }
    return found;
  }

  // The texts of the messages shown, in order (error reports included).
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const platform::MessageRequest& m : dialogs.Messages()) texts.push_back(platform::GbkToUtf8(m.text));
    return texts;
  }

  platform::TempTestFolder root;
  std::vector<std::string> blobs;
  std::vector<CarriedFile> files;
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService scopedDialogs{dialogs};
};

}  // namespace updater::tests
