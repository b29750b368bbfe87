#pragma once
// Test fixture: an installation logged in as SA whose restores convert Jet files with
// the converting program of the build, and backups the Windows suite made (Jet files
// from the fixtures of the jet tests) placed where a restore picks them from a folder:
// a subsystem's TOVU_DAT.BAK in a folder of its own; a code library's TOVU_DZ.mdb in a
// backup made now, its TOVU_DZ.mdb replaced by the Jet file.

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/access/JetConversion.h"
#include "platform/access/TADOConnection.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/jet/tests/JetFixtures.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/InfoBackup.h"
#include "shell/maintenance/InfoRestore.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/tests/InstalledShell.h"

namespace shell::testing {

struct JetBackup {
  std::string folder;     // the backup's folder, Windows form, as the folder dialog gives it
  std::string linuxFile;  // the Jet file in it
};

class JetRestoreFixture : public ::testing::Test {
 protected:
  JetRestoreFixture() {
    platform::access::SetJetImportProgram(JET_IMPORT_PROGRAM);
    shell.Start();
    EXPECT_TRUE(shell.security->Login("sa", kSaPassword));
  }
  ~JetRestoreFixture() override { platform::access::SetJetImportProgram(""); }

  // The fixture `fixture` (cut within a page when `cut`) as the backup of `kind`.
  JetBackup PlaceJetBackup(InfoRestore::Kind kind, const char* fixture, bool cut) {
    namespace jet = platform::jet::tests;
    std::string bytes = jet::FileBytes(jet::Fixture(fixture));
    if (cut) bytes.resize(bytes.size() / 2 + 100);
    JetBackup backup;
    if (kind == InfoRestore::Kind::SubSys) {
      std::filesystem::create_directories(shell.temp.Linux("win"));
      backup.folder = shell.temp.Win("win");
    } else {
      InfoBackup([](const std::string&, const std::string& base) { return std::optional(DateFolderChoice("jet", base)); },
                 {}, 2026, 12, 15)
          .BackupDz(InfoBackup::BaseFolder(InfoBackup::Kind::Dz));
      backup.folder = shell.exeDir + platform::Gbk("Backup\\代码库备份\\jet");
    }
    const char* name = kind == InfoRestore::Kind::SubSys ? "\\TOVU_DAT.BAK" : "\\TOVU_DZ.mdb";
    backup.linuxFile = platform::WinPathToLinux(backup.folder + name);
    jet::WriteBytes(backup.linuxFile, bytes);
    return backup;
  }

  static std::string Bytes(const std::string& winPath) {
    std::string bytes;
    platform::ReadWholeFile(winPath, bytes);
    return bytes;
  }
  // The program's databases are open.
  static bool Connected() {
    return gSysConnection->Connected() && gDatConnection->Connected() && gDzConnection->Connected();
  }

  InstalledShell shell;
};

}  // namespace shell::testing
