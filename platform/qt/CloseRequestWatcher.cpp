/*
 * Lets Qt's event loop watch the listener's descriptor, so that a pending request runs the
 * callback that closes the window.
 */
#include "platform/qt/CloseRequestWatcher.h"

namespace platform {

CloseRequestWatcher::CloseRequestWatcher(QWidget* window, std::string windowClass, std::string caption)
    : QObject(window), window_(window) {
  listener_ = std::make_unique<CloseRequestListener>(std::move(windowClass), std::move(caption), [this] {
    if (window_) window_->close();
  });
  // When nothing is listened to, notifier_ stays null and no request is handled.
  if (!listener_->Listening()) return;
  notifier_ = new QSocketNotifier(static_cast<qintptr>(listener_->Descriptor()), QSocketNotifier::Read, this);
  QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { listener_->HandlePending(); });
}

}  // namespace platform
