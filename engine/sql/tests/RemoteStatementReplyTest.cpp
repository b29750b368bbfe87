// A remote statement reading hand-written replies: the result flags of each server
// band, the execute reply, the callbacks a server makes while a statement runs (the
// progress answer, the next statement of a text with its transaction, the status), a
// callback for another statement, a kind of the wrong width, and the error reply.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/sql/StatementKinds.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/tests/ScriptedRemoteServer.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/tests/RaisedCode.h"

using namespace korvel;
using namespace korvel::test;
using korvel::testing::RaisedCode;

namespace {

constexpr uint32_t kDatabaseHandle = 3;
constexpr uint32_t kStatementHandle = 9;

std::string Byte(uint8_t value) { return std::string(1, static_cast<char>(value)); }

std::string DoubleField(double value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Replies of the connection's first requests: the database, the statement.
std::vector<std::vector<ScriptedMessage>> Opening() {
  return {{{0, {NumberField<uint32_t>(kDatabaseHandle)}}}, {{0, {NumberField<uint32_t>(kStatementHandle)}}}};
}

ScriptedMessage Callback(uint16_t kind, std::vector<std::string> fields, uint32_t handle = kStatementHandle) {
  fields.insert(fields.begin(), {NumberField<uint16_t>(kind), NumberField<uint32_t>(handle)});
  return {KORVEL_REMOTECALLBACK, fields};
}

ScriptedMessage ExecuteReply(double seconds, int32_t rows) { return {0, {DoubleField(seconds), NumberField(rows)}}; }

class RemoteStatementReplyTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeEngine(); }
  void TearDown() override {
    Stop();
    FinalizeEngine();
  }
  void Stop() {
    statement.reset();
    if (session != nullptr) FreeSession(session);
    session = nullptr;
    server.reset();
  }

  // A statement on a session of a scripted server; the script goes on after the
  // database and statement requests.
  void Start(int64_t version, std::vector<std::vector<ScriptedMessage>> script) {
    Stop();
    std::vector<std::vector<ScriptedMessage>> whole = Opening();
    whole.insert(whole.end(), script.begin(), script.end());
    server = std::make_unique<ScriptedRemoteServer>(version, std::move(whole));
    session = LoggedInSession(server->Port());
    database = session->OpenDirectory("Sales", "", false);
    statement = std::make_unique<TQueryStatement>(*database);
  }
  // The received requests after the database's.
  std::vector<ScriptedRequest> StatementRequests() {
    std::vector<ScriptedRequest> requests = server->Requests();
    requests.erase(requests.begin());
    return requests;
  }

  std::unique_ptr<ScriptedRemoteServer> server;
  TDataSession* session = nullptr;
  TDataDirectory* database = nullptr;
  std::unique_ptr<TQueryStatement> statement;
};

}  // namespace

TEST_F(RemoteStatementReplyTest, PrepareReadsTheFlagsOfItsBand) {
  struct Case {
    int64_t version;
    std::vector<std::string> reply;
    uint8_t selectsAllColumns;
  } cases[] = {
      {30300, {Byte(skUpdate), Byte(1), Byte(0)}, 0},
      {30600, {Byte(skUpdate), Byte(1), Byte(0), Byte(1)}, 1},
      {31100, {Byte(skUpdate), Byte(1), Byte(0), Byte(1)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    Start(c.version, {{{0, c.reply}}});
    EXPECT_EQ(statement->RemoteHandle, kStatementHandle);
    statement->Prepare("UPDATE People SET Age = 1");
    EXPECT_EQ(statement->Kind, skUpdate);
    EXPECT_EQ(statement->LiveResult, 1);
    EXPECT_EQ(statement->ResultIsSource, 0);
    EXPECT_EQ(statement->SelectsAllColumns, c.selectsAllColumns);
  }
}

TEST_F(RemoteStatementReplyTest, ExecuteServesCallbacksUntilItsReply) {
  Start(31100, {{{0, {Byte(skUpdate), Byte(1), Byte(0), Byte(0)}}},
                // EXECUTE: progress (answered), an unknown kind, a status, the reply.
                {Callback(12, {NumberField<int32_t>(40), Byte(1)}), Callback(99, {}),
                 Callback(14, {NumberField<int32_t>(-5)})},
                {ExecuteReply(0.25, 17)}});
  std::vector<int32_t> percents, statuses;
  statement->SetProgressHandler([&](int32_t percent, bool& continueRun) {
    percents.push_back(percent);
    continueRun = false;  // answered with 0; the statement still awaits its reply
  });
  statement->SetStatusHook([&](int32_t status) { statuses.push_back(status); });
  statement->Prepare("UPDATE People SET Age = 1");
  TDataCursor* cursor = reinterpret_cast<TDataCursor*>(1);
  statement->Execute(cursor);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(statement->RowsAffected, 17);
  EXPECT_DOUBLE_EQ(statement->ExecutionTime, 0.25);
  EXPECT_EQ(percents, std::vector<int32_t>{40});
  EXPECT_EQ(statuses, std::vector<int32_t>{-5});

  const std::vector<ScriptedRequest> requests = StatementRequests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2].code, REQUEST_EXECUTESTMT);
  // Handle, an empty parameter block, progress wanted.
  EXPECT_EQ(requests[2].fields, (std::vector<std::string>{NumberField<uint32_t>(kStatementHandle),
                                                          NumberField<uint16_t>(0), Byte(1)}));
  EXPECT_EQ(requests[3].code, REQUEST_CALLBACKRESPONSE);
  EXPECT_EQ(requests[3].fields, std::vector<std::string>{Byte(0)});
}

TEST_F(RemoteStatementReplyTest, ANextStatementOfTheTextCarriesItsTransaction) {
  // The text's second statement starts a transaction, a later run's commits it; a text
  // that starts with one starts it too.
  Start(31100, {{{0, {Byte(skUpdate), Byte(1), Byte(0), Byte(0)}}},
                {Callback(13, {Byte(skStartTransaction), Byte(1), Byte(0), Byte(0)}), ExecuteReply(0, 2)},
                {Callback(13, {Byte(skCommit), Byte(1), Byte(0), Byte(0)}), ExecuteReply(0, 0)},
                {{0, {Byte(skStartTransaction), Byte(1), Byte(0), Byte(0)}}},
                {Callback(13, {Byte(skUpdate), Byte(1), Byte(0), Byte(0)}), ExecuteReply(0, 3)}});
  statement->Prepare("UPDATE People SET Age = 1; START TRANSACTION");
  TDataCursor* cursor = nullptr;
  statement->Execute(cursor);
  EXPECT_EQ(statement->Kind, skStartTransaction);
  EXPECT_TRUE(database->InTransaction());
  statement->Execute(cursor);
  EXPECT_EQ(statement->Kind, skCommit);
  EXPECT_FALSE(database->InTransaction());
  // A transaction statement that another follows is taken when the next is told.
  statement->Prepare("START TRANSACTION; UPDATE People SET Age = 1");
  statement->Execute(cursor);
  EXPECT_EQ(statement->Kind, skUpdate);
  EXPECT_TRUE(database->InTransaction());
  // Neither was sent as a transaction request of its own.
  for (const ScriptedRequest& request : StatementRequests()) {
    EXPECT_NE(request.code, REQUEST_STARTTXN);
    EXPECT_NE(request.code, REQUEST_COMMITTXN);
  }
}

TEST_F(RemoteStatementReplyTest, BadCallbacksAndErrorReplies) {
  const std::vector<std::string> errorTexts = {"", "Sales", "People", "", "", "SQL error - no such column"};
  struct Case {
    const char* what;
    ScriptedMessage message;
    uint16_t code;
  } cases[] = {
      {"callback for another statement", Callback(14, {NumberField<int32_t>(1)}, kStatementHandle + 1),
       KORVEL_REMOTECALLBACKERR},
      {"callback kind one byte wide", {KORVEL_REMOTECALLBACK, {Byte(14), NumberField<uint32_t>(kStatementHandle)}},
       KORVEL_UNCOMPRESS},
      {"error reply", {KORVEL_SQLPARSE, errorTexts}, KORVEL_SQLPARSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(31100, {{c.message}});
    uint16_t code = 0;
    try {
      statement->Prepare("UPDATE People SET Nothing = 1");
    } catch (const EKORVELEngineError& e) {
      code = e.ErrorCode;
      if (code == KORVEL_SQLPARSE) {
        EXPECT_EQ(e.ErrorTable, "People");
        EXPECT_EQ(e.ErrorMessage, "SQL error - no such column");
      }
    }
    EXPECT_EQ(code, c.code);
    // The statement stays as it was.
    EXPECT_EQ(statement->Kind, skNone);
  }
}
