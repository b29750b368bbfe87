/*
 * Drives the real window against a temporary installation, with a scripted dialog service giving
 * the answers and recording the messages. A click runs its handler to the end before click()
 * returns, so the results can be checked on the next line. The tests follow the path from the
 * typed or browsed folder through the update to the files on disk, and also cover a stopped
 * update, the texts and the layout.
 */
#include "updater/forms/Tfrm_Main.h"

#include <QApplication>
#include <QStatusBar>

#include <string>

#include <gtest/gtest.h>

#include "platform/files/FileFaultSeam.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ShownTexts.h"
#include "updater/tests/InstallationFixture.h"

namespace updater::tests {
namespace {

using SeltorWindowTest = InstallationFixture;

// The folder is typed with a trailing backslash, and the update still ends in D:\Tovu2015. The
// closed window is a local object, so its status bar can still be read.
TEST_F(SeltorWindowTest, TheDialogRunsAnUpdateAndClosesAfterDone) {
  MakeInstallation(root.Linux("d/Tovu2014"), "Dir: D:\\Tovu2014\r\n");
  Tfrm_Main window(files);
  window.show();
  window.edt_Path->setText("D:\\Tovu2014\\");
  window.btn_Ok->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"完成"});
  EXPECT_EQ(window.StatusBar1->currentMessage(), platform::Text("更新完成"));
  EXPECT_EQ(ProgramFiles(root.Linux("d/Tovu2015")), CarriedTargets());
}

// No installation is made, so the run stops at the missing folder. The enabled button shows that
// the handler gives the controls back after a stop too.
TEST_F(SeltorWindowTest, AStoppedUpdateLeavesTheDialogOpen) {
  Tfrm_Main window(files);
  window.show();
  window.edt_Path->setText("D:\\Nowhere");
  window.btn_Ok->click();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.btn_Ok->isEnabled());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"文件夹“D:\\Nowhere”不存在"});
  window.btn_Cancel->click();
  EXPECT_FALSE(window.isVisible());
}

// A file that cannot be written stops the update; the status then no longer names a
// file as being updated.
TEST_F(SeltorWindowTest, AStoppedUpdateTakesTheFileInProgressOutOfTheStatus) {
  // Which file step falls inside the replacing of a file is not fixed here, so the loop fails step
  // 1, then 2, and so on until one does. The limit of 500 ends a search that finds none.
  for (uint64_t step = 1;; ++step) {
    ASSERT_LT(step, 500u) << "no step failed while a file was being updated";
    // The round before may have left the folder half updated or renamed, so the whole drive folder
    // goes.
    fs::remove_all(root.Linux("d"));
    MakeInstallation(root.Linux("d/Tovu2014"), "Dir: D:\\Tovu2014\r\n");
    dialogs.Clear();
    Tfrm_Main window(files);
    window.show();
    window.edt_Path->setText("D:\\Tovu2014\\");
    // Stays true once a file has been named, because the status text itself is gone by the time it
    // is checked.
    bool updating = false;
    QObject::connect(window.StatusBar1, &QStatusBar::messageChanged,
                     [&](const QString& text) { updating = updating || text.startsWith(platform::Text("正在更新：")); });
    {
      // The inner block lifts the fault before the checks and before the next round builds its
      // installation.
      platform::TFileFaultScope fault({.Step = step});
      window.btn_Ok->click();
    }
    // Passes over a step that failed before a file was named, and one whose failure did not keep
    // the update from completing and closing the window.
    if (!updating || !window.isVisible()) continue;
    EXPECT_EQ(dialogs.ErrorReports().size(), 1u);
    EXPECT_EQ(window.StatusBar1->currentMessage(), QString());
    return;
  }
}

TEST_F(SeltorWindowTest, BrowseStartsAtTheTypedFolderAndTakesTheChosenOne) {
  Tfrm_Main window(files);
  // The answers are used in order: the first click gets a folder, the second a cancelled dialog.
  dialogs.AnswerFolder(std::string("D:\\Chosen"));
  dialogs.AnswerFolder(std::nullopt);
  window.btn_Browse->click();
  EXPECT_EQ(window.edt_Path->text(), "D:\\Chosen");
  window.btn_Browse->click();  // cancelled: the text stays
  EXPECT_EQ(window.edt_Path->text(), "D:\\Chosen");
  ASSERT_EQ(dialogs.Questions().size(), 2u);
  const auto& first = std::get<platform::FolderRequest>(dialogs.Questions()[0]);
  EXPECT_EQ(platform::GbkToUtf8(first.caption), "请选择Data路径");
  EXPECT_EQ(first.root, "");
  EXPECT_EQ(first.initial, "C:\\Tovu2014");
}

TEST_F(SeltorWindowTest, AFolderBrowsedOnADriveIsUpdatedAsTyped) {
  MakeInstallation(root.Linux("d/Tovu2014"), "Dir: D:\\Tovu2014\r\n");
  Tfrm_Main window(files);
  window.show();
  // The file dialog answers with the folder's own path, without the drive.
  dialogs.AnswerFolder(platform::LinuxPathToWin(root.Linux("d/Tovu2014")));
  window.btn_Browse->click();
  EXPECT_EQ(window.edt_Path->text(), "D:\\Tovu2014");
  window.btn_Ok->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"完成"});
  EXPECT_EQ(ProgramFiles(root.Linux("d/Tovu2015")), CarriedTargets());
  // The log names the new folder, which shows that the browsed path was taken as one at the root
  // of drive D: and renamed.
  EXPECT_EQ(ReadBytes(root.Linux("d/Tovu2015/INSTALL.LOG")), "Dir: D:\\Tovu2015\r\n");
}

// A folder browsed outside every drive reads as the Linux path it is, and is updated.
TEST_F(SeltorWindowTest, AFolderBrowsedOutsideTheDrivesReadsAsItsLinuxPath) {
  MakeInstallation(root.Linux("elsewhere/Tovu2014"), "Dir: C:\\Tovu2014\r\n");
  Tfrm_Main window(files);
  window.show();
  dialogs.AnswerFolder(platform::LinuxPathToWin(root.Linux("elsewhere/Tovu2014")));
  window.btn_Browse->click();
  EXPECT_EQ(window.edt_Path->text().toStdString(), root.Linux("elsewhere/Tovu2014"));
  window.btn_Ok->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"完成"});
  // The files are new but the folder keeps its 2014 name, as it does not lie at the root of a
  // drive.
  EXPECT_EQ(ProgramFiles(root.Linux("elsewhere/Tovu2014")), CarriedTargets());
}

TEST_F(SeltorWindowTest, TextsAndScreenshot) {
  Tfrm_Main window(files);
  window.show();
  window.StatusBar1->showMessage(platform::Text("正在更新：Brelon.dll ..."));
  QApplication::processEvents();
  EXPECT_EQ(window.windowTitle(), platform::Text("Tovusys更新程序"));
  EXPECT_EQ(window.Label1->text(), platform::Text("请选择Tovusys2014所在的目录："));
  EXPECT_EQ(window.GroupBox1->title(), platform::Text("请选择目录"));
  EXPECT_EQ(window.edt_Path->text(), "C:\\Tovu2014");
  EXPECT_EQ(window.btn_Browse->text(), platform::Text("浏览"));
  EXPECT_EQ(window.btn_Ok->text(), platform::Text("更新"));
  EXPECT_EQ(window.btn_Cancel->text(), platform::Text("取消"));
  EXPECT_TRUE(platform::ShownTexts(&window).contains(platform::Text("把2014版软件更新至2015版")));
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  // Every control inside the window, none over another.
  const QList<QWidget*> controls = {window.Panel1, window.Label1,     window.GroupBox1,
                                    window.btn_Ok, window.btn_Cancel, window.StatusBar1};
  // These controls are direct children of the window, so their geometries share its coordinates.
  // edt_Path and btn_Browse sit inside GroupBox1 and are left out for that reason.
  for (QWidget* control : controls) EXPECT_TRUE(window.rect().contains(control->geometry())) << control->objectName().toStdString();
  // Starting j at i + 1 compares each pair once and no control with itself: 6 controls make 15
  // pairs.
  for (int i = 0; i < controls.size(); ++i) {
    for (int j = i + 1; j < controls.size(); ++j) EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()));
  }
  const std::string platformName = QApplication::platformName().toStdString();
  // Under xcb the picture is seltor.png; another platform adds its name, as in
  // seltor-offscreen.png, so that runs do not overwrite each other's picture.
  const std::string shot =
      std::string(TEST_HELPER_DIR) + "/seltor" + (platformName == "xcb" ? "" : "-" + platformName) + ".png";
  window.grab().save(QString::fromStdString(shot));
}

}  // namespace
}  // namespace updater::tests
