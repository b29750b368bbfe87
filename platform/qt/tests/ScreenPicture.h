#pragma once
// Test helper: pictures of windows as a user sees them. On a desktop (the xcb platform
// under xvfb with a window manager) the whole screen is taken, frames included, once the
// window manager has framed the window; offscreen, the window's own paint.

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/tests/WindowWaits.h"

namespace platform {

inline bool OnADesktop() { return QApplication::platformName() == "xcb"; }

// Whether the window manager draws a frame around the window.
inline bool GetsAFrame(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  return !(window->windowFlags() & Qt::FramelessWindowHint) && type != Qt::Popup && type != Qt::SplashScreen &&
         type != Qt::ToolTip && !(window->windowState() & Qt::WindowFullScreen);
}

// Waits until the window is exposed and, on a desktop, framed by the window manager
// (which on a loaded machine can take a few seconds), then for the last paint. The
// frame is asked of the window system: the widget learns of it only when it next moves.
// A window left without one is still taken, as it is.
inline void WaitUntilFramed(QWidget* window) {
  EXPECT_TRUE(platform::WaitUntilExposed(window));
  if (OnADesktop() && GetsAFrame(window) && window->windowHandle()) {
    static_cast<void>(QTest::qWaitFor([window] { return !window->windowHandle()->frameMargins().isNull(); }, 5000));
  }
  QTest::qWait(200);
}

// Saves the picture of `window` to `path` and names it in the test's output.
inline void SaveScreenPicture(QWidget* window, const std::string& path) {
  const QPixmap picture = OnADesktop() ? window->screen()->grabWindow(0) : window->grab();
  EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
  std::cout << "screenshot: " << path << "\n";
}

}  // namespace platform
