// Winzur20: the statistics-summary program.

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELPw/KORVELPw.h"
#include "engine/sql/KORVELTb.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/SuiteApplication.h"
#include "stats/forms/RunWinzur20.h"

int main(int argc, char** argv) {
  korvel::SetEngineRelease(korvel::EngineRelease::R324);
  korvel::InitializeKORVELTb();
  // The status lives outside the inner block so that it outlasts it. The block's end withdraws the
  // dialogs and destroys the application before FinalizeKORVELTb shuts the engine down.
  int status = 0;
  {
    platform::SuiteApplication application(argc, argv);
    platform::QtDialogService dialogs;
    platform::ScopedDialogService use(dialogs);
    korvel::InstallSessionDialogs();
    status = stats::RunWinzur20();
  }
  korvel::FinalizeKORVELTb();
  return status;
}
