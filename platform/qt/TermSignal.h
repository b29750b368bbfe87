#pragma once
// A termination request (SIGTERM) turned into an event of the GUI thread: `act` runs
// there, as a user's closing would, instead of the process ending on the spot, so the
// program's end steps still run. A SIGTERM held back (blocked) until the handler is
// set arrives then.

#include <QObject>

#include <functional>

namespace platform {

// Installs the handler for the life of `context`; one per process.
void OnTerminationRequest(QObject& context, std::function<void()> act);

}  // namespace platform
