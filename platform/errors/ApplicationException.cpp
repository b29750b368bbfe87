/*
 * Keeps one handler for the whole process and passes it the errors that reach
 * HandleApplicationException. Both functions reach the handler under the same mutex.
 */
#include "platform/errors/ApplicationException.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "platform/errors/EAbort.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

std::mutex& HandlerMutex() {
  static std::mutex mutex;
  return mutex;
}

ApplicationExceptionHandler& InstalledHandler() {
  static ApplicationExceptionHandler handler;
  return handler;
}

void ShowOnStandardError(const std::exception& e) { std::fprintf(stderr, "%s\n", e.what()); }

}  // namespace

ApplicationExceptionHandler SetApplicationExceptionHandler(ApplicationExceptionHandler handler) {
  std::lock_guard lock(HandlerMutex());
  ApplicationExceptionHandler previous = std::move(InstalledHandler());
  InstalledHandler() = std::move(handler);
  return previous;
}

void HandleApplicationException(std::exception_ptr error) {
  if (!error) return;
  ApplicationExceptionHandler handler;
  {
    // Only the copy is made under the lock. The handler runs after its release and may therefore
    // install another one without a deadlock.
    std::lock_guard lock(HandlerMutex());
    handler = InstalledHandler();
  }
  if (!handler) handler = ShowOnStandardError;
  try {
    // Rethrown to sort it by type. EAbort derives from std::exception, so its clause has to stand
    // first; what the handler itself throws goes on to the caller.
    std::rethrow_exception(error);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    handler(e);
  } catch (...) {
    handler(std::runtime_error(Gbk("发生了未知的错误，操作未能完成。")));
  }
}

}  // namespace platform
