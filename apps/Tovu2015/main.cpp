// Tovu2015: the information-management program.

#include "platform/qt/QtDialogService.h"
#include "platform/qt/SuiteApplication.h"
#include "shell/forms/RunTovu2015.h"

int main(int argc, char** argv) {
  // The locals go in reverse order on return: the dialog service is withdrawn before the
  // application object ends.
  platform::SuiteApplication application(argc, argv);
  platform::QtDialogService dialogs;
  platform::ScopedDialogService use(dialogs);
  return shell::RunTovu2015();
}
