#pragma once
// Hooks a window to the close requests that other programs send to its window class
// and caption: such a request closes the window as the user's own close would (its
// close handler may ask first), and the sender waits until that is done.

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <memory>
#include <string>

#include "platform/system/CloseRequest.h"

namespace platform {

class CloseRequestWatcher : public QObject {
 public:
  // The watcher belongs to `window` and ends with it.
  CloseRequestWatcher(QWidget* window, std::string windowClass, std::string caption);
  bool Listening() const { return listener_->Listening(); }

 private:
  QPointer<QWidget> window_;
  std::unique_ptr<CloseRequestListener> listener_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
