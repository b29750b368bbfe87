// Raising a cursor's result codes: the table as context, and a caught error's text as
// the message when the caller gives one.
#include "engine/storage/tests/CursorFixture.h"

namespace korvel::test {
namespace {

using TDataCursorCheckResultTest = CursorTest;

TEST_F(TDataCursorCheckResultTest, ZeroRaisesNothingAndACodeRaisesWithTheTableAndMessage) {
  MakeTable("People", PeopleDefinition());
  TDataCursor& cursor = OpenCursor("People");
  cursor.CheckResult(0, "ignored");
  try {
    cursor.CheckResult(KORVEL_KEYORRECDELETED, "what was caught");
    FAIL() << "no error raised";
  } catch (const EKORVELEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KORVEL_KEYORRECDELETED);
    EXPECT_EQ(e.ErrorTable, "People");
    EXPECT_EQ(e.ErrorMessage, "what was caught");
  }
  try {
    cursor.CheckResult(KORVEL_KEYORRECDELETED);
    FAIL() << "no error raised";
  } catch (const EKORVELEngineError& e) {
    EXPECT_EQ(e.ErrorMessage, "");
  }
}

}  // namespace
}  // namespace korvel::test
