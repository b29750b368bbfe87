#include "platform/qt/SuiteApplication.h"

#include <exception>

#include "platform/DialogService.h"
#include "platform/Gbk.h"
#include "platform/qt/FontMapping.h"

namespace platform {

SuiteApplication::SuiteApplication(int& argc, char** argv) : QApplication(argc, argv) {
  static const std::string songTi = Gbk("宋体");
  QFont font(FontFamily(songTi));
  font.setPointSize(9);
  setFont(font);
  // Errors that code outside an event hands to the application's handler (a grid's
  // failed post, a filter handler) are shown as an uncaught one is.
  previousHandler_ = SetApplicationExceptionHandler(
      [](const std::exception& error) { Dialogs().ReportError(error.what()); });  // GBK texts
}

SuiteApplication::~SuiteApplication() { SetApplicationExceptionHandler(std::move(previousHandler_)); }

bool SuiteApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // EAbort ends the event silently; anything else is reported.
    HandleApplicationException(std::current_exception());
  }
  return false;
}

}  // namespace platform
