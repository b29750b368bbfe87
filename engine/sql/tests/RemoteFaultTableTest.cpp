// The fault table of remote sessions, end to end through the engine server program:
// one row per fault the server injects into the answer to one request (or a server
// nobody listens for). Each row gives the caller's error, how often the request
// reached the server (a request is sent again only when running it twice changes
// nothing), how often its change was applied in the server's tables read after it
// stopped, that an open client cursor is where it was, and that the next request
// works.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/sql/tests/RemoteStatementFixture.h"
#include "engine/storage/RemoteFrame.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/tests/RaisedCode.h"
#include "engine/storage/tests/RemoteTestServer.h"

using namespace korvel;
using namespace korvel::test;

namespace {

using korvel::testing::RaisedCode;

// What the faulty request is.
enum class Request {
  Append,      // a cursor appends the row Once|7: a change
  ReadNext,    // a cursor reads its next record: a question
  Execute,     // a statement inserts the row Once|7: a change
  Prepare,     // a statement is prepared: a question (then executed)
  Login,       // the session logs in
  Connect,     // a second session connects to a port nobody listens on
};

uint16_t CodeOf(Request request) {
  switch (request) {
    case Request::Append: return REQUEST_APPENDRECORD;
    case Request::ReadNext: return REQUEST_GETNEXTRECORD;
    case Request::Execute: return REQUEST_EXECUTESTMT;
    case Request::Prepare: return REQUEST_PREPARESTMT;
    case Request::Login: return REQUEST_LOGIN;
    case Request::Connect: return REQUEST_CONNECTPARAMS;
  }
  return 0;
}

struct FaultCase {
  const char* fault;  // the server's fault name, "" for none
  bool lan;
  Request request;
  uint16_t error;     // the caller's error, 0 when the request was sent again and worked
  int received;       // times the request reached the server
  int applied;        // rows Once|7 in the server's table afterwards
};

std::string Where(const TDataCursor& cursor) {
  return "recno " + std::to_string(cursor.GetRecNo()) + " count " + std::to_string(cursor.GetRecordCount()) +
         (cursor.AtBeginning() ? " begin" : "") + (cursor.AtEnd() ? " end" : "");
}

class RemoteFaultTableTest : public RemoteStatementFixture {
 protected:
  std::unique_ptr<TDataCursor> OpenPeopleAtThree() {
    auto cursor = std::make_unique<TDataCursor>(*remote);
    cursor->SetTableName("People");
    cursor->Open();
    cursor->SetToRecNo(3);
    return cursor;
  }

  void AppendOnce(TDataCursor& cursor) {
    std::vector<uint8_t> record(cursor.RecordBufferSize());
    cursor.InitRecord(record.data());
    const char name[] = "Once";
    const int32_t age = 7;
    cursor.SetFieldData(1, record.data(), false, false, reinterpret_cast<const uint8_t*>(name));
    cursor.SetFieldData(2, record.data(), false, false, reinterpret_cast<const uint8_t*>(&age));
    cursor.AppendRecord(record.data(), false);
  }

  // Runs the request as its caller would; the code it raised.
  uint16_t Run(Request request, TDataCursor* cursor) {
    const std::string insert = "INSERT INTO People (Name, Age) VALUES (?, ?)";
    switch (request) {
      case Request::Append: return RaisedCode([&] { AppendOnce(*cursor); });
      case Request::ReadNext: {
        std::vector<uint8_t> record(cursor->RecordBufferSize());
        return RaisedCode([&] { cursor->GetNextRecord(record.data()); });
      }
      case Request::Execute: return Remote(insert, ParamValues().Text("Once", 20).Integer(7)).error;
      case Request::Prepare: return Remote("SELECT Name FROM People WHERE Age > ?", ParamValues().Integer(58)).error;
      case Request::Login: return RaisedCode([&] { client->Login(); });
      case Request::Connect: {
        TDataSession* second = CreateSession();
        second->SetRemote(true);
        second->SetRemotePort(RemoteTestServer::StoppedPort());
        const uint16_t code = RaisedCode([&] { second->Connect(); });
        FreeSession(second);
        return code;
      }
    }
    return 0;
  }
};

TEST_F(RemoteFaultTableTest, EachFaultGivesItsErrorAndAppliesNothingTwice) {
  const FaultCase cases[] = {
      {"", true, Request::Connect, KORVEL_REMOTECONNECT, 0, 0},
      {"CloseBeforeRunning", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 0},
      {"CloseBeforeRunning", true, Request::Prepare, 0, 2, 0},
      {"CloseAfterRunning", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
      {"CloseAfterRunning", true, Request::ReadNext, 0, 2, 0},
      {"CloseAfterRunning", true, Request::Execute, KORVEL_REMOTECOMMLOST, 1, 1},
      {"CloseAfterRunning", true, Request::Prepare, 0, 2, 0},
      {"CloseAfterHeader", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
      {"CloseAfterHeader", false, Request::ReadNext, 0, 2, 0},
      {"TruncatedReply", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
      {"TruncatedReply", false, Request::Execute, KORVEL_REMOTECOMMLOST, 1, 1},
      {"TotalNine", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
      {"TotalHuge", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
      {"TotalHuge", true, Request::ReadNext, 0, 2, 0},
      {"BodyLengthOffByOne", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
      {"BadZlib", false, Request::Append, KORVEL_UNCOMPRESS, 1, 1},
      {"BadZlib", false, Request::ReadNext, KORVEL_UNCOMPRESS, 1, 0},
      {"OversizedInflation", false, Request::Append, KORVEL_UNCOMPRESS, 1, 1},
      {"FieldPastEnd", true, Request::Append, KORVEL_UNCOMPRESS, 1, 1},
      {"FieldPastEnd", false, Request::Execute, KORVEL_UNCOMPRESS, 1, 1},
      {"ShortFixedField", true, Request::Append, KORVEL_UNCOMPRESS, 1, 1},
      {"ShortFixedField", true, Request::Prepare, KORVEL_UNCOMPRESS, 1, 0},
      {"UnknownResult", true, Request::Append, kUnknownResultCode, 1, 1},
      {"CallbackForOtherCursor", true, Request::Append, KORVEL_REMOTECALLBACKERR, 1, 0},
      {"CallbackForOtherStatement", false, Request::Execute, KORVEL_REMOTECALLBACKERR, 1, 0},
      {"CallbackUnasked", true, Request::Login, KORVEL_REMOTECALLBACKERR, 1, 0},
      {"CallbackUnasked", false, Request::Login, KORVEL_REMOTECALLBACKERR, 1, 0},
  };
  // The server's oversized body inflates past 1 GiB; the client stops at the bound,
  // lowered here so that the row does not inflate a gigabyte first.
  struct LoweredBound {
    LoweredBound() { SetInflatedBodyBound(size_t{16} << 20); }
    ~LoweredBound() { SetInflatedBodyBound(kMaxInflatedBody); }
  } lowered;
  for (const FaultCase& c : cases) {
    const uint16_t code = CodeOf(c.request);
    SCOPED_TRACE(std::string(c.fault) + " on " + std::to_string(code) + (c.lan ? " LAN" : " Internet"));
    // The fixture's client connects first: a fault of the connection waits for a second
    // session's.
    const int earlier = c.request == Request::Connect ? 1 : 0;
    const std::string fault =
        *c.fault == '\0' ? "" : std::to_string(code) + ":" + c.fault + ":" + std::to_string(earlier + 1);
    std::unique_ptr<TDataCursor> cursor;
    if (c.request == Request::Login) {
      StartServerConnected(31100, fault, c.lan);
      EXPECT_EQ(Run(c.request, cursor.get()), c.error);
      // Logging in again works; so do the requests that need it.
      EXPECT_EQ(Run(c.request, cursor.get()), 0);
      remote = client->OpenDirectory("Sales", "", false);
    } else {
      StartServer(31100, fault, c.lan);
      cursor = OpenPeopleAtThree();
      const std::string before = Where(*cursor);
      EXPECT_EQ(Run(c.request, cursor.get()), c.error);
      if (c.request != Request::ReadNext) {
        EXPECT_EQ(Where(*cursor), before);
      }
    }
    // The next requests work (a lost connection is made again).
    EXPECT_TRUE(remote->TableExists("People", false));
    if (cursor == nullptr) cursor = OpenPeopleAtThree();
    EXPECT_EQ(RaisedCode([&] { cursor->Refresh(); }), 0);

    cursor.reset();
    StopServer();
    // The second login came after the faulty one.
    const int next = c.request == Request::Login ? 1 : 0;
    EXPECT_EQ(server->CountReceived(code), earlier + c.received + next);
    const std::vector<std::string> rows = ServerTable("People");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Once|7"), c.applied);
  }
}

}  // namespace
