/*
 * Drains Qt's event queue inside the caller, so handlers may re-enter.
 */
#include "platform/qt/MessagePump.h"

#include <QCoreApplication>

namespace platform {

void MessagePump::Run() {
  if (gate_.Due()) QCoreApplication::processEvents();
}

}  // namespace platform
