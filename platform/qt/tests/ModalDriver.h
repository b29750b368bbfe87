#pragma once
// Test helper: acts on the next modal dialog once it is shown, from inside its own
// event loop, the way a user would answer it.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace platform {

// Runs `act` on the modal widget as soon as one is up; checks again at every turn
// of the event loop until then.
inline void WhenModalShown(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act = std::move(act)]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
      act(modal);
    else
      WhenModalShown(std::move(act));
  });
}

// Typed: the dialog as its class, or the test fails when it is of another class.
template <typename Dialog>
void WhenShown(std::function<void(Dialog*)> act) {
  WhenModalShown([act = std::move(act)](QWidget* modal) {
    Dialog* dialog = qobject_cast<Dialog*>(modal);
    if (!dialog) {
      ADD_FAILURE() << "another dialog is up: " << modal->metaObject()->className();
      modal->close();
      return;
    }
    act(dialog);
  });
}

}  // namespace platform
