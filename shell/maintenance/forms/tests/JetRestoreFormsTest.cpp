// 数据恢复 of a backup the Windows suite made (a Jet file), driven through the restore
// dialog as a clerk does: the kind chosen with a click, 选择备份文件 clicked, the folder
// and the questions answered through the dialog service. The Jet backup is converted
// and restored (the live file then holds every row mdb-export reads from it); a cut one
// is refused with a message naming it and why, and nothing changes. Either way the
// dialog ends its job and the program's databases are open.

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/jet/tests/JetReadBack.h"
#include "platform/tests/ProgramWords.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/forms/Ufrm_ass_inforestore.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/maintenance/tests/JetRestoreFixture.h"
#include "platform/qt/tests/WindowWaits.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;
namespace jet = platform::jet::tests;

class JetRestoreForms : public testing::JetRestoreFixture {
 protected:
  // The restore dialog shown, the kind's button clicked, then 选择备份文件 clicked; the
  // folder and the questions (the connections closed? and closed indeed?), as many as
  // `questions`, answered beforehand.
  void RestoreThroughTheDialog(QRadioButton* Tfrm_ASS_InfoRestore::*kind, const std::string& folder, int questions) {
    shell.dialogs.Clear();
    shell.dialogs.AnswerFolder(folder);
    for (int question = 0; question < questions; ++question) shell.dialogs.Answer(MessageAnswer::Yes);
    Tfrm_ASS_InfoRestore restore(nullptr);
    restore.Waits = false;
    restore.show();
    restore.activateWindow();
    ASSERT_TRUE(platform::WaitUntilActive(&restore));
    // On the button's circle: the button is wider than its text, and only the circle
    // and the text take a click.
    QTest::mouseClick(restore.*kind, Qt::LeftButton, {}, QPoint(6, (restore.*kind)->height() / 2));
    ASSERT_TRUE((restore.*kind)->isChecked());
    QTest::mouseClick(restore.btn_SelectDir, Qt::LeftButton);
    EXPECT_EQ(restore.result(), QDialog::Accepted);
    EXPECT_TRUE(restore.isHidden());
    EXPECT_EQ(shell.dialogs.UnusedAnswers(), 0u);
  }
};

struct JetRestoreCase {
  const char* what;
  InfoRestore::Kind kind;
  QRadioButton* Tfrm_ASS_InfoRestore::*button;
  const char* liveName;
  const char* done;  // UTF-8
  int questionsWhenCut;  // a code library's backup is read before the second question
};
const JetRestoreCase kRestores[] = {
    {"subsystem", InfoRestore::Kind::SubSys, &Tfrm_ASS_InfoRestore::rdbtn_SubSys, "TOVU_DAT01.mdb", "子系统'TOVU_DAT01'库恢复成功！", 2},
    {"code library", InfoRestore::Kind::Dz, &Tfrm_ASS_InfoRestore::rdbtn_Dz, "TOVU_DZ.mdb", "代码库恢复成功！", 1},
};

TEST_F(JetRestoreForms, AJetBackupPickedInTheDialogIsConvertedAndRestored) {
  for (const JetRestoreCase& c : kRestores) {
    SCOPED_TRACE(c.what);
    const testing::JetBackup backup = PlaceJetBackup(c.kind, "test2V2003.mdb", false);
    const std::string original = jet::FileBytes(backup.linuxFile);
    RestoreThroughTheDialog(c.button, backup.folder, 2);
    EXPECT_EQ(testing::LastMessageText(shell.dialogs), Gbk(c.done));
    EXPECT_TRUE(shell.dialogs.ErrorReports().empty());
    EXPECT_TRUE(Connected());
    const std::string live = platform::WinPathToLinux(gGlobalVariant->DbPath + "\\" + c.liveName);
    EXPECT_EQ(jet::DifferenceFromExport(backup.linuxFile, live), "");
    EXPECT_TRUE(jet::FileBytes(backup.linuxFile) == original);
  }
}

TEST_F(JetRestoreForms, ACutJetBackupPickedInTheDialogIsRefusedByName) {
  for (const JetRestoreCase& c : kRestores) {
    SCOPED_TRACE(c.what);
    const testing::JetBackup backup = PlaceJetBackup(c.kind, "testV1997.mdb", true);
    const std::string live = gGlobalVariant->DbPath + "\\" + c.liveName;
    const std::string jetBefore = jet::FileBytes(backup.linuxFile), liveBefore = Bytes(live);
    RestoreThroughTheDialog(c.button, backup.folder, c.questionsWhenCut);
    EXPECT_EQ(testing::LastMessageText(shell.dialogs), Gbk("恢复失败！"));
    ASSERT_EQ(shell.dialogs.ErrorReports().size(), 1u);
    const std::string refusal = shell.dialogs.ErrorReports()[0];
    EXPECT_EQ(platform::tests::NotInProgramWords(refusal, platform::ShownPath(platform::LinuxPathToWin(backup.linuxFile))),
              "");
    EXPECT_NE(refusal.find(Gbk("不能转换为本系统的数据库")), std::string::npos) << platform::GbkToUtf8(refusal);
    EXPECT_TRUE(Bytes(live) == liveBefore);
    EXPECT_TRUE(jet::FileBytes(backup.linuxFile) == jetBefore);
    EXPECT_TRUE(Connected());
  }
}

}  // namespace
}  // namespace shell
