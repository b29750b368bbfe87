#include "platform/qt/SuiteApplication.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/errors/ApplicationException.h"
#include "platform/errors/EAbort.h"
#include "platform/errors/LayerFault.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"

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
  ASSERT_EQ(dialogs.ErrorReports().size(), 1u);
  EXPECT_EQ(tests::NotInProgramWords(dialogs.ErrorReports()[0]), "");
}

// An error of a layer underneath reaches the user in the program's words, the layer's
// text at most as the detail line.
TEST(SuiteApplication, ALayersErrorIsReportedInTheProgramsWords) {
  ScriptedDialogService dialogs;
  ScopedDialogService use(dialogs);
  QPushButton button;
  button.show();
  LayerFault fault{FaultKind::MissingTable, "", Gbk("封面信息")};
  fault.detail = Gbk("no such table: 封面信息");
  QObject::connect(&button, &QPushButton::clicked,
                   [&] { throw EFaultDatabaseError(Gbk("no such table: 封面信息\nSelect * From 封面信息"), fault); });
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_EQ(dialogs.ErrorReports().size(), 1u);
  EXPECT_EQ(GbkToUtf8(dialogs.ErrorReports()[0]), "没有表“封面信息”。\n详细信息：no such table: 封面信息");
}

// EAbort ends an event silently, as it ends any operation; errors handed to the
// application's handler outside an event are reported like those of an event.
TEST(SuiteApplication, AbortIsSilentAndTheApplicationHandlerReports) {
  ScriptedDialogService dialogs;
  ScopedDialogService use(dialogs);
  QPushButton button;
  button.show();
  int after = 0;
  QObject::connect(&button, &QPushButton::clicked, [] { Abort(); });
  QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_TRUE(dialogs.Questions().empty());
  EXPECT_EQ(after, 0);

  HandleApplicationException(std::make_exception_ptr(std::runtime_error(Gbk("记录已被锁定"))));
  EXPECT_EQ(dialogs.ErrorReports(), std::vector<std::string>{Gbk("记录已被锁定")});
}

// A window that refuses to close unless told to.
class MainWindow : public QWidget {
 public:
  bool closes = true;

 protected:
  void closeEvent(QCloseEvent* event) override { event->setAccepted(closes); }
};

// Runs the program's event loop: `act` at its first turn, then a few turns later the
// loop ends with 7 unless something ended it before. The loop's exit code.
int RunLoop(const std::function<void()>& act) {
  QTimer::singleShot(0, act);
  std::function<void(int)> later = [&later](int turns) {
    if (turns == 0)
      QCoreApplication::exit(7);
    else
      QTimer::singleShot(0, [&later, turns] { later(turns - 1); });
  };
  QTimer::singleShot(0, [&] { later(5); });
  return QApplication::exec();
}

// A program ends only through its own exit path: not when its last visible window
// closes (a message box over a hidden main window), only when the window it names as
// its main window accepts a close.
TEST(SuiteApplication, AProgramEndsOnlyThroughItsOwnExitPath) {
  MainWindow main;
  SuiteApplication::EndWhenClosed(main);
  struct Case {
    const char* what;
    std::function<void()> act;
    int exitCode;
  };
  QWidget box;  // a window of its own, shown while the main window is hidden
  const Case cases[] = {
      {"the last visible window closes", [&] { box.show(); box.close(); }, 7},
      {"the main window refuses its close", [&] { main.show(); main.closes = false; main.close(); }, 7},
      {"the main window closes", [&] { main.closes = true; main.close(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunLoop(c.act), c.exitCode);
  }
}

}  // namespace
