// Remote statements against the engine server program: the requests byte for byte in
// each band and transport, and the same statements run remotely and locally on a copy
// of the folder giving the same counts, columns, error codes and tables, with the
// server's callbacks (progress, a table password); a lost EXECUTE reply that is not
// sent again; the transaction state and the result cursor taken over from the replies.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/sql/StatementKinds.h"
#include "engine/sql/tests/QueryFixture.h"
#include "engine/sql/tests/RemoteServerProcess.h"
#include "engine/storage/RemoteFrame.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/tests/GoldenFrame.h"
#include "engine/storage/tests/RaisedCode.h"
#include "platform/WinPath.h"

using namespace korvel;
using namespace korvel::test;
using korvel::testing::RaisedCode;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int64_t kBands[] = {30300, 30400, 30600, 30800, 30900, 31000, 31100};

// Parameter values as the dataset layer hands them over: descriptors and a buffer of
// slots (presence byte, value).
struct ParamValues {
  std::vector<TFieldDescriptor> descriptors;
  std::vector<uint8_t> buffer;

  ParamValues& Integer(int32_t value) {
    TFieldDescriptor descriptor;
    descriptor.FieldNo = static_cast<uint16_t>(descriptors.size() + 1);
    descriptor.FieldType = edtInteger;
    descriptor.PhysicalSize = 4;
    descriptor.Offset = static_cast<uint16_t>(buffer.size());
    descriptors.push_back(descriptor);
    buffer.push_back(1);
    for (int i = 0; i < 4; ++i) buffer.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return *this;
  }
  ParamValues& Text(const std::string& value, uint8_t size) {
    TFieldDescriptor descriptor;
    descriptor.FieldNo = static_cast<uint16_t>(descriptors.size() + 1);
    descriptor.FieldType = edtString;
    descriptor.PhysicalSize = size;
    descriptor.Offset = static_cast<uint16_t>(buffer.size());
    descriptors.push_back(descriptor);
    buffer.push_back(1);
    std::string slot = value;
    slot.resize(size, '\0');
    buffer.insert(buffer.end(), slot.begin(), slot.end());
    return *this;
  }
  uint16_t Count() const { return static_cast<uint16_t>(descriptors.size()); }
};

// What one statement gave: rows affected, the result's record count and columns, or
// the error code.
struct Outcome {
  uint16_t error = 0;
  int32_t rows = 0;
  int32_t records = -1;
  std::vector<std::string> columns;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << "error " << outcome.error << " rows " << outcome.rows << " records " << outcome.records << " columns";
  for (const std::string& column : outcome.columns) out << " " << column;
  return out;
}

class RemoteStatementTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    MakeTable("People", {TypedField("Name", edtString, 20), TypedField("Age", edtInteger)});
    std::vector<Row> rows;
    for (int i = 1; i <= 60; ++i) rows.push_back({std::string("P") + std::to_string(i), int64_t{i}});
    Insert("People", rows);
  }
  void TearDown() override {
    StopServer();
    QueryTest::TearDown();
  }

  // The server on a copy of the test folder as its database "Sales", and a client
  // session logged in with that database open.
  void StartServer(int64_t version, const std::string& fault = "", bool lan = true) {
    StopServer();
    serverRoot = std::make_unique<platform::TempTestFolder>();
    const std::string sales = serverRoot->Linux("Sales");
    std::filesystem::copy(folder.Path(), sales, std::filesystem::copy_options::recursive);
    server = std::make_unique<RemoteServerProcess>(
        RemoteServerArgs{.dataFolder = serverRoot->Path(), .serverVersion = version, .fault = fault});
    ASSERT_GT(server->Port(), 0);
    client = CreateSession();
    client->SetRemote(true);
    client->SetRemotePort(server->Port());
    client->SetLANTransport(lan);
    client->SetRemoteTimeoutMilliseconds(5000);
    client->SetRemoteLogin("admin", "secret");
    client->Connect();
    client->Login();
    remote = client->OpenDirectory("Sales", "", false);
  }
  // Frees the remote statement, logs out and ends the server; its counts stay.
  void StopServer() {
    remoteStatement.reset();
    if (client != nullptr) {
      client->Logout();
      FreeSession(client);
      client = nullptr;
    }
    if (server != nullptr) server->Stop();
  }

  // Runs `text` with the parameters on a statement of `database`.
  Outcome RunOn(TDataDirectory& database, std::unique_ptr<TQueryStatement>& statement, const std::string& text,
                const ParamValues& params = {}, bool live = false) {
    Outcome outcome;
    try {
      statement = std::make_unique<TQueryStatement>(database);
      statement->RequestLive = live ? 1 : 0;
      statement->SetProgressHandler(progress);
      statement->SetPasswordHandler(password);
      statement->Prepare(text);
      TDataCursor* cursor = nullptr;
      statement->Execute(cursor, params.Count(), params.descriptors, params.buffer);
      outcome.rows = statement->RowsAffected;
      if (cursor != nullptr) {
        outcome.records = cursor->GetRecordCount();
        outcome.columns = ColumnNames(*cursor);
      }
    } catch (const EKORVELEngineError& e) {
      outcome.error = e.ErrorCode;
    }
    return outcome;
  }
  Outcome Local(const std::string& text, const ParamValues& params = {}, bool live = false) {
    return RunOn(*directory, statement, text, params, live);
  }
  Outcome Remote(const std::string& text, const ParamValues& params = {}, bool live = false) {
    return RunOn(*remote, remoteStatement, text, params, live);
  }

  // The rows of a table of the server's folder, read after it stopped.
  std::vector<std::string> ServerTable(const std::string& name) {
    TDataDirectory* back = session->OpenDirectory("Back", serverRoot->Win("Sales"), false);
    TDataCursor cursor(*back);
    cursor.SetTableName(name);
    cursor.Open();
    std::vector<std::string> rows = Rows(cursor);
    cursor.Close();
    session->CloseDirectory(back, false);
    return rows;
  }
  std::vector<std::string> LocalTable(const std::string& name) {
    TDataCursor cursor(*directory);
    cursor.SetTableName(name);
    cursor.Open();
    std::vector<std::string> rows = Rows(cursor);
    cursor.Close();
    return rows;
  }

  std::unique_ptr<platform::TempTestFolder> serverRoot;
  std::unique_ptr<RemoteServerProcess> server;
  TDataSession* client = nullptr;
  TDataDirectory* remote = nullptr;
  std::unique_ptr<TQueryStatement> remoteStatement;
  TQueryStatement::TProgressHandler progress;
  TQueryStatement::TPasswordHandler password;
};

// A field as it travels: u32 length, then the bytes.
void AppendField(Bytes& to, const Bytes& bytes) {
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<uint8_t>(length >> (8 * i)));
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// A request with its header: total, code, body length.
Bytes Message(uint16_t code, const std::vector<Bytes>& fields) {
  Bytes body;
  for (const Bytes& field : fields) AppendField(body, field);
  const uint32_t total = static_cast<uint32_t>(10 + body.size());
  Bytes message = {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8), 0, 0,
                   static_cast<uint8_t>(code), 0,
                   static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8), 0, 0};
  message.insert(message.end(), body.begin(), body.end());
  return message;
}

}  // namespace

TEST_F(RemoteStatementTest, RequestsMatchTheirFramesByteForByte) {
  const std::string text = "UPDATE People SET Age = ? WHERE Age < 0";
  // The integer parameter 42 as its descriptor image (number 1, type 6, size 4, offset 0)
  // and its slot.
  Bytes descriptor(768, 0);
  descriptor[0] = 1;
  descriptor[84] = 6;
  descriptor[88] = 4;
  const Bytes slot = {1, 42, 0, 0, 0};
  const Bytes handle = {1, 0, 0, 0};
  const Bytes create = Message(REQUEST_CREATESTMT, {{1, 0, 0, 0}});
  Bytes prepareFields[] = {handle, {static_cast<uint8_t>(text.size()), 0, 0, 0}, Bytes(text.begin(), text.end()),
                           {0}, {0xFF, 0xFF, 0xFF, 0xFF}};
  const Bytes prepare = Message(REQUEST_PREPARESTMT, {std::begin(prepareFields), std::end(prepareFields)});
  const Bytes params = Message(REQUEST_SETSTMTPARAMS, {handle, {1, 0}, descriptor, slot});
  const Bytes executeWithParams = Message(REQUEST_EXECUTESTMT, {handle, {1, 0}, descriptor, slot, {0}});
  const Bytes executeAlone = Message(REQUEST_EXECUTESTMT, {handle, {0}});
  const Bytes free = Message(REQUEST_FREESTMT, {handle});

  for (int64_t version : {int64_t{30800}, int64_t{30900}}) {
    for (bool lan : {true, false}) {
      SCOPED_TRACE(std::to_string(version) + (lan ? " LAN" : " Internet"));
      StartServer(version, "", lan);
      const ParamValues values = ParamValues().Integer(42);
      ASSERT_EQ(Remote(text, values), Outcome{});
      remoteStatement.reset();
      StopServer();

      struct Golden {
        uint16_t code;
        Bytes plain;
      } goldens[] = {{REQUEST_CREATESTMT, create},
                     {REQUEST_PREPARESTMT, prepare},
                     {REQUEST_SETSTMTPARAMS, params},
                     {REQUEST_EXECUTESTMT, version >= 30900 ? executeWithParams : executeAlone},
                     {REQUEST_FREESTMT, free}};
      // Parameters travel on their own before servers of 30900 only.
      EXPECT_EQ(server->CountReceived(REQUEST_SETSTMTPARAMS), version >= 30900 ? 0 : 1);
      for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.code);
        if (golden.code == REQUEST_SETSTMTPARAMS && version >= 30900) continue;
        ExpectGoldenFrame(server->LastMessage(golden.code), golden.plain, lan);
      }
    }
  }
}

TEST_F(RemoteStatementTest, ChangesCountTheirRowsAndLeaveTheSameTables) {
  struct Step {
    const char* text;
    ParamValues params;
  } steps[] = {
      {"INSERT INTO People (Name, Age) VALUES (?, ?)", ParamValues().Text("New", 20).Integer(99)},
      {"UPDATE People SET Age = Age + ? WHERE Age < ?", ParamValues().Integer(100).Integer(11)},
      {"DELETE FROM People WHERE Age > ? AND Age < ?", ParamValues().Integer(20).Integer(31)},
      {"DELETE FROM People WHERE Age = ?", ParamValues().Integer(-1)},
  };
  for (int64_t version : {int64_t{30800}, int64_t{30900}}) {
    SCOPED_TRACE(version);
    StartServer(version);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.text);
      EXPECT_EQ(Remote(step.text, step.params), Local(step.text, step.params));
    }
    StopServer();
    EXPECT_EQ(ServerTable("People"), LocalTable("People"));
    // The next band starts from the table as it was.
    Local("DELETE FROM People");
    std::vector<Row> rows;
    for (int i = 1; i <= 60; ++i) rows.push_back({std::string("P") + std::to_string(i), int64_t{i}});
    Insert("People", rows);
  }
}

TEST_F(RemoteStatementTest, TheServersErrorsArriveWithTheirCodes) {
  StartServer(31100);
  for (const char* text : {"SELECT * FROM Missing", "SELECT Nothing FROM People", "UPDATE People SET",
                           "DROP TABLE Missing"}) {
    SCOPED_TRACE(text);
    const Outcome local = Local(text);
    EXPECT_NE(local.error, 0);
    EXPECT_EQ(Remote(text), local);
  }
}

TEST_F(RemoteStatementTest, AProgressHandlerThatStopsTheRunStopsItOnTheServer) {
  progress = [](int32_t percent, bool& continueRun) { continueRun = percent < 50; };
  const std::string text = "UPDATE People SET Age = Age + 1000";
  StartServer(31100);
  const Outcome local = Local(text);
  EXPECT_GT(local.rows, 0);
  EXPECT_LT(local.rows, 60);
  EXPECT_EQ(Remote(text), local);
  StopServer();
  EXPECT_EQ(ServerTable("People"), LocalTable("People"));
}

TEST_F(RemoteStatementTest, ALostExecuteReplyIsNotSentAgain) {
  StartServer(31100, std::to_string(REQUEST_EXECUTESTMT) + ":CloseAfterRunning");
  const Outcome lost = Remote("INSERT INTO People (Name, Age) VALUES (?, ?)", ParamValues().Text("Once", 20).Integer(7));
  EXPECT_EQ(lost.error, KORVEL_REMOTECOMMLOST);
  // The session goes on working.
  EXPECT_EQ(Remote("UPDATE People SET Age = Age WHERE Age = ?", ParamValues().Integer(7)).rows, 2);
  StopServer();
  EXPECT_EQ(server->CountReceived(REQUEST_EXECUTESTMT), 2);
  EXPECT_EQ(server->CountRun(REQUEST_EXECUTESTMT), 2);
  const std::vector<std::string> rows = ServerTable("People");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Once|7"), 1);
}

TEST_F(RemoteStatementTest, ALostPrepareReplyIsAskedForAgain) {
  StartServer(31100, std::to_string(REQUEST_PREPARESTMT) + ":CloseAfterRunning");
  EXPECT_EQ(Remote("UPDATE People SET Age = ? WHERE Age = 1", ParamValues().Integer(0)).rows, 1);
  StopServer();
  EXPECT_EQ(server->CountReceived(REQUEST_PREPARESTMT), 2);
  EXPECT_EQ(server->CountRun(REQUEST_EXECUTESTMT), 1);
}

TEST_F(RemoteStatementTest, TransactionStatementsAreFollowedByTheLocalDatabase) {
  StartServer(31100);
  EXPECT_EQ(Remote("START TRANSACTION"), Outcome{});
  EXPECT_TRUE(remote->InTransaction());
  EXPECT_EQ(Remote("UPDATE People SET Age = 0"), (Outcome{.rows = 60}));
  EXPECT_EQ(Remote("ROLLBACK"), Outcome{});
  EXPECT_FALSE(remote->InTransaction());
  EXPECT_EQ(Remote("START TRANSACTION"), Outcome{});
  EXPECT_EQ(Remote("DELETE FROM People WHERE Age > ?", ParamValues().Integer(10)), (Outcome{.rows = 50}));
  EXPECT_EQ(Remote("COMMIT"), Outcome{});
  EXPECT_FALSE(remote->InTransaction());
  StopServer();
  EXPECT_EQ(ServerTable("People").size(), 10u);
}

