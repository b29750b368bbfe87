// The module manager with the test module libraries copied into the program's folder
// under the names of the outside modules.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "shell/modules/Ut_modulemgr.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using platform::Gbk;

// Runs the module manager against real shared libraries and judges it by a log file that the
// libraries write. The fixture names that file in an environment variable, a test opens forms by
// module number, and the logged load, init, form and unload lines are compared with expected text
// in exact order. Failures are compared as the text of the exception raised. Object addresses
// appear in the log as text, so they are formatted here with %p to match what the module prints.
std::string Pointer(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

class ModuleManager : public ::testing::Test {
 protected:
  ModuleManager() {
    shell.Start();
    shell.security->LoginNameUpper = "SA";
    // The constructor sets the string without opening the connection; InitLine later expects this
    // connection's FileName at the end of the init line.
    gSysConnection->SetConnectionString("Data Source=" + shell.exeDir + "data\\TOVU_SYS.mdb");
    logFile = shell.temp.Linux("modules.log");
    ::setenv("TOVU_TEST_MODULE_LOG", logFile.c_str(), 1);
    manager = std::make_unique<TModuleForm>(window());
  }
  ~ModuleManager() override {
    // The manager goes first, so the libraries are unloaded while the log variable is still set
    // and the shell's objects still exist.
    manager.reset();
    ::unsetenv("TOVU_TEST_MODULE_LOG");
  }

  // No widget lives at this address. The tests check that the value reaches the module unchanged,
  // so nothing may dereference it.
  static QWidget* window() { return reinterpret_cast<QWidget*>(0x5150); }

  // A test module copied into the program's folder as `name`.
  void Install(const char* module, const std::string& name) {
    fs::copy_file(module, shell.root + "/" + name, fs::copy_options::overwrite_existing);
  }
  // The lines the modules wrote so far; the file is emptied.
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::istringstream text(shell.temp.ReadText("modules.log"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // Removing the file makes the next call return just the lines written after this one.
    std::remove(logFile.c_str());
    return lines;
  }
  // The message OpenModuleForm raises, "" when it raises nothing.
  std::string Failure(const std::string& code, int module) {
    // Anything that is not a std::runtime_error leaves this helper uncaught and fails the test.
    try {
      manager->OpenModuleForm(code, module, module);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  }
  // The source literals are UTF-8 while the manager raises GBK text, so both halves are converted
  // before they are compared.
  static std::string Wrapped(const char* utf8) { return Gbk("创建子模块窗体失败! 错误:") + Gbk(utf8); }

  // Eight addresses in the order the module logs them, then the login name set in the constructor
  // and the system database's file name. It reads the shell's globals, so the shell must be
  // started.
  std::string InitLine(const std::string& file) {
    return "InitModuleVar " + file + " " + Pointer(window()) + " " + Pointer(gSecurity) + " " +
           Pointer(gGlobalVariant) + " " + Pointer(gLogQuery) + " " + Pointer(gSysConnection) + " " +
           Pointer(gDzConnection) + " " + Pointer(gDatConnection) + " " + Pointer(gTemplateConnection) + " SA " +
           gSysConnection->FileName();
  }

  testing::InstalledShell shell;
  std::string logFile;
  std::unique_ptr<TModuleForm> manager;
};

TEST_F(ModuleManager, TheFirstUseLoadsAndInitialisesTheLibraryAndEveryUseOpensAForm) {
  // The file is found without regard to case.
  Install(TEST_MODULE_COMPLETE, "tovu_query.SO");
  EXPECT_EQ(Failure("10302", 103), "");
  EXPECT_TRUE(manager->Loaded(103));
  EXPECT_EQ(Failure("10304", 103), "");
  // Two uses give one load line and one init line but two form lines: the second use finds the
  // library already loaded.
  EXPECT_EQ(Log(), (std::vector<std::string>{"load tovu_query.SO", InitLine("tovu_query.SO"),
                                             "NewClientForm tovu_query.SO 10302 103",
                                             "NewClientForm tovu_query.SO 10304 103"}));
  manager.reset();
  EXPECT_EQ(Log(), std::vector<std::string>{"unload tovu_query.SO"});
}

// Module 105 is opened before 101, yet 101 is unloaded first, so the order of loading does not
// decide.
TEST_F(ModuleManager, TwoModulesAreFreedInTheOrderOfTheirNumbers) {
  Install(TEST_MODULE_COMPLETE, "TOVU_Out.so");
  Install(TEST_MODULE_COMPLETE, "TOVU_SysCreate.so");
  EXPECT_EQ(Failure("10501", 105), "");
  EXPECT_EQ(Failure("10101", 101), "");
  Log();
  manager.reset();
  EXPECT_EQ(Log(), (std::vector<std::string>{"unload TOVU_SysCreate.so", "unload TOVU_Out.so"}));
}

TEST_F(ModuleManager, AnUnregisteredNumberIsRefused) {
  // 100 and 110 lie just outside the registered range of 101 to 109, and -103 shows that the sign
  // is not dropped.
  for (int number : {0, 100, 110, -103}) {
    EXPECT_EQ(Failure("10301", number), Wrapped("该子模块尚未注册!")) << number;
  }
  EXPECT_EQ(TModuleForm::LibraryStem(100), nullptr);
  EXPECT_STREQ(TModuleForm::LibraryStem(109), "TOVU_Qarlo");
}

TEST_F(ModuleManager, AMissingLibraryIsReportedOnEveryUseAndNothingIsFreed) {
  // A library of that name outside the program's folder is not looked for.
  Install(TEST_MODULE_COMPLETE, "data/TOVU_Stat.so");
  EXPECT_EQ(Failure("10401", 104), Wrapped("装载文件TOVU_Stat.dll失败!"));
  EXPECT_EQ(Failure("10402", 104), Wrapped("装载文件TOVU_Stat.dll失败!"));
  EXPECT_FALSE(manager->Loaded(104));
  manager.reset();
  // The log file was never created, so no library code ran, neither at the two uses nor when the
  // manager was freed.
  EXPECT_FALSE(fs::exists(logFile));
}

TEST_F(ModuleManager, MissingEntriesAreReportedOnEveryUseWithoutCallingThem) {
  Install(TEST_MODULE_WITHOUT_INIT, "TOVU_Maintain.so");
  Install(TEST_MODULE_WITHOUT_FORM, "TOVU_Security.so");
  for (int use = 0; use < 2; ++use) {
    EXPECT_EQ(Failure("10201", 102), Wrapped("设置模块数据函数失败!"));
    EXPECT_EQ(Failure("10701", 107), Wrapped("设置创建窗体函数失败!"));
  }
  EXPECT_FALSE(manager->Loaded(102));
  EXPECT_FALSE(manager->Loaded(107));
  // The init entry is missing from the first library, so it is unloaded with no init line. The
  // second lacks the form entry, which is noticed after its init has run. Both are unloaded at
  // once, so the second round repeats the same five lines.
  const std::vector<std::string> once = {"load TOVU_Maintain.so", "unload TOVU_Maintain.so", "load TOVU_Security.so",
                                         InitLine("TOVU_Security.so"), "unload TOVU_Security.so"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Log(), twice);
}

TEST_F(ModuleManager, AnExceptionInsideTheLibraryReachesTheUserBehindThePrefix) {
  Install(TEST_MODULE_RAISES, "TOVU_Exchange.so");
  EXPECT_EQ(Failure("10601", 106), Gbk("创建子模块窗体失败! 错误:") + "module form failed");
  // The initialisation succeeded and just the form call failed, so the library stays loaded for
  // the next use.
  EXPECT_TRUE(manager->Loaded(106));
  EXPECT_EQ(Failure("10602", 106), Gbk("创建子模块窗体失败! 错误:") + "module form failed");
  // What is not a std::exception passes unchanged.
  EXPECT_THROW(manager->OpenModuleForm("throw-int", 106, 106), int);
}

TEST_F(ModuleManager, ALibraryWhoseInitialisationFailsIsFreedAndLoadedAgainNextTime) {
  Install(TEST_MODULE_RAISES, "TOVU_Assist.so");
  ::setenv("TOVU_TEST_MODULE_INIT_FAILS", "1", 1);
  for (int use = 0; use < 2; ++use) {
    EXPECT_EQ(Failure("10801", 108), Gbk("创建子模块窗体失败! 错误:") + "module init failed");
    EXPECT_FALSE(manager->Loaded(108));
  }
  ::unsetenv("TOVU_TEST_MODULE_INIT_FAILS");
  EXPECT_EQ(Failure("10801", 108), Gbk("创建子模块窗体失败! 错误:") + "module form failed");
  const std::vector<std::string> once = {"load TOVU_Assist.so", InitLine("TOVU_Assist.so"), "unload TOVU_Assist.so"};
  // Two failed initialisations give load, init and unload twice. The third round gets past the
  // init and fails in the form call, which keeps the library, so no unload line follows.
  EXPECT_EQ(Log(), (std::vector<std::string>{once[0], once[1], once[2], once[0], once[1], once[2], once[0], once[1],
                                             "NewClientForm TOVU_Assist.so 10801 108"}));
}

TEST_F(ModuleManager, TheStatisticsModulesHeldLibraryIsFreedBeforeIt) {
  Install(TEST_MODULE_WINZUR, "TOVU_Stat.so");
  Install(TEST_MODULE_COMPLETE, "WinZUR.so");
  Install(TEST_MODULE_COMPLETE, "TOVU_Qarlo.so");
  EXPECT_EQ(Failure("10901", 109), "");
  EXPECT_EQ(Failure("10401", 104), "");
  Log();
  manager.reset();
  // The manager asks for the handle twice, and WinZUR.so is loaded after the first request. It
  // must go before TOVU_Stat.so, which holds it. Module 109 was opened first but is freed last, by
  // number.
  EXPECT_EQ(Log(), (std::vector<std::string>{"GetWinZURHandle TOVU_Stat.so", "load WinZUR.so",
                                             "GetWinZURHandle TOVU_Stat.so", "unload WinZUR.so",
                                             "unload TOVU_Stat.so", "unload TOVU_Qarlo.so"}));
}

TEST_F(ModuleManager, AStatisticsModuleHoldingNothingIsFreedAlone) {
  Install(TEST_MODULE_WINZUR, "TOVU_Stat.so");
  EXPECT_EQ(Failure("10401", 104), "");
  Log();
  manager.reset();
  // WinZUR.so is not installed here, so the two handle requests yield nothing to free and the
  // module's own unload follows directly.
  EXPECT_EQ(Log(), (std::vector<std::string>{"GetWinZURHandle TOVU_Stat.so", "GetWinZURHandle TOVU_Stat.so",
                                             "unload TOVU_Stat.so"}));
}

}  // namespace
}  // namespace shell
