#include "platform/qt/ScreenFit.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The frame fits inside the available area: the client is what is left.
TEST(ScreenFit, TheClientAreaLeavesRoomForTheFrame) {
  struct Case {
    QRect available;
    QMargins frame;
    QRect client;
  } cases[] = {
      {QRect(0, 0, 1366, 768), QMargins(), QRect(0, 0, 1366, 768)},
      {QRect(0, 0, 1366, 768), QMargins(1, 23, 1, 1), QRect(1, 23, 1364, 744)},
      // A panel at the top: the available area starts below it.
      {QRect(0, 30, 1366, 738), QMargins(4, 30, 4, 4), QRect(4, 60, 1358, 704)},
      {QRect(0, 0, 20, 20), QMargins(10, 30, 10, 10), QRect()},
  };
  for (const Case& c : cases) EXPECT_EQ(ClientAreaInside(c.available, c.frame), c.client);
}

// A shown window fills the available area with its frame and says so to its form; a
// size the program gives it before showing stays.
TEST(ScreenFit, AWindowFillsTheAvailableAreaUnlessGivenASize) {
  QWidget window;
  std::vector<QRect> told;
  FillAvailableArea(&window, [&](const QRect& client) { told.push_back(client); });
  window.show();
  QApplication::processEvents();
  const QRect available = AvailableScreenArea(&window);
  EXPECT_TRUE(available.contains(window.frameGeometry())) << window.frameGeometry().width();
  EXPECT_EQ(window.geometry(), AvailableClientArea(&window));
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), window.geometry());
  window.hide();

  window.resize(300, 200);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(window.size(), QSize(300, 200));
}

}  // namespace
