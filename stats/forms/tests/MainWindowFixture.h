#pragma once
// A main window over an installation folder made by the set-up step, with set 7's
// tables and a settings file naming it, scripted dialogs and its own runtime folder.
// The exit of the program is recorded instead of ending the test.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/text/Gbk.h"
#include "stats/forms/TQuit.h"
#include "stats/forms/Tmain.h"
#include "stats/tests/InstallationFixture.h"

namespace stats::formtests {

class MainWindowFixture : public fixtures::InstallationFixture {
 protected:
  MainWindowFixture() : use_(dialogs) {}
  void SetUp() override {
    InstallationFixture::SetUp();
    MakeSetTables("7");
    WriteSettings(platform::Gbk("离退休(7.年报)") + "\r\n7\r\n");
  }
  void TearDown() override {
    main.reset();
    quit.reset();
    InstallationFixture::TearDown();
  }

  // Creates the main window (and its exit form) for a user of `level`.
  Tmain& Open(int level) {
    main.reset();
    quit = std::make_unique<TQuit>();
    main = std::make_unique<Tmain>(ExeDir(), level);
    main->quitForm = quit.get();
    main->exitProcess = [this](int code) { exitCode = code; };
    return *main;
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_;
  std::unique_ptr<Tmain> main;
  std::unique_ptr<TQuit> quit;
  std::optional<int> exitCode;
};

}  // namespace stats::formtests
