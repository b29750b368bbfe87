#pragma once
// The application's exception handler: where an error goes that no caller can answer
// (a failing filter handler, a notification raised while a stream is closed). The
// program installs its handler (the GUI shows the message); without one the message
// goes to the standard error stream. EAbort is never passed on.

#include <exception>
#include <functional>

namespace platform {

using ApplicationExceptionHandler = std::function<void(const std::exception&)>;

// Installs `handler` (an empty one restores the default) and gives the previous one.
ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler);

// Shows the exception through the installed handler; EAbort and an empty pointer are
// ignored, an exception not derived from std::exception is shown as an unknown error.
void HandleApplicationException(std::exception_ptr error);

}  // namespace platform
