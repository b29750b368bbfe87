/*
 * Checks that a close request sent under a pair of names reaches the window whose watcher carries
 * the same pair. The request leaves on a second thread while the test thread runs the event loop,
 * where closeEvent asks its question and a callback prepared beforehand clicks the answer. The
 * sender gets its result after that.
 */
#include "platform/qt/CloseRequestWatcher.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>

#include <chrono>
#include <future>
#include <optional>

#include <gtest/gtest.h>

#include "platform/qt/QtDialogService.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/RuntimeFolderFixture.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

// A main window that never closes by itself: closing asks the user first.
class ConfirmingWindow : public QWidget {
 public:
  int confirmed = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    static const std::string text = Gbk("退出系统吗？");
    static const std::string caption = Gbk("退出");
    if (Dialogs().MessageBox(text, caption, MessageButtons::OkCancel) == MessageAnswer::Ok) ++confirmed;
    event->ignore();
  }
};

class CloseRequestWatcherTest : public RuntimeFolderFixture {
 protected:
  // Sends a close request from another thread while this one runs the window's events.
  CloseResult SendWhileRunning() {
    // The send needs its own thread: the window can answer only while this one processes events,
    // so a send that waits here would block its own answer.
    auto sent = std::async(std::launch::async, [] { return SendCloseRequest("Tmain", "Zursys"); });
    while (sent.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return sent.get();
  }
  QtDialogService qtDialogs;
  // Declared after qtDialogs and so destroyed before it, while the service it was given still
  // exists.
  ScopedDialogService use{qtDialogs};
};

TEST_F(CloseRequestWatcherTest, CloseRequestAsksTheWindowsQuestionAndWaitsForTheAnswer) {
  ConfirmingWindow window;
  window.show();
  auto* watcher = new CloseRequestWatcher(&window, "Tmain", "Zursys");
  ASSERT_TRUE(watcher->Listening());

  for (const char* answer : {"取消", "确定"}) {
    QString asked;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      asked = box->text();
      for (QAbstractButton* button : box->buttons())
        if (button->text() == answer) button->click();
    });
    EXPECT_EQ(SendWhileRunning(), CloseResult::Handled) << answer;
    EXPECT_EQ(asked, "退出系统吗？");
  }
  // One count for both requests: 取消 leaves it at 0 and 确定 raises it to 1, though the sender got
  // Handled each time.
  EXPECT_EQ(window.confirmed, 1);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(CloseRequestWatcherTest, WatcherEndsWithItsWindow) {
  {
    ConfirmingWindow window;
    new CloseRequestWatcher(&window, "Tmain", "Zursys");
    EXPECT_TRUE(WindowExists("Tmain", "Zursys"));
  }
  EXPECT_FALSE(WindowExists("Tmain", "Zursys"));
}

}  // namespace
