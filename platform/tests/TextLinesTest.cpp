/*
 * Checks that splitting takes CR LF and bare LF as line ends and drops one CR at the end of the
 * file, and that joining writes CR LF after each line.
 */
#include "platform/text/TextLines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(TextLinesTest, LineEnds) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"bare LF", "a\nb\n", {"a", "b"}},
      {"last line without an end", "a\r\nb", {"a", "b"}},
      {"CR at the end of the file", "a\r", {"a"}},
      {"empty lines", "\r\n\n\r\n", {"", "", ""}},
      {"lone CR and invalid GBK kept", "a\rb\x81\r\n\xFF\x80", {"a\rb\x81", "\xFF\x80"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitTextLines(c.bytes), c.lines);
  }
  // A CR that belongs to the line is kept, so "b\r" comes out as "b\r\r\n".
  EXPECT_EQ(JoinTextLines({"a", "", "b\r"}), "a\r\n\r\nb\r\r\n");
  EXPECT_EQ(JoinTextLines({}), "");
}

}  // namespace
