#pragma once
// The application object of every GUI program of the suite. An exception that
// leaves an event handler is caught here, reported through the dialog service's
// error report (a layer's error in the program's words, platform/errors/RefusalText.h), and the rest of that event is dropped; the program goes on with its
// next event (EAbort ends the event silently). While the object lives, the
// application's exception handler (platform/errors/ApplicationException.h) reports the same
// way. The application font is 宋体 9 pt, the face of the Chinese desktop the
// programs were made for, and Qt's own dialogs speak Chinese.
//
// A program ends only through its own exit path: closing the last visible window
// does not end it (a message box closed while every other window is hidden, or
// owned by a hidden window, would otherwise end the program without a word). A
// program whose exit path is its main window's close names that window with
// EndWhenClosed.

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "platform/errors/ApplicationException.h"

namespace platform {

class SuiteApplication : public QApplication {
 public:
  SuiteApplication(int& argc, char** argv);
  ~SuiteApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;

  // The program's event loop ends (exit code 0) once `mainWindow` accepts a close;
  // a close the window refuses leaves the program running.
  static void EndWhenClosed(QWidget& mainWindow);

 private:
  ApplicationExceptionHandler previousHandler_;
  QPointer<QWidget> mainWindow_;
};

}  // namespace platform
