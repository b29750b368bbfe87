// The real Duvex program in an installation folder, started as the statistics
// program's menu or a user starts it: the statistics program is asked to close before
// Duvex's application exists and its launcher starts after Duvex ended, unless the one
// argument "DontCloseZUR" (any case) says the statistics program started it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/tests/RuntimeFolderFixture.h"
#include "tools/common/tests/InstalledToolFixture.h"
#include "tools/cover_register/ToolsInstallation.h"

namespace {

class DuvexProcessTest : public tools::testing::InstalledToolFixture {
 protected:
  void SetUp() override {
    InstalledToolFixture::SetUp();
    Install("Duvex", DUVEX_PROGRAM);
  }
};

TEST_F(DuvexProcessTest, ClosesAndRestartsTheStatisticsProgramUnlessStartedByIt) {
  // SIGTERM ends Duvex at its year manager.
  ExpectHandOvers({
      {{}, true}, {{"DontCloseZUR"}, false}, {{"dontclosezur"}, false}, {{"DontCloseZUR", "x"}, true},
  });
}

}  // namespace
