/*
 * Checks how a program carried by its Windows file name is found under its installed name and
 * started, and whether the desktop knows a program for a media type. The programs are small shell
 * scripts written into a temporary folder. A started script runs on its own, so the test waits for
 * a marker file before it reads what the script wrote.
 */
#include "platform/system/ProgramStart.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

// Waits (bounded) until the started program has written its file.
std::string WaitForFile(const TempTestFolder& folder, const std::string& name) {
  // At most 500 waits of 10 ms, about five seconds. The ".done" file is waited for, not the output
  // itself, which exists as soon as the shell opens it and may still be empty.
  for (int i = 0; i < 500 && !std::filesystem::exists(folder.Linux(name + ".done")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return folder.ReadText(name);
}

TEST(ProgramStartTest, StartsTheInstalledProgramWithItsArguments) {
  TempTestFolder folder;
  // Writes each argument followed by "|", so that split or joined arguments would show, and
  // touches the marker last.
  folder.WriteText("Brelon", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\ntouch \"$(dirname \"$0\")/args.done\"\n");
  ::chmod(folder.Linux("Brelon").c_str(), 0755);
  // The name differs from the installed "Brelon" in case and ending. The second argument goes in
  // as GBK and reaches the script as UTF-8.
  ASSERT_TRUE(StartProgram(folder.Win("brelon.DLL"), {"DontCloseZUR", Gbk("中文")}));
  EXPECT_EQ(WaitForFile(folder, "args"), "DontCloseZUR|中文|");
}

TEST(ProgramStartTest, AMissingOrUnrunnableProgramIsNotStarted) {
  TempTestFolder folder;
  EXPECT_FALSE(StartProgram(folder.Win("Duvex.dll"), {"DontCloseZUR"}));
  // The file exists but is given no execute permission, unlike the script above.
  folder.WriteText("Tarnel", "data");
  EXPECT_FALSE(StartProgram(folder.Win("Tarnel.dll"), {}));
}

// The suite's programs are carried by their Windows file names and installed under
// plain ones.
TEST(ProgramStartTest, WindowsFileNamesResolveToInstalledNames) {
  // Known names get their installed case back and lose the ending and a bracketed suffix. An
  // ending that does not belong to the name, as in "Brelon.exe", leaves it unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"Brelon.dll", "Brelon"},
      {"TARNEL.DLL", "Tarnel"},
      {"duvex.dll", "Duvex"},
      {"WinZUR.exe", "WinZUR"},
      {"winzur.EXE", "WinZUR"},
      {"Winzur20(用户名ccc,密码846).exe", "Winzur20"},
      {"Tovu2015.exe", "Tovu2015"},
      {"Brelon", "Brelon"},
      {"Brelon.exe", "Brelon.exe"},
      {"WinZUR上报接收.dll", "WinZUR上报接收.dll"},
  };
  for (const auto& [windowsName, installed] : cases) {
    EXPECT_EQ(InstalledProgramName(Gbk(windowsName)), Gbk(installed)) << windowsName;
  }
  EXPECT_EQ(InstalledProgramPath(Gbk("C:\\程序\\WinZUR.exe")), Gbk("C:\\程序\\WinZUR"));
  EXPECT_EQ(InstalledProgramPath("WinZUR.exe"), "WinZUR");
}

}  // namespace

namespace {

// The desktop's answer for a workbook program, by a stand-in xdg-mime first in PATH.
TEST(ProgramStartTest, AWorkbookProgramIsThereWhenTheDesktopNamesOne) {
  const char* const path = std::getenv("PATH");
  // Copied, since the setenv calls below may invalidate the pointer from getenv.
  const std::string kept = path ? path : "";
  // An empty answer counts as no program even when the command succeeds.
  const std::pair<const char*, bool> cases[] = {
      {"echo calc.desktop", true}, {"echo", false}, {"exit 1", false}};
  for (const auto& [answer, expected] : cases) {
    TempTestFolder folder;
    folder.WriteText("xdg-mime", std::string("#!/bin/sh\n") + answer + "\n");
    ::chmod(folder.Linux("xdg-mime").c_str(), 0755);
    ::setenv("PATH", (folder.Path() + ":" + kept).c_str(), 1);
    EXPECT_EQ(HasDocumentProgram(kXlsxMediaType), expected) << answer;
    ::setenv("PATH", kept.c_str(), 1);
  }
  // The setter returns the check it replaces, which is put back so that later tests ask the
  // desktop again.
  const DocumentProgramCheck before = SetDocumentProgramCheck([](const std::string&) { return true; });
  EXPECT_TRUE(HasDocumentProgram("any/type"));
  SetDocumentProgramCheck(before);
}

}  // namespace
