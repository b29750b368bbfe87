#include "updater/InstallLog.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

namespace updater {
namespace {

using platform::Gbk;

TEST(InstallLogTest, ReplaceIgnoresAsciiCaseButNeverMatchesInsideACharacter) {
  struct Case {
    std::string text, from, to, expected;
  };
  const Case cases[] = {
      {"C:\\TOVU2014\\a c:\\tovu2014", "c:\\Tovu2014", "c:\\Tovu2015", "c:\\Tovu2015\\a c:\\Tovu2015"},
      {"abab", "ab", "abab", "abababab"},  // the replacement is not searched again
      {Gbk("统计汇总系统WINZUR2014"), Gbk("统计汇总系统Winzur2014"), Gbk("统计汇总系统Winzur2015"),
       Gbk("统计汇总系统Winzur2015")},
      // 丄 is 81 41: its trail byte is an "A" that neither matches nor folds.
      {Gbk("丄") + "B", "AB", "xy", Gbk("丄") + "B"},
      {Gbk("丄") + "B", "ab", "xy", Gbk("丄") + "B"},
      {"\x81" "ab", "AB", "x", "\x81" "ab"},  // 81 61 is one character too
      {"\xff" "ab", "AB", "x", "\xff" "x"},  // FF starts no character
      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReplaceIgnoringAsciiCase(c.text, c.from, c.to), c.expected);
  }
}

}  // namespace
}  // namespace updater
