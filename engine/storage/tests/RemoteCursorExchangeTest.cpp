// The remote cursor's exchange with the test server: the server cursor's life, the
// request bytes, and the callbacks the server makes during a request.

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/tests/RaisedCode.h"
#include "engine/storage/tests/RemoteCursorFixture.h"

using namespace korvel;
using namespace korvel::test;
using korvel::testing::RaisedCode;

namespace {

using RemoteCursorExchangeTest = RemoteCursorFixture;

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

std::vector<uint8_t> U32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

}  // namespace

TEST_F(RemoteCursorExchangeTest, ServerCursorIsMadeAndFreedWithTheCursor) {
  Connect();
  uint32_t id = 0;
  {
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
    cursor.SetRemoteId(77);
  }
  EXPECT_EQ(server->CountReceived(REQUEST_CREATECURSOR), 0);
  EXPECT_EQ(server->CountReceived(REQUEST_FREECURSOR), 0);
}

TEST_F(RemoteCursorExchangeTest, CallbackForAnotherCursorFailsAndClosesTheConnection) {
  Connect();
  server->InjectFault(REQUEST_CREATECURSOR, ServerFault::CallbackForOtherCursor);
  EXPECT_EQ(RaisedCode([&] { TDataCursor cursor(*directory); }), KORVEL_REMOTECALLBACKERR);
  EXPECT_FALSE(session->Connected());
  EXPECT_EQ(server->CountRun(REQUEST_CREATECURSOR), 0);
  // The next request reconnects under the same session.
  TDataCursor cursor(*directory);
  EXPECT_NE(cursor.RemoteId(), 0u);
  EXPECT_EQ(server->CountRun(REQUEST_CREATECURSOR), 1);
}
