/*
 * Checks the shortcut files that SaveShellLink writes and the bytes that ShellLinkBytes builds.
 * The first test saves links into a temporary folder, has the separate program lnkinfo read them,
 * and picks single values out of its report. The others compare a saved file with the built bytes
 * and look at fixed positions in those bytes.
 */
#include "platform/ShellLink.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/Gbk.h"
#include "platform/tests/CommandOutput.h"
#include "platform/tests/TempTestFolder.h"

using namespace platform;

namespace {

// The line of lnkinfo's report that starts with `label`, without the label.
std::string ReportLine(const std::string& report, const std::string& label) {
  const size_t at = report.find(label);
  // The label goes into the returned text, so a failing comparison says which line the report
  // lacked.
  if (at == std::string::npos) return "<missing " + label + ">";
  // Only the first colon after the label is skipped, so the one in a value such as "D:\Tovu2015"
  // stays in the result.
  size_t start = report.find(':', at) + 1;
  while (report[start] == ' ' || report[start] == '\t') ++start;
  return report.substr(start, report.find('\n', start) - start);
}

TEST(ShellLinkTest, LnkinfoReadsTheTargetAndTheWorkingFolder) {
  TempTestFolder folder;
  struct Case {
    const char* target;
    const char* working;
  };
  const Case cases[] = {
      {"D:\\Tovu2015\\Tovu2015", "D:\\Tovu2015\\"},
      {"C:\\统计 程序\\WinZUR", "C:\\统计 程序\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(SaveShellLink(folder.Win("a.lnk"), Gbk(c.target), Gbk(c.working)));
    // The paths are saved as GBK; the code page option makes lnkinfo decode them, so its report
    // can be compared with the unconverted literals. Its error output joins the report and shows
    // up in failure messages.
    const std::string report = tests::CommandOutput("lnkinfo -c windows-936 " + folder.Linux("a.lnk") + " 2>&1");
    EXPECT_EQ(ReportLine(report, "Local path"), c.target) << report;
    EXPECT_EQ(ReportLine(report, "Working directory"), c.working) << report;
    EXPECT_EQ(report.find("Description"), std::string::npos) << report;
    EXPECT_EQ(report.find("Command line arguments"), std::string::npos) << report;
  }
}

TEST(ShellLinkTest, ALinkReplacesAnExistingFileAndAMissingFolderFails) {
  TempTestFolder folder;
  folder.WriteText("a.lnk", "old");
  ASSERT_TRUE(SaveShellLink(folder.Win("a.lnk"), "C:\\x\\y", "C:\\x\\"));
  EXPECT_EQ(folder.ReadText("a.lnk"), ShellLinkBytes("C:\\x\\y", "C:\\x\\"));
  EXPECT_FALSE(SaveShellLink(folder.Win("missing\\a.lnk"), "C:\\x\\y", "C:\\x\\"));
}

TEST(ShellLinkTest, TheHeaderNamesTheLinkClassAndOnlyLinkInfoAndWorkingFolder) {
  const std::string bytes = ShellLinkBytes("C:\\a", "C:\\");
  ASSERT_GE(bytes.size(), 76u);
  // The lengths are given because a plain literal would end at its first zero byte.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x4C\0\0\0", 4));
  EXPECT_EQ(bytes.substr(4, 16), std::string("\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 16));
  // 0x12 is 0x02 for the link info plus 0x10 for the working folder.
  EXPECT_EQ(bytes.substr(20, 4), std::string("\x12\0\0\0", 4));  // HasLinkInfo | HasWorkingDir
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
}

}  // namespace
