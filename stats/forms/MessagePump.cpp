/*
 * Lets Qt handle its pending events, but only when the gate says a turn is due.
 */
#include "stats/forms/MessagePump.h"

#include <QCoreApplication>

namespace stats {

void MessagePump::Run() {
  if (gate_.Due()) QCoreApplication::processEvents();
}

}  // namespace stats
