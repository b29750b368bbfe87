// The fault table of remote sessions, end to end through the engine server program:
// one row per fault the server injects into the answer to one request (or a server
// nobody listens for), each row a test of its own. A row gives the caller's error, how
// often the request reached the server (a request is sent again only when running it
// twice changes nothing), how often its change was applied in the server's tables read
// after it stopped; an open client cursor and the session's databases stay as they
// were, and the next request works.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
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
  OpenDatabase,  // the session opens a second database: a change
  TableExists,   // the session asks whether a table no cursor has open exists: a question
  Append,        // a cursor appends the row Once|7: a change
  ReadNext,      // a cursor reads its next record: a question
  Execute,       // a statement inserts the row Once|7: a change
  Prepare,       // a statement is prepared: a question (then executed)
  Login,         // the session logs in
  Connect,       // a second session connects to a port nobody listens on
};

struct RequestName {
  Request request;
  uint16_t code;
  const char* name;
};

constexpr RequestName kRequests[] = {
    {Request::OpenDatabase, REQUEST_OPENDATADIR, "OpenDatabase"}, {Request::TableExists, REQUEST_TABLEEXISTS, "TableExists"},
    {Request::Append, REQUEST_APPENDRECORD, "Append"},            {Request::ReadNext, REQUEST_GETNEXTRECORD, "ReadNext"},
    {Request::Execute, REQUEST_EXECUTESTMT, "Execute"},           {Request::Prepare, REQUEST_PREPARESTMT, "Prepare"},
    {Request::Login, REQUEST_LOGIN, "Login"},                     {Request::Connect, REQUEST_CONNECTPARAMS, "Connect"},
};

const RequestName& NameOf(Request request) {
  for (const RequestName& entry : kRequests) {
    if (entry.request == request) return entry;
  }
  return kRequests[0];
}

struct FaultCase {
  const char* fault;  // the server's fault name, "" for none
  bool lan;
  Request request;
  uint16_t error;     // the caller's error, 0 when the request was sent again and worked
  int received;       // times the request reached the server
  int applied;        // rows Once|7 in the server's table afterwards
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.fault << " on " << NameOf(c.request).name; }

constexpr FaultCase kFaults[] = {
    {"", true, Request::Connect, KORVEL_REMOTECONNECT, 0, 0},
    {"CloseBeforeRunning", true, Request::OpenDatabase, KORVEL_REMOTECOMMLOST, 1, 0},
    {"CloseBeforeRunning", true, Request::TableExists, 0, 2, 0},
    {"CloseBeforeRunning", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 0},
    {"CloseBeforeRunning", true, Request::Prepare, 0, 2, 0},
    {"CloseAfterRunning", true, Request::OpenDatabase, KORVEL_REMOTECOMMLOST, 1, 0},
    {"CloseAfterRunning", true, Request::TableExists, 0, 2, 0},
    {"CloseAfterRunning", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
    {"CloseAfterRunning", true, Request::ReadNext, 0, 2, 0},
    {"CloseAfterRunning", true, Request::Execute, KORVEL_REMOTECOMMLOST, 1, 1},
    {"CloseAfterRunning", true, Request::Prepare, 0, 2, 0},
    {"CloseAfterHeader", true, Request::OpenDatabase, KORVEL_REMOTECOMMLOST, 1, 0},
    {"CloseAfterHeader", true, Request::TableExists, 0, 2, 0},
    {"CloseAfterHeader", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
    {"CloseAfterHeader", false, Request::ReadNext, 0, 2, 0},
    {"TruncatedReply", true, Request::OpenDatabase, KORVEL_REMOTECOMMLOST, 1, 0},
    {"TruncatedReply", true, Request::TableExists, 0, 2, 0},
    {"TruncatedReply", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
    {"TruncatedReply", false, Request::Execute, KORVEL_REMOTECOMMLOST, 1, 1},
    {"StallMidFrame", true, Request::OpenDatabase, KORVEL_REMOTECOMMLOST, 1, 0},
    {"StallMidFrame", true, Request::TableExists, 0, 2, 0},
    {"TotalNine", true, Request::OpenDatabase, KORVEL_REMOTECOMMLOST, 1, 0},
    {"TotalNine", true, Request::TableExists, 0, 2, 0},
    {"TotalNine", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
    {"TotalHuge", true, Request::OpenDatabase, KORVEL_REMOTECOMMLOST, 1, 0},
    {"TotalHuge", true, Request::TableExists, 0, 2, 0},
    {"TotalHuge", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
    {"TotalHuge", true, Request::ReadNext, 0, 2, 0},
    {"BodyLengthOffByOne", true, Request::OpenDatabase, KORVEL_REMOTECOMMLOST, 1, 0},
    {"BodyLengthOffByOne", true, Request::TableExists, 0, 2, 0},
    {"BodyLengthOffByOne", true, Request::Append, KORVEL_REMOTECOMMLOST, 1, 1},
    {"BadZlib", false, Request::OpenDatabase, KORVEL_UNCOMPRESS, 1, 0},
    {"BadZlib", false, Request::TableExists, KORVEL_UNCOMPRESS, 1, 0},
    {"BadZlib", false, Request::Append, KORVEL_UNCOMPRESS, 1, 1},
    {"BadZlib", false, Request::ReadNext, KORVEL_UNCOMPRESS, 1, 0},
    {"OversizedInflation", false, Request::TableExists, KORVEL_UNCOMPRESS, 1, 0},
    {"OversizedInflation", false, Request::Append, KORVEL_UNCOMPRESS, 1, 1},
    {"FieldPastEnd", true, Request::OpenDatabase, KORVEL_UNCOMPRESS, 1, 0},
    {"FieldPastEnd", false, Request::TableExists, KORVEL_UNCOMPRESS, 1, 0},
    {"FieldPastEnd", true, Request::Append, KORVEL_UNCOMPRESS, 1, 1},
    {"FieldPastEnd", false, Request::Execute, KORVEL_UNCOMPRESS, 1, 1},
    {"ShortFixedField", true, Request::OpenDatabase, KORVEL_UNCOMPRESS, 1, 0},
    {"ShortFixedField", true, Request::TableExists, KORVEL_UNCOMPRESS, 1, 0},
    {"ShortFixedField", true, Request::Append, KORVEL_UNCOMPRESS, 1, 1},
    {"ShortFixedField", true, Request::Prepare, KORVEL_UNCOMPRESS, 1, 0},
    {"UnknownResult", true, Request::OpenDatabase, kUnknownResultCode, 1, 0},
    {"UnknownResult", true, Request::TableExists, kUnknownResultCode, 1, 0},
    {"UnknownResult", true, Request::Append, kUnknownResultCode, 1, 1},
    {"CallbackForOtherCursor", true, Request::Append, KORVEL_REMOTECALLBACKERR, 1, 0},
    {"CallbackForOtherStatement", false, Request::Execute, KORVEL_REMOTECALLBACKERR, 1, 0},
    {"CallbackUnasked", true, Request::Login, KORVEL_REMOTECALLBACKERR, 1, 0},
    {"CallbackUnasked", false, Request::Login, KORVEL_REMOTECALLBACKERR, 1, 0},
    {"CallbackUnasked", true, Request::TableExists, KORVEL_REMOTECALLBACKERR, 1, 0},
};

std::string Where(const TDataCursor& cursor) {
  return "recno " + std::to_string(cursor.GetRecNo()) + " count " + std::to_string(cursor.GetRecordCount()) +
         (cursor.AtBeginning() ? " begin" : "") + (cursor.AtEnd() ? " end" : "");
}

class RemoteFaultTableTest : public RemoteStatementFixture, public ::testing::WithParamInterface<FaultCase> {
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
      case Request::OpenDatabase: return RaisedCode([&] { client->OpenDirectory("Other", "", false); });
      // A table no cursor has open: only the server knows.
      case Request::TableExists: return RaisedCode([&] { remote->TableExists("Absent", false); });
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

TEST_P(RemoteFaultTableTest, GivesItsErrorAndAppliesNothingTwice) {
  const FaultCase& c = GetParam();
  const uint16_t code = NameOf(c.request).code;
  // The fixture's client connects and opens its database first: a fault of those waits
  // for the next one.
  const int earlier = c.request == Request::Connect || c.request == Request::OpenDatabase ? 1 : 0;
  const std::string fault =
      *c.fault == '\0' ? "" : std::to_string(code) + ":" + c.fault + ":" + std::to_string(earlier + 1);
  // A silent server is given up after one time-out.
  if (std::string(c.fault) == "StallMidFrame") clientTimeoutMs = 300;
  // The server's oversized body inflates past 1 GiB; the client stops at the bound,
  // lowered here so that the row does not inflate a gigabyte first.
  struct LoweredBound {
    LoweredBound() { SetInflatedBodyBound(size_t{16} << 20); }
    ~LoweredBound() { SetInflatedBodyBound(kMaxInflatedBody); }
  } lowered;

  std::unique_ptr<TDataCursor> cursor;
  if (c.request == Request::Login) {
    StartServerConnected(31100, fault, c.lan);
    EXPECT_EQ(Run(c.request, cursor.get()), c.error);
    // Logging in again works; so do the requests that need it.
    EXPECT_EQ(Run(c.request, cursor.get()), 0);
    remote = client->OpenDirectory("Sales", "", false);
  } else {
    StartServer(31100, fault, c.lan);
    std::filesystem::create_directory(serverRoot->Linux("Other"));
    cursor = OpenPeopleAtThree();
    const std::string before = Where(*cursor);
    const size_t databases = client->DirectoryCount();
    EXPECT_EQ(Run(c.request, cursor.get()), c.error);
    if (c.request != Request::ReadNext) {
      EXPECT_EQ(Where(*cursor), before);
    }
    if (c.error != 0) {
      EXPECT_EQ(client->DirectoryCount(), databases);
    }
  }
  // The next requests work (a lost connection is made again).
  EXPECT_FALSE(remote->TableExists("Absent", false));
  if (cursor == nullptr) cursor = OpenPeopleAtThree();
  EXPECT_EQ(RaisedCode([&] { cursor->Refresh(); }), 0);

  cursor.reset();
  StopServer();
  // The next requests' login or question came after the faulty one.
  const int next = c.request == Request::Login || c.request == Request::TableExists ? 1 : 0;
  EXPECT_EQ(server->CountReceived(code), earlier + c.received + next);
  const std::vector<std::string> rows = ServerTable("People");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Once|7"), c.applied);
}

INSTANTIATE_TEST_SUITE_P(Faults, RemoteFaultTableTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           const FaultCase& c = info.param;
                           return std::string(*c.fault == '\0' ? "Refused" : c.fault) + "On" +
                                  NameOf(c.request).name + (c.lan ? "Lan" : "Internet");
                         });

}  // namespace
