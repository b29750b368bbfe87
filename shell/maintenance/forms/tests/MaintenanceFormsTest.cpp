// The maintenance dialogs offscreen, driven as a user drives them: the backup folder's
// name, the backup list, the information clear and the system environment, with their
// questions answered by the scripted dialog service.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/files/FileFaultSeam.h"
#include "platform/files/ShownPath.h"
#include "platform/qt/QtText.h"
#include "platform/qt/TickGrid.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/maintenance/BackupRcd.h"
#include "shell/maintenance/forms/Ufrm_ass_backuplist.h"
#include "shell/maintenance/forms/Ufrm_ass_info_purge.h"
#include "shell/maintenance/forms/Ufrm_ass_setdatefolder.h"
#include "shell/maintenance/forms/Ufrm_ass_sysenv.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/mainwindow/Ufrm_mediaplay.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::MessageAnswer;
using platform::Text;
using platform::access::QuoteIdentifier;

// Records what the music form asks of its player.
class PlayerCallLog : public MusicPlayer {
 public:
  // The log belongs to the fixture, because the music form takes the player over in a unique_ptr;
  // the vector must therefore outlive the player.
  explicit PlayerCallLog(std::vector<std::string>& calls) : calls_(calls) {}
  bool Close() override { return Note("Close"); }
  bool SetFileName(const std::string& winPath) override { return Note("SetFileName " + winPath); }
  bool Open() override { return Note("Open"); }
  bool Play() override { return Note("Play"); }
  bool Stop() override { return Note("Stop"); }
  // The callback is dropped and left out of the log, so this player reports no end of a tune and
  // the expected call lists hold commands alone.
  void SetNotify(std::function<void()>) override {}

 private:
  // Answers true for every command, so the caller goes through its whole sequence as if the player
  // had obeyed; the entries stand in the order of the calls.
  bool Note(const std::string& call) {
    calls_.push_back(call);
    return true;
  }
  std::vector<std::string>& calls_;
};

// Each test gets an installation of its own, started and logged in before its body runs. The
// helpers work through the global connection and settings, so they are called only after that.
class MaintenanceForms : public ::testing::Test {
 protected:
  MaintenanceForms() {
    shell.Start();
    // An EXPECT, since an ASSERT returns from its function and cannot stand in a constructor.
    // After a failed login the body still runs, with the test already marked as failed.
    EXPECT_TRUE(shell.security->Login("sa", testing::kSaPassword));
  }
  std::vector<std::string> MessageTexts() {
    return testing::TextsOfMessages(shell.dialogs);
  }
  // The sets A01 (basic), A02 and A03 with one row each.
  void AddSets() {
    // The rows already there go first: the tests count on exactly three sets in the clear list and
    // in the progress bar's maximum.
    gDatConnection->Execute("DELETE FROM stan");
    const char* const sets[][3] = {{"A01", "基本情况", "1"}, {"A02", "简历", ""}, {"A03", "奖惩", ""}};
    for (const auto& set : sets) {
      // The name alone goes through Gbk and QuoteText, being Chinese text written as UTF-8 here;
      // the code and fpict are plain ASCII literals and are put between quotes directly.
      gDatConnection->Execute("INSERT INTO stan (fcode, fmode, fname, fpict) VALUES ('" + std::string(set[0]) +
                              "', '2', " + platform::access::QuoteText(Gbk(set[1])) + ", '" + set[2] + "')");
      // Deleting from stan drops no table, so a second call of AddSets in one test would fail here
      // on a table that exists.
      gDatConnection->Execute("CREATE TABLE " + QuoteIdentifier(set[0]) + " (A0000 varchar(20))");
      gDatConnection->Execute("INSERT INTO " + QuoteIdentifier(set[0]) + " (A0000) VALUES ('p1')");
    }
    // Read after the inserts, so that what the program keeps about the sets comes from the new
    // stan rows.
    gGlobalVariant->ReadSpecialFields(gDatConnection);
  }
  // Count(*) gives one row even for an empty table, so the field is read without a check for the
  // end; the alias n gives the count a name to be found by.
  int Rows(const char* table) {
    platform::access::TADOQuery query;
    query.SetConnection(gDatConnection);
    query.SQL().Add("SELECT Count(*) AS n FROM " + QuoteIdentifier(table));
    query.Open();
    return query.FieldByName("n")->AsInteger();
  }

  // As the base fixture's member it is built before the members of SysEnvForm and destroyed after
  // them, and the dialogs, local to the tests, are gone before either.
  testing::InstalledShell shell;
};

TEST_F(MaintenanceForms, TheFolderNameDialogTakesATypedNameOrAPickedFolder) {
  Tfrm_ASS_SetDateFolder dialog(nullptr, Gbk("2026年12月15日"), "C:\\TOVU\\Backup\\TOVU_DAT01");
  EXPECT_EQ(dialog.windowTitle(), Text("备份目录名"));
  EXPECT_EQ(dialog.edt_Folder->text(), Text("2026年12月15日"));
  EXPECT_FALSE(dialog.FolderSelected());

  // At most 15 characters are typed, what the list of named backups holds; a name
  // leaving its folder is refused there.
  dialog.edt_Folder->clear();
  // Forty characters are sent as key events and 15 remain; the rest are dropped as they are typed.
  QTest::keyClicks(dialog.edt_Folder, QString(40, 'x'));
  EXPECT_EQ(dialog.edt_Folder->text().size(), 15);
  dialog.edt_Folder->setText("..\\up");
  dialog.btn_Ok->click();
  // Rejected is also the result of a dialog nobody has closed, so the one message below is what
  // shows that OK was pressed and refused.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(shell.dialogs.Messages().size(), 1u);

  // A picked folder is shown whole, however long, as the user knows it, and edited
  // before OK it is both texts as typed.
  const std::string picked = "D:\\" + std::string(60, 'p');
  const std::string shown = platform::ShownPath(picked);
  shell.dialogs.AnswerFolder(picked);
  dialog.btn_SelectFolder->click();
  EXPECT_EQ(platform::ToGbk(dialog.edt_Folder->text()), shown);
  EXPECT_FALSE(dialog.edt_Folder->text().contains('\\'));
  EXPECT_TRUE(dialog.FolderSelected());
  // The cursor stands at the end after the path is put in the field, so the key appends: the text
  // becomes the shown path and a 2.
  QTest::keyClicks(dialog.edt_Folder, "2");
  dialog.btn_Ok->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The text no longer equals the path shown for the picked folder, so name and base folder both
  // come from the field and not from the folder picked.
  EXPECT_EQ(dialog.FolderName(), shown + "2");
  EXPECT_EQ(dialog.BaseFolder(), shown + "2");
}

// A picked folder left as shown is the folder picked, in the form the backup records
// keep.
TEST_F(MaintenanceForms, ThePickedFolderShowsAsALinuxPathAndIsTakenAsPicked) {
  // Made as "Picked" and answered below as "PICKED": the field shows the spelling on disk, which
  // can be found only if the folder exists, while BaseFolder keeps the spelling of the answer.
  std::filesystem::create_directories(shell.Linux("Picked"));
  Tfrm_ASS_SetDateFolder dialog(nullptr, Gbk("2026年12月15日"), shell.exeDir + "Backup");
  dialog.show();
  shell.dialogs.AnswerFolder(shell.exeDir + "PICKED");
  QTest::mouseClick(dialog.btn_SelectFolder, Qt::LeftButton);
  EXPECT_EQ(dialog.edt_Folder->text().toStdString(), shell.Linux("Picked"));
  QTest::mouseClick(dialog.btn_Ok, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.BaseFolder(), shell.exeDir + "PICKED");
}

TEST_F(MaintenanceForms, TheBackupListChoosesAndDeletes) {
  ASSERT_TRUE(SaveBackupRecord("TOVU_DAT01", "first", "C:\\b\\first"));
  ASSERT_TRUE(SaveBackupRecord("TOVU_DAT02", "other", "C:\\b\\other"));
  // The apostrophe is there on purpose: name and path must come back unchanged from the records.
  // The record of TOVU_DAT02, saved between the two, must not appear in the list.
  ASSERT_TRUE(SaveBackupRecord("TOVU_DAT01", "it's", "C:\\b\\it's"));
  Tfrm_ASS_BackupList list(nullptr, "TOVU_DAT01");
  EXPECT_EQ(list.windowTitle(), Text("子系统备份清单"));
  ASSERT_EQ(list.ListView->topLevelItemCount(), 2);
  EXPECT_EQ(list.ListView->topLevelItem(0)->text(0), "first");
  EXPECT_EQ(list.ListView->topLevelItem(1)->text(0), "it's");

  // No row is current in a new list, so OK and Delete each give the same message and the dialog
  // stays unaccepted; hence a vector of two equal texts.
  list.btn_Ok->click();
  list.btn_Delete->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>(2, Gbk("请选择一备份日期！")));
  EXPECT_EQ(list.result(), QDialog::Rejected);

  list.ListView->setCurrentItem(list.ListView->topLevelItem(0));
  // The answer is queued before the click, because the question is asked and answered inside it.
  shell.dialogs.Answer(MessageAnswer::Yes);
  list.btn_Delete->click();
  ASSERT_EQ(list.ListView->topLevelItemCount(), 1);

  // With "first" gone, row 0 is now "it's", and BackupPath gives that record's folder.
  list.ListView->setCurrentItem(list.ListView->topLevelItem(0));
  list.btn_Ok->click();
  EXPECT_EQ(list.result(), QDialog::Accepted);
  EXPECT_EQ(list.BackupPath(), "C:\\b\\it's");
  // A second list, built afresh, also has one row, so the record itself was deleted and not just
  // its line in the first dialog.
  EXPECT_EQ(Tfrm_ASS_BackupList(nullptr, "TOVU_DAT01").ListView->topLevelItemCount(), 1);
}

TEST_F(MaintenanceForms, TheClearListTicksByClickAndCtrlAAndColoursTickedRows) {
  AddSets();
  Tfrm_ASS_Info_Purge purge(nullptr);
  // The grid needs its proper size before the click below: visualRect must give a place for row 1
  // that lies inside the viewport.
  purge.resize(purge.sizeHint());
  purge.show();
  // setFocus on the grid further down takes effect only in the active window.
  QApplication::setActiveWindow(&purge);
  platform::TickGrid* grid = purge.Grid;
  // The cast is unchecked and holds only while the grid has the list model set directly, with no
  // proxy between them.
  auto* model = static_cast<InfoPurgeListModel*>(grid->model());
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), Text("汉字描述"));
  EXPECT_FALSE(purge.Panel3->isVisible());

  // The click goes to the viewport, which is what receives a view's mouse events and whose
  // coordinates visualRect uses. Row 1 is the second set, A02.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(1, 0)).center());
  EXPECT_EQ(purge.Logic().TickedCodes(), std::vector<std::string>{"A02"});
  EXPECT_TRUE(model->RowTicked(1));
  // A ticked row has a colour of its own, in column 2 as well, which was not clicked; an unticked
  // row gives an invalid value, which leaves the view its usual background.
  EXPECT_EQ(model->data(model->index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(0xD8, 0xEF, 0xEE));
  EXPECT_FALSE(model->data(model->index(0, 2), Qt::BackgroundRole).isValid());

  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(purge.Logic().TickedCodes(), (std::vector<std::string>{"A01", "A02", "A03"}));
  purge.btn_UnSelectAll->click();
  EXPECT_TRUE(purge.Logic().TickedCodes().empty());
  EXPECT_FALSE(model->RowTicked(1));
  purge.btn_SelectAll->click();
  EXPECT_EQ(purge.Logic().TickedCodes().size(), 3u);
}

TEST_F(MaintenanceForms, ClearingTheBasicSetStaysOpenAndOtherSetsClose) {
  AddSets();
  {
    Tfrm_ASS_Info_Purge purge(nullptr);
    purge.show();
    // ToggleCurrent ticks the record the list stands on, so Locate has to come first.
    purge.Logic().List().Locate("FCODE", platform::Variant(std::string("A01")), {});
    purge.Logic().ToggleCurrent();
    // The basic set asks twice, another set once, as the single answer for A03 below shows.
    shell.dialogs.Answer(MessageAnswer::Yes);
    shell.dialogs.Answer(MessageAnswer::Yes);
    purge.btn_Clear->click();
    EXPECT_TRUE(purge.isVisible());
    EXPECT_FALSE(purge.Panel3->isVisible());
    // Only A01 is ticked, yet the bar runs to 3 and all three tables end empty: clearing the basic
    // set clears the others with it. Counts are not negative, so a sum of 0 means 0 in each.
    EXPECT_EQ(purge.ProgressBar1->maximum(), 3);
    EXPECT_EQ(Rows("A01") + Rows("A02") + Rows("A03"), 0);
  }
  // The first clear emptied A03, so a row is put back to give the second one something to remove.
  gDatConnection->Execute("INSERT INTO A03 (A0000) VALUES ('p2')");
  // Forgets the first run's messages, so that the last text checked below belongs to the second.
  shell.dialogs.Clear();
  Tfrm_ASS_Info_Purge purge(nullptr);
  purge.show();
  purge.Logic().List().Locate("FCODE", platform::Variant(std::string("A03")), {});
  purge.Logic().ToggleCurrent();
  shell.dialogs.Answer(MessageAnswer::Yes);
  purge.btn_Clear->click();
  EXPECT_EQ(purge.result(), QDialog::Accepted);
  EXPECT_FALSE(purge.isVisible());
  EXPECT_EQ(Rows("A03"), 0);
  EXPECT_EQ(MessageTexts().back(), Gbk("清除完毕！"));
}

// Adds a music form with a logging player. The dialog is not handed the form, yet its commands
// arrive in playerCalls, so the form must exist before the dialog applies anything.
class SysEnvForm : public MaintenanceForms {
 protected:
  SysEnvForm() {
    music = std::make_unique<Tfrm_MediaPlay>(std::make_unique<PlayerCallLog>(playerCalls));
    // Set in memory only, before any dialog is built: the dialog fills its fields from these
    // globals when constructed, so a test that wants other values sets them first.
    gGlobalVariant->MusicFile = "C:\\music\\bg.mp3";
    gGlobalVariant->MusicSwitch = true;
  }
  std::string IniText() { return shell.temp.ReadText("inst/Tovu.ini"); }

  // Declared before music, because members are destroyed in reverse order and the player inside
  // music holds a reference to this vector.
  std::vector<std::string> playerCalls;
  std::unique_ptr<Tfrm_MediaPlay> music;
};

TEST_F(SysEnvForm, OpensWithTheSettingsAndApplyOnlyForAChange) {
  gGlobalVariant->UserUnit = Gbk("老干部局");
  Tfrm_ASS_SysEnv env(nullptr);
  EXPECT_EQ(env.windowTitle(), Text("系统环境"));
  EXPECT_EQ(env.edt_UserUnit->text(), Text("老干部局"));
  EXPECT_EQ(platform::ToGbk(env.edt_MusicFile->text()), platform::ShownPath("C:\\music\\bg.mp3"));
  EXPECT_TRUE(env.rb_MusicOn->isChecked());
  EXPECT_TRUE(env.edt_SysName->isReadOnly());
  // isHidden and not isVisible: this dialog is never shown, so every widget in it would count as
  // not visible, while isHidden is true only for a child hidden expressly.
  for (QWidget* hidden : std::vector<QWidget*>{env.edt_ServerName, env.lbl_ServerName, env.edt_ZURPath,
                                               env.btn_SelectZURPath, env.edt_RMBPath, env.btn_SelectRMBDir})
    EXPECT_TRUE(hidden->isHidden());
  EXPECT_FALSE(env.btn_Apply->isEnabled());

  // Blanks around the unit are no change: the field is compared without them, so Apply stays
  // disabled.
  env.edt_UserUnit->setText(Text("  老干部局 "));
  EXPECT_FALSE(env.btn_Apply->isEnabled());
  // Off enables Apply and back on disables it again, so the fields are compared with the values in
  // force; it is not enough that something was once touched.
  env.rb_MusicOff->click();
  EXPECT_TRUE(env.btn_Apply->isEnabled());
  env.rb_MusicOn->click();
  EXPECT_FALSE(env.btn_Apply->isEnabled());

  // OK without a change stores nothing and leaves the music alone.
  const std::string ini = IniText();
  env.btn_OK->click();
  EXPECT_EQ(env.result(), QDialog::Accepted);
  EXPECT_EQ(IniText(), ini);
  EXPECT_TRUE(playerCalls.empty());
}

TEST_F(SysEnvForm, ApplySwitchesTheMusicAndCancelKeepsWhatWasApplied) {
  Tfrm_ASS_SysEnv env(nullptr);
  env.rb_MusicOff->click();
  env.btn_Apply->click();
  EXPECT_FALSE(env.btn_Apply->isEnabled());
  // The fixture starts with the music on, so switching it off stops the tune and then closes the
  // file.
  EXPECT_EQ(playerCalls, (std::vector<std::string>{"Stop", "Close"}));
  EXPECT_FALSE(gGlobalVariant->MusicSwitch);

  playerCalls.clear();
  shell.dialogs.AnswerFile("C:\\music\\new.mp3");
  env.btn_SelectMusicFile->click();
  // Questions holds several kinds of request; the pointer is null if the last one was not for a
  // file, and the ASSERT stops the test before it is used.
  const auto* request = std::get_if<platform::FileRequest>(&shell.dialogs.Questions().back());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->initialDir, gGlobalVariant->ExePath + "Music");
  EXPECT_TRUE(env.btn_Apply->isEnabled());
  env.rb_MusicOn->click();
  env.btn_Apply->click();
  // Close comes first even though the music is already off, then the new file is set, opened and
  // played. The player gets the path as it was picked, before the upper-casing seen in the stored
  // settings.
  EXPECT_EQ(playerCalls, (std::vector<std::string>{"Close", "SetFileName C:\\music\\new.mp3", "Open", "Play"}));
  env.btn_Cancel->click();

  // A separate object filled from the ini file, so the values checked are those written to disk
  // and not those in memory. Cancel came after Apply and has taken nothing back.
  CGlobalVariant stored(shell.exeDir + "Tovu2015");
  stored.ReadIni();
  EXPECT_TRUE(stored.MusicSwitch);
  EXPECT_EQ(stored.MusicFile, "C:\\MUSIC\\NEW.MP3");
}

// The music file shows as the user knows it; the setting keeps the form it is stored
// in unless the user types another path.
TEST_F(SysEnvForm, TheMusicFileShowsAsALinuxPathAndIsStoredAsBefore) {
  const std::string opening = shell.exeDir + "tunes\\bg.mp3";
  gGlobalVariant->MusicFile = opening;
  Tfrm_ASS_SysEnv env(nullptr);
  env.show();
  EXPECT_EQ(env.edt_MusicFile->text().toStdString(), shell.Linux("tunes/bg.mp3"));
  // The field's text differs from the stored path in form, and that alone must not count as a
  // change.
  EXPECT_FALSE(env.btn_Apply->isEnabled());
  QTest::mouseClick(env.rb_MusicOff, Qt::LeftButton);
  QTest::mouseClick(env.btn_Apply, Qt::LeftButton);
  // Applying the switch stores the other settings too; the file must keep its Windows form and not
  // take on the Linux path in the field.
  EXPECT_EQ(gGlobalVariant->MusicFile, opening);

  shell.dialogs.AnswerFile(shell.exeDir + "tunes\\new.mp3");
  QTest::mouseClick(env.btn_SelectMusicFile, Qt::LeftButton);
  EXPECT_EQ(env.edt_MusicFile->text().toStdString(), shell.Linux("tunes/new.mp3"));
  QTest::mouseClick(env.btn_Apply, Qt::LeftButton);
  EXPECT_EQ(gGlobalVariant->MusicFile, shell.exeDir + "tunes\\new.mp3");

  env.edt_MusicFile->setFocus();
  // Everything is selected so that the typed path replaces the old one; matching no shown path, it
  // is stored just as typed.
  env.edt_MusicFile->selectAll();
  QTest::keyClicks(env.edt_MusicFile, "/srv/music/x.mp3");
  QTest::mouseClick(env.btn_Apply, Qt::LeftButton);
  EXPECT_EQ(gGlobalVariant->MusicFile, "/srv/music/x.mp3");
}

// Settings that could not be stored leave "应用" enabled for another try.
TEST_F(SysEnvForm, AFailedApplyCanBeTriedAgain) {
  Tfrm_ASS_SysEnv env(nullptr);
  env.edt_MusicFile->setText("C:\\music\\x.mp3");
  {
    // The fault lasts for this block only, so the second try below meets a working file system.
    platform::TFileFaultScope fault({.Step = 1});
    // The slot is called directly and not through a click, since Qt does not support an exception
    // passing through its signal delivery.
    EXPECT_ANY_THROW(env.btn_ApplyClick());
  }
  EXPECT_TRUE(env.btn_Apply->isEnabled());
  env.btn_ApplyClick();
  EXPECT_FALSE(env.btn_Apply->isEnabled());
  CGlobalVariant stored(shell.exeDir + "Tovu2015");
  stored.ReadIni();
  EXPECT_EQ(stored.MusicFile, "C:\\MUSIC\\X.MP3");
}

// A using unit typed longer than the table takes stops at its length, and 应用 stores
// it.
TEST_F(SysEnvForm, TheUnitTakesNoMoreThanTheTableHolds) {
  Tfrm_ASS_SysEnv env(nullptr);
  env.show();
  env.edt_UserUnit->setFocus();
  env.edt_UserUnit->selectAll();
  // 264 must not be less than kSysEnvTextLength, or the limit is not reached. The letter u takes
  // one byte in GBK, so the characters in the field and the bytes stored are the same number.
  QTest::keyClicks(env.edt_UserUnit, QString(264, QChar('u')));
  EXPECT_EQ(env.edt_UserUnit->text().size(), static_cast<int>(kSysEnvTextLength));
  QTest::mouseClick(env.btn_Apply, Qt::LeftButton);
  EXPECT_FALSE(env.btn_Apply->isEnabled());
  EXPECT_EQ(gGlobalVariant->UserUnit, std::string(kSysEnvTextLength, 'u'));
}

TEST_F(SysEnvForm, TheHiddenFolderChoicesCheckTheirProgram) {
  std::filesystem::create_directories(shell.Linux("zur"));
  // The folder holds the program the first choice looks for and no Pravik.EXE, so the same folder
  // is accepted there and refused by the second choice, with a message naming the file it lacks.
  shell.temp.WriteText("inst/zur/WinZUR", "program");
  Tfrm_ASS_SysEnv env(nullptr);
  shell.dialogs.AnswerFolder(shell.exeDir + "zur");
  env.btn_SelectZURPath->click();
  EXPECT_EQ(platform::ToGbk(env.edt_ZURPath->text()), shell.Linux("zur"));
  EXPECT_TRUE(env.btn_Apply->isEnabled());
  shell.dialogs.AnswerFolder(shell.exeDir + "zur");
  env.btn_SelectRMBDir->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Gbk("您所选择的目录中") + shell.Linux("zur/Pravik.EXE") +
                                                      Gbk("不存在！")});
}

TEST_F(SysEnvForm, AnotherServerNameClosesTheDialogToEndTheProgram) {
  Tfrm_ASS_SysEnv env(nullptr);
  // The field is hidden, so no key or click can reach it; setText still signals the change that
  // enables Apply.
  env.edt_ServerName->setText("server2");
  EXPECT_TRUE(env.btn_Apply->isEnabled());
  env.btn_OK->click();
  // The result is Rejected, as after Cancel, so a caller has to ask ProgramEnds to tell the two
  // apart.
  EXPECT_TRUE(env.ProgramEnds());
  EXPECT_EQ(env.result(), QDialog::Rejected);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Gbk("服务器地址已更改！请用户重新启动应用程序！")});
}

}  // namespace
}  // namespace shell
