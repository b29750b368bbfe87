#pragma once
// The program takes no right mouse button: its presses and releases (and the context
// menus they would open) are swallowed application-wide, except on the windows named
// in `passes` and everything inside them.

#include <QObject>

#include <functional>

namespace stats {

class RightButtonFilter : public QObject {
 public:
  // `passes`: whether a right click may reach the widget (nothing passes when empty).
  explicit RightButtonFilter(QObject* parent, std::function<bool(QWidget*)> passes = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool(QWidget*)> passes_;
};

}  // namespace stats
