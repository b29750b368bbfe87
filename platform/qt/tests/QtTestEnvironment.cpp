// The application object of the Qt tests: one SuiteApplication for the test
// program, on the offscreen platform unless the caller chose another (xvfb-run).

#include <stdlib.h>

#include <gtest/gtest.h>

#include "platform/qt/SuiteApplication.h"

namespace {

class QtTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "platform_qt_tests";
    static char* argv[] = {name, nullptr};
    application_ = new platform::SuiteApplication(argc, argv);
  }
  void TearDown() override { delete application_; }

 private:
  platform::SuiteApplication* application_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

}  // namespace
