// Restores of backups the Windows suite made (Jet files): a subsystem's TOVU_DAT.BAK and
// a code library's TOVU_DZ.mdb are converted into a temporary file and restored from it
// by the checked path, the live file then holding every row mdb-export reads from the
// original; a cut Jet file is refused with a message naming it and the reason, and
// nothing changes. The Jet file itself is only read.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/access/JetConversion.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/jet/tests/JetReadBack.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/InfoBackup.h"
#include "shell/maintenance/InfoRestore.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/maintenance/tests/JetRestoreFixture.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;
namespace jet = platform::jet::tests;

class JetBackupRestore : public testing::JetRestoreFixture {
 protected:
  // The fixture as the backup of `kind`, its folder picked in the next folder dialog;
  // the Jet file's Linux path.
  std::string PickJetBackup(InfoRestore::Kind kind, const char* fixture, bool cut) {
    const testing::JetBackup backup = PlaceJetBackup(kind, fixture, cut);
    shell.dialogs.Clear();
    shell.dialogs.AnswerFolder(backup.folder);
    return backup.linuxFile;
  }
  InfoRestore Restore(std::optional<std::string> listed) {
    InfoRestore::Hooks hooks;
    hooks.backupList = [listed](const std::string&) { return listed; };
    return InfoRestore(hooks);
  }
  std::string LastText() { return testing::LastMessageText(shell.dialogs); }
};

// The two restores of a Jet backup, each from a picked folder.
struct JetRestoreCase {
  const char* what;
  InfoRestore::Kind kind;
  const char* liveName;
  const char* backupName;
  const char* fixture;
  const char* done;  // UTF-8
};
const JetRestoreCase kRestores[] = {
    {"subsystem", InfoRestore::Kind::SubSys, "TOVU_DAT01.mdb", "TOVU_DAT.BAK", "testV1997.mdb",
     "子系统'TOVU_DAT01'库恢复成功！"},
    {"code library", InfoRestore::Kind::Dz, "TOVU_DZ.mdb", "TOVU_DZ.mdb", "test2V2003.mdb", "代码库恢复成功！"},
};

TEST_F(JetBackupRestore, AJetBackupIsConvertedAndRestoredRowForRow) {
  for (const JetRestoreCase& c : kRestores) {
    SCOPED_TRACE(c.what);
    const std::string live = gGlobalVariant->DbPath + "\\" + c.liveName;
    const std::string jetFile = PickJetBackup(c.kind, c.fixture, false);
    const std::string original = jet::FileBytes(jetFile);
    shell.dialogs.Answer(MessageAnswer::Yes);
    shell.dialogs.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Restore(std::nullopt).RestoreFromFolder(c.kind), InfoRestore::Outcome::Close);
    EXPECT_EQ(LastText(), Gbk(c.done));
    EXPECT_TRUE(shell.dialogs.ErrorReports().empty());
    EXPECT_TRUE(Connected());
    EXPECT_EQ(jet::DifferenceFromExport(jetFile, platform::WinPathToLinux(live)), "");
    EXPECT_TRUE(jet::FileBytes(jetFile) == original);
  }
}

// A cut Jet backup in either path: the message names the file and why it could not be
// converted, "恢复失败！" follows, and the live file, the Jet file and the connections
// stay as they were.
TEST_F(JetBackupRestore, ACutJetBackupIsRefusedAndChangesNothing) {
  for (const JetRestoreCase& c : kRestores) {
    SCOPED_TRACE(c.what);
    const std::string live = gGlobalVariant->DbPath + "\\" + c.liveName;
    const std::string jetFile = PickJetBackup(c.kind, "testUnicodeCompV2003.mdb", true);
    const std::string jetBefore = jet::FileBytes(jetFile), liveBefore = Bytes(live);
    shell.dialogs.Answer(MessageAnswer::Yes);
    shell.dialogs.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Restore(std::nullopt).RestoreFromFolder(c.kind), InfoRestore::Outcome::Close);
    EXPECT_EQ(LastText(), Gbk("恢复失败！"));
    ASSERT_EQ(shell.dialogs.ErrorReports().size(), 1u);
    const std::string refusal = shell.dialogs.ErrorReports()[0];
    EXPECT_EQ(platform::tests::NotInProgramWords(refusal, c.backupName), "");
    EXPECT_NE(refusal.find(Gbk("不能转换为本系统的数据库")), std::string::npos) << platform::GbkToUtf8(refusal);
    EXPECT_NE(refusal.find(Gbk("不完整")), std::string::npos) << platform::GbkToUtf8(refusal);
    EXPECT_TRUE(Bytes(live) == liveBefore);
    EXPECT_TRUE(jet::FileBytes(jetFile) == jetBefore);
    EXPECT_TRUE(Connected());
  }
}

}  // namespace
}  // namespace shell
