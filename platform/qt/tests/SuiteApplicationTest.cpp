#include "platform/qt/SuiteApplication.h"

#include <QPushButton>
#include <QTest>

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/Gbk.h"
#include "platform/ScriptedDialogService.h"

using namespace platform;

namespace {

// An exception out of a handler is reported with its text, the handlers after it in
// that event do not run, and the program goes on with the next event.
TEST(SuiteApplication, ExceptionInAnEventIsReportedAndEndsOnlyThatEvent) {
  ScriptedDialogService dialogs;
  ScopedDialogService use(dialogs);
  QPushButton button;
  button.show();
  int clicks = 0, after = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    if (++clicks == 1) throw std::runtime_error(Gbk("表 tb 不存在"));
  });
  QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });

  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(dialogs.ErrorReports(), std::vector<std::string>{Gbk("表 tb 不存在")});
  EXPECT_EQ(after, 0);

  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(dialogs.ErrorReports().size(), 1u);
}

TEST(SuiteApplication, AnythingThrownIsReported) {
  ScriptedDialogService dialogs;
  ScopedDialogService use(dialogs);
  QPushButton button;
  button.show();
  QObject::connect(&button, &QPushButton::clicked, [] { throw 42; });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(dialogs.ErrorReports().size(), 1u);
}

}  // namespace
