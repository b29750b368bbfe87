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
}

bool SuiteApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    Dialogs().ReportError(error.what());  // the suite's exception texts are GBK
  } catch (...) {
    Dialogs().ReportError("unknown exception");
  }
  return false;
}

}  // namespace platform
