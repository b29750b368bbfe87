#include "stats/forms/MessagePump.h"

#include <QCoreApplication>
#include <QDateTime>

namespace stats {

void MessagePump::Run() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (now - last_ < 50) return;
  last_ = now;
  QCoreApplication::processEvents();
}

}  // namespace stats
