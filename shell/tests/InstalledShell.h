#pragma once
// Test helper: an installation folder made by the set-up step's part of the
// information-management program, with SA's first password chosen beforehand, and the
// program's objects as the main window makes them: the data module, the global-variant
// object of a program in that folder, the security object and the program-wide
// pointers. Messages go to a scripted dialog service.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "shell/Udm.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/installation/ShellInstallation.h"
#include "shell/security/Ut_sec_security.h"

namespace shell::testing {

inline const std::string kSaPassword = "Sa-Pass1";

class InstalledShell {
 public:
  // `folderName` below a new temporary folder, in Linux form.
  explicit InstalledShell(const std::string& folderName = "inst") : use_(dialogs) {
    root = temp.Linux(folderName);
    std::filesystem::create_directories(root + "/config");
    std::filesystem::create_directories(root + "/data");
    temp.WriteText(folderName + "/config/Tovu2015.ini", "[Login]\r\nSAPassword=" + kSaPassword + "\r\n");
    ShellInstallation(temp.Win(folderName)).Complete();
    exeDir = temp.Win(folderName) + "\\";
  }
  ~InstalledShell() { Stop(); }

  // What the main window's creation does: the objects and the pointers.
  void Start() {
    data = std::make_unique<Tdm>();
    dm = data.get();
    globalVariant = std::make_unique<CGlobalVariant>(exeDir + "Tovu2015");
    security = std::make_unique<CSecurity>();
    gGlobalVariant = globalVariant.get();
    gSecurity = security.get();
    gLogQuery = globalVariant->LogQuery;
    gSysConnection = &data->Connect_DAT;
    gDzConnection = &data->Connect_SYS;
    gDatConnection = &data->Connect_DZ;
    gTemplateConnection = &data->Connect_TEMPLATE;
  }
  void Stop() {
    gGlobalVariant = nullptr;
    gSecurity = nullptr;
    gLogQuery = nullptr;
    gSysConnection = gDzConnection = gDatConnection = gTemplateConnection = nullptr;
    security.reset();
    globalVariant.reset();
    dm = nullptr;
    data.reset();
  }

  std::string Linux(const std::string& name) const { return root + "/" + name; }

  platform::TempTestFolder temp;
  platform::ScriptedDialogService dialogs;
  std::string root;    // Linux form
  std::string exeDir;  // Windows form, with the trailing "\"
  std::unique_ptr<Tdm> data;
  std::unique_ptr<CGlobalVariant> globalVariant;
  std::unique_ptr<CSecurity> security;

 private:
  platform::ScopedDialogService use_;
};

}  // namespace shell::testing
