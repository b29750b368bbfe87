// The remote cursor's exchange with the test server: the server cursor's life, the
// request bytes, and the callbacks the server makes during a request.

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/tests/RaisedCode.h"
#include "engine/storage/tests/RemoteCursorFixture.h"
#include "engine/storage/tests/RemoteServerHandlers.h"

using namespace korvel;
using namespace korvel::test;
using korvel::testing::RaisedCode;

namespace {

using RemoteCursorExchangeTest = RemoteCursorFixture;

// Builds a request as the bytes on the wire: total length, code, body length, then the fields,
// each behind a four-byte length, all little-endian. The total counts the 10 header bytes: one
// field of 4 bytes makes a body of 8 and a total of 18.
std::vector<uint8_t> Message(uint16_t code, const std::vector<std::vector<uint8_t>>& fields) {
  std::vector<uint8_t> body;
  for (const auto& field : fields) {
    const uint32_t length = static_cast<uint32_t>(field.size());
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(length >> (8 * i)));
    body.insert(body.end(), field.begin(), field.end());
  }
  const uint32_t total = static_cast<uint32_t>(10 + body.size());
  std::vector<uint8_t> message;
  for (int i = 0; i < 4; ++i) message.push_back(static_cast<uint8_t>(total >> (8 * i)));
  message.push_back(static_cast<uint8_t>(code));
  message.push_back(static_cast<uint8_t>(code >> 8));
  for (int i = 0; i < 4; ++i) message.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
  message.insert(message.end(), body.begin(), body.end());
  return message;
}

// Gives the four bytes of the value alone, low byte first; Message puts the field length in front.
std::vector<uint8_t> U32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

}  // namespace

TEST_F(RemoteCursorExchangeTest, ServerCursorIsMadeAndFreedWithTheCursor) {
  Connect();
  uint32_t id = 0;
  {
    // The inner block ends the cursor's life, so its destructor has sent the free request before
    // the check below. The id is kept outside because the cursor can no longer be asked by then.
    TDataCursor cursor(*directory);
    id = cursor.RemoteId();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(server->LastMessage(REQUEST_CREATECURSOR), Message(REQUEST_CREATECURSOR, {U32(directory->ServerHandle())}));
  }
  EXPECT_EQ(server->LastMessage(REQUEST_FREECURSOR), Message(REQUEST_FREECURSOR, {U32(id)}));
}

TEST_F(RemoteCursorExchangeTest, StatementResultCursorSendsNeitherCreateNorFree) {
  Connect();
  {
    TDataCursor cursor(*directory, true);
    cursor.SetStatementResult(true);
    // No create reply gave this id. With it set, the cursor has something it could free, so the
    // zero count below shows that the destructor leaves it alone.
    cursor.SetRemoteId(77);
  }
  EXPECT_EQ(server->CountReceived(REQUEST_CREATECURSOR), 0);
  EXPECT_EQ(server->CountReceived(REQUEST_FREECURSOR), 0);
}

// Every callback kind of the server reaches its handler or hook, read by its field
// length; kinds without a hook or unknown ones are passed over.
TEST_F(RemoteCursorExchangeTest, CallbacksReachTheirHooksAndAreAnswered) {
  MakePeopleTable(2);
  Connect();
  std::unique_ptr<TDataCursor> cursor = OpenPeople();
  // The injected callbacks name their cursor by this id.
  const uint32_t id = cursor->RemoteId();
  std::vector<std::string> seen;
  // The hooks capture nothing and reach the list through the owner pointer. Each entry starts with
  // the callback kind, so one comparison checks routing, values and order.
  cursor->SetTextValueHook(2, &seen, [](void* owner, std::string_view text, int32_t value) {
    static_cast<std::vector<std::string>*>(owner)->push_back("2 " + std::string(text) + " " + std::to_string(value));
  });
  cursor->SetTextHook(10, &seen, [](void* owner, std::string_view text) {
    static_cast<std::vector<std::string>*>(owner)->push_back("10 " + std::string(text));
  });
  cursor->SetValueHook(16, &seen, [](void* owner, int32_t value) {
    static_cast<std::vector<std::string>*>(owner)->push_back("16 " + std::to_string(value));
  });
  cursor->SetDataLostHook(&seen, [](void* owner, int32_t cause, std::string_view context, bool& continueOn,
                                    bool& stopAsking) {
    static_cast<std::vector<std::string>*>(owner)->push_back("8 " + std::to_string(cause) + " " +
                                                             std::string(context));
    // The callback arrives with go on 1 and stop asking 0; the hook turns both round, so the
    // answer shows that its changes travel back.
    continueOn = false;
    stopAsking = true;
  });
  // Writes the kind as a one- or two-byte number, then the cursor id, then the fields of that
  // kind.
  auto body = [&](uint8_t kind, bool wideKind, const std::function<void(ReplyBody&)>& fields) {
    ReplyBody out;
    if (wideKind) {
      out.Number<uint16_t>(kind);
    } else {
      out.Number<uint8_t>(kind);
    }
    out.Number<uint32_t>(id);
    fields(out);
    return out.bytes;
  };
  // All seven callbacks come within the one SetToEnd request; the two marked true await an answer.
  server->InjectCallbacks(
      REQUEST_SETTOEND,
      {{body(2, false, [](ReplyBody& out) { out.Field("half"); out.Number<int32_t>(50); })},
       {body(10, true, [](ReplyBody& out) { out.Field("note"); })},
       {body(16, false, [](ReplyBody& out) { out.Number<int32_t>(7); })},
       {body(5, false, [](ReplyBody& out) { out.Number<int32_t>(1); })},  // no hook set
       {body(12, false, [](ReplyBody&) {})},                             // unknown kind
       {body(8, false, [](ReplyBody& out) {
          out.Number<uint8_t>(3);
          out.Field("Num");
          out.Number<uint8_t>(1);
          out.Number<uint8_t>(0);
        }),
        true},
       {body(0, true, [](ReplyBody&) {}), true}});  // password, no handler
  cursor->SetToEnd();
  EXPECT_TRUE(cursor->AtEnd());
  EXPECT_EQ(seen, (std::vector<std::string>{"2 half 50", "10 note", "16 7", "8 3 Num"}));
  // Only kinds 8 and 0 are answered: go on 0 with stop asking 1, then a single 0 for the password
  // without a handler. The lengths are given explicitly because a zero byte would otherwise end
  // the string.
  EXPECT_EQ(server->CallbackAnswers(), (std::vector<std::string>{std::string("\0\1", 2), std::string("\0", 1)}));
}
