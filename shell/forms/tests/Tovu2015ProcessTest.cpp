// The information-management program as its own process: one instance on the machine,
// whatever folder it runs from; the folder keys of Tovu.ini cleared at the start; three
// failed logins end it.

#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/StartedProgram.h"
#include "platform/text/Gbk.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using platform::tests::StartedProgram;
using testing::InstalledShell;
using testing::kSaPassword;

// The message boxes among the lines of standard error (Qt's own notes left out).
std::string Messages(const std::string& errors) {
  std::string messages;
  // Walks the text line by line. A last line without a newline is taken up to the end of the text,
  // and the step past it then ends the loop.
  for (size_t at = 0; at < errors.size();) {
    size_t end = errors.find('\n', at);
    if (end == std::string::npos) end = errors.size();
    // A message box line is known by its opening bracket, as in "[确认] 登录失败！". Further lines of the
    // same message would be dropped unless they also begin with one.
    if (errors[at] == '[') messages += errors.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return messages;
}

class Tovu2015ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The programs' lock is one for the whole machine: each test gives its programs a
    // run-time folder of their own, so tests running side by side never meet.
    const std::string runtime = shell.temp.Linux("run");
    fs::create_directory(runtime);
    // The XDG base directory rules ask that the run-time folder be open to its owner alone.
    fs::permissions(runtime, fs::perms::owner_all);
    // The value is copied because the pointer from getenv may not outlive the setenv that follows.
    // An unset variable leaves the optional empty, so TearDown unsets it again instead of leaving
    // it as an empty string.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime = old;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    program = Install(shell.root);
  }
  void TearDown() override {
    if (oldRuntime) {
      ::setenv("XDG_RUNTIME_DIR", oldRuntime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // The program copied into `folder` as Tovu2015.
  static std::string Install(const std::string& folder) {
    const std::string path = folder + "/Tovu2015";
    fs::copy_file(SHELL_FORMS_CHILD, path, fs::copy_options::overwrite_existing);
    return path;
  }
  // No name and password follow "start", so the child stays at its login dialog. Having read
  // "login", the caller knows this instance is up before it starts another.
  static std::unique_ptr<StartedProgram> StartToLogin(const std::string& path) {
    auto started = std::make_unique<StartedProgram>(path, std::vector<std::string>{"start"});
    EXPECT_EQ(started->ReadLine(), "login") << started->Errors();
    return started;
  }

  InstalledShell shell;
  std::string program;
  std::optional<std::string> oldRuntime;
};

TEST_F(Tovu2015ProcessTest, ASecondStartSaysTheProgramRunsAndEnds) {
  auto first = StartToLogin(program);
  StartedProgram second(program, {"start"});
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_NE(second.Errors().find("[确认] 程序已经运行！"), std::string::npos) << second.Errors();
  EXPECT_TRUE(first->Running());
}

TEST_F(Tovu2015ProcessTest, ACopyInAnotherFolderIsRefusedToo) {
  // Held in a variable so that the first instance lives on while the copy starts and ends.
  auto first = StartToLogin(program);
  InstalledShell other("elsewhere");
  StartedProgram copy(Install(other.root), {"start"});
  EXPECT_EQ(copy.Wait(), 0);
  EXPECT_NE(copy.Errors().find("程序已经运行！"), std::string::npos) << copy.Errors();
  EXPECT_TRUE(first->Running());
}

TEST_F(Tovu2015ProcessTest, AKilledInstanceBlocksNothing) {
  // The temporary is destroyed at the end of this statement, so the killed process is done with
  // before the next start. A kill leaves the program no chance to tidy up after itself.
  StartToLogin(program)->Kill();
  auto again = StartToLogin(program);
  EXPECT_TRUE(again->Running());
}

TEST_F(Tovu2015ProcessTest, AnotherDataFolderInTovuIniIsIgnored) {
  // BACKUPHINT is no folder key and must survive, which shows that the file is not simply emptied.
  shell.temp.WriteText("inst/Tovu.ini",
                       "[PATH]\r\nDB_PATH=/nowhere/data\r\nZUR_PATH=/nowhere/zur\r\nBACKUPHINT=Week\r\n");
  StartedProgram started(program, {"start", "sa", kSaPassword});
  EXPECT_EQ(started.ReadLine(), "login") << started.Errors();
  EXPECT_EQ(started.ReadLine(), "user 用户：SA") << started.Errors();
  const auto dbPath = started.ReadLine();
  // Stops the test here if the output ended early, since the lines below dereference the optional.
  ASSERT_TRUE(dbPath);
  EXPECT_EQ(dbPath->find("nowhere"), std::string::npos) << *dbPath;
  EXPECT_TRUE(dbPath->ends_with("\\DATA")) << *dbPath;
  EXPECT_EQ(started.Wait(), 0) << started.Errors();
  // Read only after the process has ended, when its writes to the file are complete. USER NAME was
  // not in the text written above, so finding it shows that the program saved the login.
  const std::string ini = shell.temp.ReadText("inst/Tovu.ini");
  EXPECT_EQ(ini.find("nowhere"), std::string::npos) << ini;
  EXPECT_NE(ini.find("BACKUPHINT=Week"), std::string::npos) << ini;
  EXPECT_NE(ini.find("USER NAME=SA"), std::string::npos) << ini;
}

TEST_F(Tovu2015ProcessTest, ThreeFailedLoginsEndTheProgram) {
  // Three pairs, of which the child enters one each time it finds the login dialog active.
  StartedProgram started(program, {"start", "sa", "wrong1", "nobody", "x", "SA", "wrong3"});
  EXPECT_EQ(started.ReadLine(), "login") << started.Errors();
  EXPECT_EQ(started.Wait(), 0);
  // Compares the whole list, so a missing, extra or reordered box fails: three refusals, then the
  // closing notice.
  EXPECT_EQ(Messages(started.Errors()),
            "[确认] 登录失败！\n[确认] 登录失败！\n[确认] 登录失败！\n[确认] 系统将关闭！\n");
  EXPECT_EQ(started.ReadLine(), std::nullopt);  // no login happened
}

TEST_F(Tovu2015ProcessTest, AModuleBesideTheProgramIsOpenedFromAnAction) {
  fs::copy_file(TEST_MODULE_COMPLETE, shell.root + "/TOVU_Query.so");
  const std::string log = shell.temp.Linux("modules.log");
  ::setenv("TOVU_TEST_MODULE_LOG", log.c_str(), 1);
  // The child takes the log's path from the environment it is started with, so the variable can be
  // removed right afterwards and does not reach later tests.
  StartedProgram started(program, {"module", "10301", "103", "sa", kSaPassword});
  ::unsetenv("TOVU_TEST_MODULE_LOG");
  EXPECT_EQ(started.ReadLine(), "login") << started.Errors();
  EXPECT_EQ(started.ReadLine(), "user 用户：SA") << started.Errors();
  started.ReadLine();  // the data folder
  EXPECT_EQ(started.ReadLine(), "opened") << started.Errors();
  EXPECT_EQ(started.Wait(), 0) << started.Errors();
  EXPECT_EQ(Messages(started.Errors()), "") << started.Errors();
  const std::string lines = shell.temp.ReadText("modules.log");
  // The start and end checks together fix the order: load, initialise, open the form, unload. The
  // log is read after the exit because unloading comes last.
  EXPECT_TRUE(lines.starts_with("load TOVU_Query.so\nInitModuleVar TOVU_Query.so ")) << lines;
  // The login and the system database's file, read through the program's classes.
  EXPECT_NE(lines.find(" SA " + platform::GbkUpperAscii(shell.exeDir) + "DATA\\TOVU_SYS.mdb\n"), std::string::npos) << lines;
  EXPECT_TRUE(lines.ends_with("\nNewClientForm TOVU_Query.so 10301 103\nunload TOVU_Query.so\n")) << lines;
}

TEST_F(Tovu2015ProcessTest, AMissingModuleIsReportedByTheAction) {
  StartedProgram started(program, {"module", "10301", "103", "sa", kSaPassword});
  EXPECT_EQ(started.ReadLine(), "login") << started.Errors();
  EXPECT_EQ(started.Wait(), 0) << started.Errors();
  // The child queues the window's close apart from the action, so the program still ends with 0
  // although opening failed.
  EXPECT_NE(started.Errors().find("创建子模块窗体失败! 错误:装载文件TOVU_Query.dll失败!"), std::string::npos)
      << started.Errors();
}

}  // namespace
}  // namespace shell
