#pragma once
// PaceGate: opens at most once every 50 ms, so that a long job spends its time on its
// work and not on repainting its window or handing it messages at every step.

#include <QDateTime>
#include <QtGlobal>

namespace platform {

class PaceGate {
 public:
  // True when at least 50 ms have passed since it was last true (or it never was).
  bool Due() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - last_ < 50) return false;
    last_ = now;
    return true;
  }

 private:
  qint64 last_ = 0;
};

}  // namespace platform
