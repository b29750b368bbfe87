#pragma once
// A main window over a fresh installation folder (public\ with a settings file, the
// tables of set 7), with its own runtime folder and scripted dialogs. The exit of the
// program is recorded instead of ending the test.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/Gbk.h"
#include "platform/ScriptedDialogService.h"
#include "platform/WinPath.h"
#include "platform/tests/RuntimeFolderFixture.h"
#include "platform/tests/TempTestFolder.h"
#include "stats/forms/TQuit.h"
#include "stats/forms/Tmain.h"

namespace stats::formtests {

class MainWindowFixture : public platform::RuntimeFolderFixture {
 protected:
  MainWindowFixture() : use_(dialogs) {
    std::filesystem::create_directories(folder.Linux("public"));
    std::filesystem::create_directories(folder.Linux("data/7"));
    folder.WriteText("data/7/zb.dat", "");
    folder.WriteText("data/7/data.dat", "");
    WriteSettings(platform::Gbk("离退休(7.年报)") + "\r\n7\r\n");
  }
  std::string ExeDir() const { return platform::IncludeTrailingBackslash(folder.Win("")); }
  void WriteSettings(const std::string& text) const { folder.WriteText("public/data.dat", text); }

  // Creates the main window (and its exit form) for a user of `level`.
  Tmain& Open(int level) {
    quit.reset();
    main = std::make_unique<Tmain>(ExeDir(), level);
    quit = std::make_unique<TQuit>();
    main->quitForm = quit.get();
    main->exitProcess = [this](int code) { exitCode = code; };
    return *main;
  }

  platform::TempTestFolder folder;
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_;
  std::unique_ptr<Tmain> main;
  std::unique_ptr<TQuit> quit;
  std::optional<int> exitCode;
};

}  // namespace stats::formtests
