#include "tools/common/DelimitedText.h"

#include <gtest/gtest.h>

using tools::SplitDelimitedText;

namespace {

TEST(DelimitedTextTest, Cases) {
  using Items = std::vector<std::string>;
  struct Case {
    std::string text;
    Items items;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"1,2,3", {"1", "2", "3"}},
      {"1,,3", {"1", "", "3"}},
      {",", {"", ""}},
      {"1,2,", {"1", "2", ""}},              // a delimiter at the end adds one empty item
      {"1,2, ", {"1", "2"}},                 // ... but not when blanks follow it
      {" 1 , 2 ", {"1", "2"}},               // blanks around items are dropped
      {"1 2,3", {"1", "2", "3"}},            // a blank inside ends an item
      {"1\t2\r\n3", {"1", "2", "3"}},        // so does a control character
      {"\"a b\",c", {"a b", "c"}},           // quotes group
      {"\"a\"\"b\"", {"a\"b"}},              // a doubled quote stands for one
      {"\"open,x", {"open,x"}},              // an unclosed quote runs to the end
      {"\"a\"b,c", {"a", "b", "c"}},         // after the closing quote a new item starts
      {std::string("1,2\0,3", 6), {"1", "2"}},  // NUL ends the text
      {"1,2;3,4;\xFF\xFE\xB1\xB8\xD7\xA2", {"1,2", "3,4", "\xFF\xFE\xB1\xB8\xD7\xA2"}},  // the remark is one item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char delimiter = c.text.find(';') != std::string::npos ? ';' : ',';
    EXPECT_EQ(SplitDelimitedText(c.text, delimiter), c.items);
  }
}

}  // namespace
