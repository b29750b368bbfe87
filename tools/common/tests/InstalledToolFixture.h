#pragma once
// Test helper: one of the tools' real programs in an installation folder of its own,
// beside a stand-in launcher of the statistics program that leaves the marker
// "started", with the working file made by the set-up step. The program is started
// as the statistics program's menu or a user starts it, with SIGTERM held back from
// its first moment, so that a SIGTERM the test sends arrives once its window can take
// it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tests/RuntimeFolderFixture.h"
#include "platform/tests/TempTestFolder.h"
#include "tools/common/tests/StatisticsWindow.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace tools::testing {

class InstalledToolFixture : public platform::RuntimeFolderFixture {
 protected:
  // Puts the built program `builtPath` into the folder as `name` (the program finds its
  // working files beside itself).
  void Install(const std::string& name, const std::string& builtPath) {
    program_ = install_.Linux(name);
    std::error_code linked;
    std::filesystem::create_hard_link(builtPath, program_, linked);
    if (linked) std::filesystem::copy_file(builtPath, program_);
    install_.WriteText("WinZUR", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(install_.Linux("WinZUR"), std::filesystem::perms::owner_all);
    tools::cover_register::ToolsInstallation(install_.Win("")).Complete();
    std::filesystem::create_directories(install_.Linux("public"));
    StandInForInstallation(install_.Path());
  }

  pid_t Start(const std::vector<std::string>& arguments) {
    // Blocked before the fork, so that the child holds it back from its first moment.
    sigset_t term, previous;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      std::vector<char*> argv{const_cast<char*>(program_.c_str())};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(program_.c_str(), argv.data());
      ::_exit(127);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return pid;
  }

  // The exit status, or -1 when it did not end within a bounded number of looks.
  static int Finish(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }

  bool LauncherStarted() const {
    for (int i = 0; i < 500; ++i) {
      if (std::filesystem::exists(install_.Linux("started"))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // One start of the tool: its arguments, and whether it hands over to the statistics
  // program (asks it to close at the start, starts its launcher at the end).
  struct HandOverCase {
    std::vector<std::string> arguments;
    bool handsOver;
  };

  // Starts the tool once per case beside a listening statistics window and ends it
  // with SIGTERM. A hand-over asks the window before the tool's own window exists and
  // ends with the launcher started; otherwise the window is never asked and nothing
  // is started.
  void ExpectHandOvers(const std::vector<HandOverCase>& cases) {
    for (const HandOverCase& c : cases) {
      SCOPED_TRACE(c.arguments.empty() ? std::string("none") : c.arguments[0]);
      std::filesystem::remove(install_.Linux("started"));
      StatisticsWindow window;
      ASSERT_TRUE(window.Ready());
      const pid_t tool = Start(c.arguments);
      if (c.handsOver) {
        ASSERT_EQ(window.Read(), 'c');
        window.Tell('q');
        EXPECT_EQ(window.Finish(), 0);
      }
      ::kill(tool, SIGTERM);
      EXPECT_EQ(Finish(tool), 0);
      if (c.handsOver) {
        EXPECT_TRUE(LauncherStarted());
      } else {
        EXPECT_EQ(window.Finish(), 5);  // never asked
        EXPECT_FALSE(std::filesystem::exists(install_.Linux("started")));
      }
    }
  }

  platform::TempTestFolder install_;
  std::string program_;
};

}  // namespace tools::testing
