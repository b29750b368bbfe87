// The subsystem list and the new-subsystem dialog as a user sees them: a screenshot of
// each (under xvfb-run with a window manager the whole screen, offscreen the window
// alone) is saved as subsystem-list-<platform>.png and new-subsystem-<platform>.png
// beside the test program, with the list's waiting notice while the new subsystem is
// made, with the bar of the rows its template copy has copied
// (subsystem-waiting-<platform>.png); no English text shows, every character is
// drawn by the font its widget resolved, and nothing is cut off.

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/TickGrid.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/qt/tests/ScreenPicture.h"
#include "platform/qt/tests/ShownTexts.h"
#include "shell/maintenance/forms/Ufrm_ass_detail_sysname.h"
#include "shell/maintenance/forms/Ufrm_new_subsys.h"
#include "shell/maintenance/forms/tests/SubsystemInstallation.h"

namespace shell {
namespace {

void SaveSubsystemScreenshot(QWidget* window, const std::string& name) {
  platform::SaveScreenPicture(
      window, std::string(TEST_HELPER_DIR) + "/" + name + "-" + QApplication::platformName().toStdString() + ".png");
}

// Every character drawable, every label and button wide enough for its text, no
// English words but the names of the installation's subsystems.
void ExpectReadable(QWidget* window) {
  auto drawable = [](const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    for (char32_t c : text.toStdU32String())
      EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << static_cast<uint32_t>(c);
  };
  drawable(window->windowTitle(), window->font());
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(window)) continue;
    drawable(label->text(), label->font());
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(window)) continue;
    drawable(button->text(), button->font());
    EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
  }
  const QStringList english = platform::EnglishWords(platform::ShownTexts(window), {"gone", "fi've"});
  EXPECT_TRUE(english.isEmpty()) << english.join("; ").toStdString();
}

TEST(SubsystemScreen, TheListAndTheNewSubsystemDialog) {
  testing::SubsystemInstallation db;
  {
    // Template rows for the copy to count on the notice's bar.
    platform::access::TADOConnection first;
    ASSERT_TRUE(OpenAccessConnection(&first, db.shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
    for (int i = 0; i < 200; ++i)
      first.Execute("INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP, FLEN) VALUES ('q" + std::to_string(i) + "', 'A', 1, 2)");
  }
  db.Login("sa");
  Tfrm_ASS_Detail_SysName list(nullptr);
  list.show();
  platform::WaitUntilFramed(&list);
  SaveSubsystemScreenshot(&list, "subsystem-list");
  ExpectReadable(&list);
  // The columns fit the list: no title is cut.
  QHeaderView* titles = list.Grid->horizontalHeader();
  for (int column = 0; column < 3; ++column) {
    const QString title = list.Grid->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_GE(titles->sectionSize(column), QFontMetrics(titles->font()).horizontalAdvance(title))
        << title.toStdString();
  }
  EXPECT_LE(titles->length(), list.Grid->viewport()->width());

  platform::WhenModalShown([](QWidget* modal) {
    auto* dialog = dynamic_cast<Tfrm_New_SubSys*>(modal);
    if (dialog == nullptr) {
      ADD_FAILURE() << "another dialog is up";
      modal->close();
      return;
    }
    platform::WaitUntilFramed(dialog);
    SaveSubsystemScreenshot(dialog, "new-subsystem");
    ExpectReadable(dialog);
    dialog->f_NAME->setText(QString::fromUtf8("新子系统"));
    dialog->btnOK->click();
  });
  // The waiting notice and its bar while the template tables are copied (the longest
  // step): caught by a timer, which runs while the notice lets pending messages run.
  bool creating = true;
  bool noticeSaved = false;
  std::function<void()> watch = [&] {
    if (!creating || noticeSaved) return;
    if (!list.Panel3->isVisible() || list.Label2->text() != QString::fromUtf8("正在初始化新建子系统，请稍候...") ||
        !list.CopyProgress->isVisible()) {
      QTimer::singleShot(0, watch);
      return;
    }
    SaveSubsystemScreenshot(&list, "subsystem-waiting");
    EXPECT_TRUE(list.rect().contains(list.Panel3->geometry()));
    EXPECT_GE(list.Label2->width(), list.Label2->sizeHint().width());
    EXPECT_TRUE(list.Panel3->geometry().contains(list.CopyProgress->geometry().translated(list.Panel3->pos())));
    noticeSaved = true;
  };
  QTimer::singleShot(0, watch);
  list.btn_New->click();
  creating = false;
  EXPECT_TRUE(noticeSaved);
  EXPECT_TRUE(list.Panel3->isHidden());
  EXPECT_TRUE(db.shell.dialogs.Messages().empty());
}

}  // namespace
}  // namespace shell
