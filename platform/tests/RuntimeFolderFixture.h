#pragma once
// Test helper: points XDG_RUNTIME_DIR at a fresh private folder for one test, so that
// instance locks and window sockets of tests never meet those of other tests or of
// running programs. A test process that stands in for a program of an installation
// (listens or sends close requests beside the installed programs it starts) says so
// with StandInForInstallation.

#include <stdlib.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/system/CloseRequest.h"
#include "platform/tests/TempTestFolder.h"

namespace platform {

class RuntimeFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = ::getenv("XDG_RUNTIME_DIR")) previous_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
  }
  void TearDown() override {
    SetCloseRequestInstallation("");
    if (previous_) ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  // This process, and the children it forks, reach the windows of the programs
  // installed in `linuxFolder`.
  static void StandInForInstallation(const std::string& linuxFolder) { SetCloseRequestInstallation(linuxFolder); }

  TempTestFolder runtime_;

 private:
  std::optional<std::string> previous_;
};

}  // namespace platform
