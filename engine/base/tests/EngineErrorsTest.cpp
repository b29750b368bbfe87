/*
 * Checks how an engine error is raised, worded and remembered. A raise takes a code and the names
 * it concerns, throws an exception carrying both, and leaves the same details to be read
 * afterwards through the last-error functions. The tests therefore compare the exception with that
 * remembered state, which the next raise replaces. Each test runs under both engine releases,
 * since one message differs between them. The last tests cover the code given to foreign
 * exceptions and the text shown to the user.
 */
#include "engine/base/EngineErrors.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineRelease.h"
#include "platform/errors/RefusalText.h"
#include "platform/text/Gbk.h"

using namespace korvel;

namespace {
// Returns a copy of the exception, so a test can go on reading it after later raises. Should
// nothing be thrown, it records a failure and hands back a bare error with the same code, letting
// the test run on.
EKORVELEngineError Catch(uint16_t code, const ErrorContext& context) {
  try {
    RaiseErrorWithContext(code, context);
  } catch (const EKORVELEngineError& e) {
    return e;
  }
  ADD_FAILURE() << "no exception";
  return EKORVELEngineError(code);
}

// Sets the release under test before each test and puts R324 back afterwards, since the setting
// outlives the test.
class EngineErrors : public ::testing::TestWithParam<EngineRelease> {
 protected:
  void SetUp() override { SetEngineRelease(GetParam()); }
  void TearDown() override { SetEngineRelease(EngineRelease::R324); }
};
}  // namespace

TEST_P(EngineErrors, MessagesFillPlaceholdersInOrder) {
  // Items a message has no place for are ignored, as the table is for the invalid user. Codes
  // without a text of their own, among them 0 and 12345, give the unknown-error sentence.
  struct Case {
    uint16_t code;
    ErrorContext context;
    const char* text;
  } cases[] = {
      {KORVEL_EOF, {.table = "zb"}, "End of table 'zb' unexpectedly encountered"},
      {KORVEL_KEYVIOL, {.table = "data", .index = "PK"}, "Duplicate key found in the index 'PK' of the table 'data'"},
      {KORVEL_INVALIDIDXDESC, {.table = "t", .field = "7", .index = "ix"},
       "Invalid field number '7' specified in the index 'ix' for the table 't'"},
      {KORVEL_REMOTENOTAUTH, {.server = "srv", .user = "u", .database = "db"},
       "The user 'u' is not authorized to perform this operation with the database 'db' on the database server at 'srv'"},
      {KORVEL_INVALIDFILTER, {.table = "t", .message = "bad"}, "Filter error for the table 't' - bad"},
      {KORVEL_REMOTEINVUSER, {.table = "ignored"}, "The user name is either invalid or blank"},
      {KORVEL_NOTINITIALIZED, {}, "The database engine is not initialized"},
      {KORVEL_NONE, {.table = "t"}, "An unknown error occurred"},
      {KORVEL_REMOTECALLBACK, {.server = "s"}, "An unknown error occurred"},
      {12345, {.table = "t"}, "An unknown error occurred"},
  };
  for (const Case& c : cases) {
    EKORVELEngineError e = Catch(c.code, c.context);
    EXPECT_EQ(e.what(), "KORVEL Engine Error # " + std::to_string(c.code) + " " + c.text);
    // Builds the text from the context the raise left behind, so it has to be read before another
    // raise.
    EXPECT_EQ(GetEngineErrorMessage(c.code), c.text);
    EXPECT_EQ(GetLastErrorCode(), c.code);
  }
}

TEST_P(EngineErrors, UnknownOsErrorDiffersByRelease) {
  // The raise picks up errno as the system's error number, so it is set directly before.
  errno = 5;
  EKORVELEngineError e = Catch(KORVEL_OSUNKNOWN, {.table = "t"});
  // R324 puts the number into the sentence and R312 leaves it out; the exception and the context
  // hold 5 in both.
  if (GetParam() == EngineRelease::R324) {
    EXPECT_STREQ(e.what(), "KORVEL Engine Error # 11047 An unknown operating system error 5 occurred with the table 't'");
  } else {
    EXPECT_STREQ(e.what(), "KORVEL Engine Error # 11047 An unknown operating system error occurred with the table 't'");
  }
  EXPECT_EQ(e.OSErrorCode, 5);
  EXPECT_EQ(GetErrorContext(kContextOSError), "5");
}

TEST_P(EngineErrors, ContextItemsAreCopiedAndCut) {
  // Longer than the 255 bytes a context item keeps, so the cut shows both in the exception and in
  // the stored context.
  std::string longName(300, 'n');
  EKORVELEngineError e = Catch(KORVEL_REQDERR, {.server = "s", .user = "u", .database = "d", .table = longName,
                                                .field = "f", .index = "i", .message = "m"});
  EXPECT_EQ(e.ErrorTable.size(), 255u);
  EXPECT_EQ(GetErrorContext(kContextTable).size(), 255u);
  EXPECT_EQ(e.ErrorServer, "s");
  EXPECT_EQ(e.ErrorUser, "u");
  EXPECT_EQ(e.ErrorDatabase, "d");
  EXPECT_EQ(e.ErrorField, "f");
  EXPECT_EQ(e.ErrorIndex, "i");
  EXPECT_EQ(e.ErrorMessage, "m");
  // The finished message has a limit of its own, 254 bytes, one less than that of an item.
  EXPECT_EQ(GetEngineErrorMessage(KORVEL_REQDERR).size(), 254u);
  // Numbers that stand for no context item give an empty text and raise nothing.
  EXPECT_EQ(GetErrorContext(9), "");
  EXPECT_EQ(GetErrorContext(-1), "");

  // A later raise does not change an exception already made.
  Catch(KORVEL_EOF, {.table = "other"});
  // The second raise gave no field, so an exception that looked at the shared context would now
  // show an empty one.
  EXPECT_EQ(e.ErrorField, "f");
}

TEST_P(EngineErrors, CodeNames) {
  EXPECT_EQ(GetErrorCodeName(0), "KORVEL_NONE");
  EXPECT_EQ(GetErrorCodeName(15878), "KORVEL_CANNOTLOADLDDRV");
  EXPECT_EQ(GetErrorCodeName(11047), "KORVEL_OSUNKNOWN");
  // A number without a name gives an empty text, unlike the message lookup, which falls back to a
  // sentence.
  EXPECT_EQ(GetErrorCodeName(1), "");
}

TEST_P(EngineErrors, ErrorCodeOfOtherExceptionsIsUnknownOsError) {
  // 11047 is KORVEL_OSUNKNOWN, the code for whatever is not an engine error: another exception
  // class, a thrown int, or no exception at all.
  EXPECT_EQ(ErrorCodeOf(std::invalid_argument("'x' is not a valid date")), 11047);
  EXPECT_EQ(ErrorCodeOf(Catch(KORVEL_EOF, {.table = "t"})), 8706);
  EXPECT_EQ(ErrorCodeOf(std::make_exception_ptr(42)), 11047);
  // An empty pointer holds nothing to rethrow, so it has to be told apart before any attempt to
  // look inside.
  EXPECT_EQ(ErrorCodeOf(std::exception_ptr()), 11047);
}

// A user typing a name that is in the table already sees the programs' sentence naming
// the table, not the engine's English beneath it; a failure the programs have no words
// for keeps the engine's text as its detail.
TEST_P(EngineErrors, AKeyInItsTableAlreadyIsToldInTheProgramsWords) {
  const EKORVELEngineError duplicate = Catch(KORVEL_KEYVIOL, {.table = "user", .index = ""});
  // The report text is in GBK and is converted so that it compares with the UTF-8 literals here.
  EXPECT_EQ(platform::GbkToUtf8(platform::ErrorReportText(duplicate)), "表“user”中已有相同的编号或名称。");
  // No sentence of its own exists for this code, so the report is the general one with the whole
  // engine text after it.
  const EKORVELEngineError other = Catch(KORVEL_REQDERR, {.table = "user", .field = "NAME"});
  EXPECT_EQ(platform::GbkToUtf8(platform::ErrorReportText(other)),
            "操作未能完成。\n详细信息：" + std::string(other.what()));
}

// Names each run by its release, so a failure tells which of the two behaves differently.
INSTANTIATE_TEST_SUITE_P(Releases, EngineErrors, ::testing::Values(EngineRelease::R312, EngineRelease::R324),
                         [](const auto& info) { return info.param == EngineRelease::R312 ? "R312" : "R324"; });
