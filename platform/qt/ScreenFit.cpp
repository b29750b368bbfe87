#include "platform/qt/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform {
namespace {

// A title bar and thin borders, as desktops draw them, for a window not framed yet.
constexpr QMargins kUsualFrame(4, 30, 4, 4);

// Re-fits a window when its frame or screen changes. A window manager that keeps
// moving the window is given a few tries per showing, not an endless fight.
class AreaFiller : public QObject {
 public:
  AreaFiller(QWidget* window, std::function<void(const QRect&)> fitted)
      : QObject(window), window_(window), fitted_(std::move(fitted)) {
    setObjectName(QStringLiteral("AreaFiller"));
    window->installEventFilter(this);
  }

  void Fit() {
    frame_ = WindowFrameMargins(window_);
    available_ = AvailableScreenArea(window_);
    const QRect client = ClientAreaInside(available_, frame_);
    if (client.isEmpty()) return;
    if (window_->geometry() != client) window_->setGeometry(client);
    placed_ = client;
    if (client != told_ && fitted_) {
      told_ = client;
      fitted_(client);
    }
  }

 protected:
  // Fitted at every showing, and again when the frame turns out other than assumed
  // or the window reaches another screen; a size the program or the user gave the
  // window instead stays.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::Show:
        tries_ = 0;
        if (window_->size() == placed_.size()) Fit();
        break;
      // The frame may arrive without moving the client: the first paints and the
      // activation look again.
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Paint:
      case QEvent::WindowActivate:
        if (window_->isVisible() && tries_ < kTries && window_->size() == placed_.size() &&
            (WindowFrameMargins(window_) != frame_ || AvailableScreenArea(window_) != available_)) {
          ++tries_;
          Fit();
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  static constexpr int kTries = 4;
  QWidget* window_;
  std::function<void(const QRect&)> fitted_;
  QRect told_;
  QRect placed_;  // the geometry the window was last given here
  QMargins frame_;
  QRect available_;
  int tries_ = 0;
};

bool Framed(const QWidget* window) {
  return !(window->windowFlags() & Qt::FramelessWindowHint) && !(window->windowState() & Qt::WindowFullScreen);
}

}  // namespace

QRect ClientAreaInside(const QRect& available, const QMargins& frame) {
  const QRect client = available.marginsRemoved(frame);
  return client.isValid() ? client : QRect();
}

QRect AvailableScreenArea(const QWidget* window) {
  const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins WindowFrameMargins(const QWidget* window) {
  if (!Framed(window)) return {};
  const QWindow* handle = window->windowHandle();
  // A shown window's margins are those the window manager drew (none without one).
  if (handle && window->isVisible()) return handle->frameMargins();
  return kUsualFrame;
}

QRect AvailableClientArea(const QWidget* window) {
  return ClientAreaInside(AvailableScreenArea(window), WindowFrameMargins(window));
}

void FillAvailableArea(QWidget* window, std::function<void(const QRect&)> fitted) {
  if (auto* old = window->findChild<QObject*>(QStringLiteral("AreaFiller"), Qt::FindDirectChildrenOnly)) delete old;
  (new AreaFiller(window, std::move(fitted)))->Fit();
}

void CentreInAvailableArea(QWidget* window) {
  window->move(AvailableScreenArea(window).center() - window->rect().center());
}

}  // namespace platform
