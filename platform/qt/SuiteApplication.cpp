#include "platform/qt/SuiteApplication.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/qt/FontMapping.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

// Qt's own texts (the buttons and labels of the file, folder and print dialogs) in
// Chinese, as the programs' own texts are. Without the translation file (Debian's
// qt6-translations-l10n) they stay in English.
void LoadQtChineseTexts(QApplication& application) {
  auto* translator = new QTranslator(&application);
  if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
  else
    delete translator;
}

}  // namespace

SuiteApplication::SuiteApplication(int& argc, char** argv) : QApplication(argc, argv) {
  LoadQtChineseTexts(*this);
  setQuitOnLastWindowClosed(false);
  static const std::string songTi = Gbk("宋体");
  QFont font(FontFamily(songTi));
  font.setPointSize(9);
  setFont(font);
  // Errors that code outside an event hands to the application's handler (a grid's
  // failed post, a filter handler) are shown as an uncaught one is: a layer's error in
  // the program's words, the layer's text as its detail line.
  previousHandler_ = SetApplicationExceptionHandler(
      [](const std::exception& error) { Dialogs().ReportError(ErrorReportText(error)); });
}

SuiteApplication::~SuiteApplication() { SetApplicationExceptionHandler(std::move(previousHandler_)); }

void SuiteApplication::EndWhenClosed(QWidget& mainWindow) {
  if (auto* application = dynamic_cast<SuiteApplication*>(QCoreApplication::instance()))
    application->mainWindow_ = &mainWindow;
}

bool SuiteApplication::notify(QObject* receiver, QEvent* event) {
  try {
    const bool handled = QApplication::notify(receiver, event);
    if (event->type() == QEvent::Close && receiver == mainWindow_ && event->isAccepted()) QCoreApplication::exit(0);
    return handled;
  } catch (...) {
    // EAbort ends the event silently; anything else is reported.
    HandleApplicationException(std::current_exception());
  }
  return false;
}

}  // namespace platform
