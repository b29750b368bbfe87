/*
 * Checks which exceptions reach the application's handler and with what text, and how message
 * templates are filled in.
 */
#include "platform/errors/ApplicationException.h"

#include <gtest/gtest.h>

#include "platform/errors/EAbort.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"
#include "platform/text/MessageFormat.h"

using namespace platform;

// Four calls give two messages: the abort and the null pointer add none, while the thrown 42, not
// a std::exception, arrives with the general text.
TEST(ApplicationException, HandlerSeesErrorsButNeverTheSilentAbort) {
  std::vector<std::string> shown;
  auto previous = SetApplicationExceptionHandler([&](const std::exception& e) { shown.push_back(e.what()); });
  auto raise = [](auto error) {
    try {
      throw error;
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
  };
  raise(EDatabaseError("bad record"));
  raise(EAbort());
  raise(42);
  HandleApplicationException(nullptr);
  SetApplicationExceptionHandler(previous);
  EXPECT_EQ(shown, (std::vector<std::string>{"bad record", Gbk("发生了未知的错误，操作未能完成。")}));
}

TEST(MessageFormat, PlacesTakeTheArgumentsInOrder) {
  EXPECT_EQ(FormatMessage("%s_%d", {"NAME", "2"}), "NAME_2");
  // The second %s has no argument left and becomes empty.
  EXPECT_EQ(FormatMessage("100%% of '%s'%s", {"x"}), "100% of 'x'");
  // An unknown letter or a lone percent sign stays as written.
  EXPECT_EQ(FormatMessage("%q %", {"x"}), "%q %");
}
