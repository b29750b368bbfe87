#pragma once
// Test helper: waits for a shown window as the desktop gives it. A loaded machine (tests
// run side by side, a busy build machine) can take longer than the toolkit's default
// five seconds to map, expose or activate a window; these waits return as soon as the
// window is there, so only a window that never comes costs the whole minute.

#include <QTest>
#include <QWidget>

namespace platform {

inline constexpr int kWindowWaitMs = 60000;

inline bool WaitUntilExposed(QWidget* window) { return QTest::qWaitForWindowExposed(window, kWindowWaitMs); }
inline bool WaitUntilActive(QWidget* window) { return QTest::qWaitForWindowActive(window, kWindowWaitMs); }

}  // namespace platform
