// Every session and directory request of the remote client byte for byte, in every
// server band and on both transports, against frames written out by hand: connecting
// and reconnecting, login and logout, session parameters, passwords, databases and
// transactions. Then the replies of these requests, written by hand and served by a
// scripted server: the connect reply with and without the server version, handles,
// answers, the error reply with its texts, and replies shorter than their fields.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/OSCalls.h"
#include "engine/storage/tests/RaisedCode.h"
#include "engine/storage/tests/RemoteGoldenRequests.h"
#include "engine/storage/tests/ScriptedRemoteServer.h"

using namespace korvel;
using namespace korvel::test;
using korvel::testing::RaisedCode;

namespace {

using Bytes = std::vector<uint8_t>;

// Adds nothing to the base: the session, the server, the Sales directory and the frame parts that
// the rows use all come from RemoteFrameContext.
struct SessionContext : RemoteFrameContext {};

using Row = GoldenRequest<SessionContext>;

// The connect request's last field: the computer name and the process id.
std::string ComputerText() { return LocalComputerName() + std::to_string(::getpid()); }

// The connect request, its text field written by the parts {computer*}: body
// 8 + 4 + 1 + 4 + 4 + n bytes, total 31 + n.
const char* const kConnectHex = R"(
  {connectTotal}       -- total: 31 + length of the computer text
  5200                 -- REQUEST_CONNECTPARAMS
  {connectBody}        -- body: 21 + length of the computer text
  08000000 907e000000000000   -- engine version 32400
  01000000 {lan}              -- 1 LAN, 0 Internet
  {computerLength} {computer} -- computer name and process id
)";

// Each row gives a name, the server versions it runs against, the request code, the client calls
// that lead to the request, and the expected frame. A frame is a 4-byte total, a 2-byte code, a
// 4-byte body length and then the fields, each behind its own 4-byte length, low byte first. The
// total is therefore the body plus 10: Login has 4 + 5 and 4 + 6 bytes of fields, a body of 19 and
// a total of 29, written 1d000000. Rows with an empty action expect a request that opening the
// fixture's session and database already causes.
std::vector<Row> SessionRows() {
  const std::vector<int64_t> all = kRemoteBands;
  return {
      {"ConnectParams", all, REQUEST_CONNECTPARAMS, [](SessionContext&) {}, kConnectHex},
      {"ConnectParamsOfRelease312", all, REQUEST_CONNECTPARAMS,
       [](SessionContext& c) {
         // The release must be set before Connect runs, because it decides the version field:
         // 31200 is 79e0 in hex and so e079 on the wire, where release 3.24 gives 907e. It is set
         // back at once, as the setting is global.
         SetEngineRelease(EngineRelease::R312);
         c.session->Logout();
         c.session->Connect();
         SetEngineRelease(EngineRelease::R324);
       },
       R"(
         {connectTotal} 5200 {connectBody}
         08000000 e079000000000000   -- engine version 31200
         01000000 {lan}
         {computerLength} {computer}
       )"},
      {"Reconnect", all, REQUEST_RECONNECT,
       [](SessionContext& c) {
         // Nothing here reconnects explicitly. The next request after the disconnect, TableExists,
         // makes the client send the reconnect first, with the id of the session it already has.
         // Three fields of 8, 4 and 1 bytes with their length words make the body of 25.
         c.session->Disconnect();
         c.sales->TableExists("People", false);
       },
       R"(
         23000000 0000 19000000      -- total 35, REQUEST_RECONNECT, body 25
         08000000 907e000000000000   -- engine version 32400
         04000000 e8030000           -- session id 1000
         01000000 {lan}              -- transport
       )"},
      {"Login", all, REQUEST_LOGIN, [](SessionContext&) {},
       R"(
         1d000000 0100 13000000      -- total 29, REQUEST_LOGIN, body 19
         05000000 61646d696e         -- "admin"
         06000000 736563726574       -- "secret"
       )"},
      {"LogoutHasNoFields", all, REQUEST_LOGOUT,
       [](SessionContext& c) {
         // The database is closed before the logout, and the pointer is cleared so that nothing
         // goes through the closed directory afterwards.
         c.session->CloseDirectory(c.sales, true);
         c.sales = nullptr;
         c.session->Logout();
         // Waits until the server has run one logout, so that the frame has arrived before it is
         // compared.
         ASSERT_TRUE(c.server->WaitRun(REQUEST_LOGOUT, 1));
       },
       "0a000000 0200 00000000 -- the header alone: total 10, REQUEST_LOGOUT, body 0"},
      {"SessionParamsWithoutLockProtocol", {30300}, REQUEST_SESSIONPARAMS,
       [](SessionContext& c) {
         // The width of a field follows the setting and not its value: the step count 7 still
         // takes two bytes, as the wait time 500 (01f4) does. Five fields of 5, 5, 5, 6 and 6
         // bytes with their length words make the body of 27.
         c.session->SetForceBufferFlush(true);
         c.session->SetLockRetryCount(3);
         c.session->SetLockWaitTime(500);
         c.session->SetLockProtocol(1);  // kept at 0 by this server
         c.session->SetProgressSteps(7);
       },
       R"(
         25000000 0300 1b000000      -- total 37, REQUEST_SESSIONPARAMS, body 27
         01000000 01                 -- ForceBufferFlush
         01000000 00                 -- StrictChangeDetection
         01000000 03                 -- LockRetryCount
         02000000 f401               -- LockWaitTime 500
         02000000 0700               -- ProgressSteps 7
       )"},
      {"SessionParams", BandsFrom(30400), REQUEST_SESSIONPARAMS,
       [](SessionContext& c) {
         // The same settings as in the row above, but from 30400 on the lock protocol travels too,
         // between the wait time and the progress steps. Its length word and single byte add 5, so
         // the body grows from 27 to 32 and the total from 37 to 42. StrictChangeDetection is sent
         // although the row does not set it.
         c.session->SetForceBufferFlush(true);
         c.session->SetLockRetryCount(3);
         c.session->SetLockWaitTime(500);
         c.session->SetLockProtocol(1);
         c.session->SetProgressSteps(7);
       },
       R"(
         2a000000 0300 20000000      -- total 42, REQUEST_SESSIONPARAMS, body 32
         01000000 01                 -- ForceBufferFlush
         01000000 00                 -- StrictChangeDetection
         01000000 03                 -- LockRetryCount
         02000000 f401               -- LockWaitTime 500
         01000000 01                 -- LockProtocol optimistic
         02000000 0700               -- ProgressSteps 7
       )"},
      {"AddPassword", all, REQUEST_ADDPASSWORD, [](SessionContext& c) { c.session->AddPassword("pw"); },
       "10000000 0700 06000000 -- total 16, REQUEST_ADDPASSWORD, body 6\n 02000000 7077 -- \"pw\""},
      {"AddPasswordEmptyText", all, REQUEST_ADDPASSWORD, [](SessionContext& c) { c.session->AddPassword(""); },
       "0e000000 0700 04000000 -- total 14, body 4\n 00000000 -- a text of length 0: the length word alone"},
      {"DelPassword", all, REQUEST_DELPASSWORD, [](SessionContext& c) { c.session->RemovePassword("pw"); },
       "10000000 0800 06000000 -- total 16, REQUEST_DELPASSWORD, body 6\n 02000000 7077 -- \"pw\""},
      {"DelAllPasswords", all, REQUEST_DELALLPASSWORDS, [](SessionContext& c) { c.session->RemoveAllPasswords(); },
       "0a000000 0900 00000000 -- the header alone"},
      {"OpenDataDir", all, REQUEST_OPENDATADIR, [](SessionContext&) {},
       "13000000 0500 09000000 -- total 19, REQUEST_OPENDATADIR, body 9\n 05000000 53616c6573 -- \"Sales\""},
      {"CloseDataDir", all, REQUEST_CLOSEDATADIR,
       [](SessionContext& c) {
         // The frame carries only the handle; the second argument of CloseDirectory does not
         // appear in it.
         c.session->CloseDirectory(c.sales, false);
         c.sales = nullptr;
       },
       "12000000 0600 08000000 -- total 18, REQUEST_CLOSEDATADIR, body 8\n 04000000 01000000 -- handle 1"},
      {"StartTxn", all, REQUEST_STARTTXN, [](SessionContext& c) { c.sales->StartTransaction(false); },
       "12000000 0b00 08000000 -- REQUEST_STARTTXN\n 04000000 01000000 -- handle 1"},
      {"CommitTxn", all, REQUEST_COMMITTXN,
       [](SessionContext& c) {
         // The commit needs a running transaction, so a start request goes out before the frame
         // under test. Commit takes three arguments, but the frame has just two flags behind the
         // handle: 8 + 5 + 5 bytes make the body of 18.
         c.sales->StartTransaction(false);
         c.sales->Commit(true, true, false);
       },
       R"(
         1c000000 0c00 12000000      -- total 28, REQUEST_COMMITTXN, body 18
         04000000 01000000           -- handle 1
         01000000 01                 -- end
         01000000 01                 -- flush to disk
       )"},
      {"RollbackTxn", all, REQUEST_ROLLBACKTXN,
       [](SessionContext& c) {
         // As for the commit, a transaction is started first. The argument of Rollback leaves no
         // trace in the frame, which holds the handle alone.
         c.sales->StartTransaction(false);
         c.sales->Rollback(false);
       },
       "12000000 0d00 08000000 -- REQUEST_ROLLBACKTXN\n 04000000 01000000 -- handle 1"},
      {"TableExists", all, REQUEST_TABLEEXISTS, [](SessionContext& c) { c.sales->TableExists("People", true); },
       R"(
         21000000 2e00 17000000      -- total 33, REQUEST_TABLEEXISTS, body 23
         04000000 01000000           -- handle 1
         06000000 50656f706c65       -- "People"
         01000000 01                 -- in memory
       )"},
  };
}

// Runs the request rows. The engine release is global and the expected frames name version 32400,
// so it is set to 3.24 before each test and again after it, in case a row that changes it stops
// before setting it back.
class RemoteSessionFramesTest : public RemoteFramesTest<SessionContext> {
 protected:
  void SetUp() override {
    RemoteFramesTest::SetUp();
    SetEngineRelease(EngineRelease::R324);
  }
  void TearDown() override {
    RemoteFramesTest::TearDown();
    SetEngineRelease(EngineRelease::R324);
  }
  // An empty file is enough, because the rows ask whether a table exists or work on the database
  // as a whole, and do not read records.
  void MakeTables(platform::TempTestFolder& root) override { root.WriteText("Sales/People.DAT", ""); }
  // Supplies the bytes for the names in braces in the connect and reconnect frames, which depend
  // on the transport, the machine and the process and so cannot be written out by hand. With a
  // computer text of 10 bytes, computerLength is 10, connectBody 31 and connectTotal 41.
  void Opened() override {
    const std::string computer = ComputerText();
    context.parts = {{"lan", {static_cast<uint8_t>(context.session->LANTransport() ? 1 : 0)}},
                     {"computer", Bytes(computer.begin(), computer.end())},
                     {"computerLength", GoldenU32(static_cast<uint32_t>(computer.size()))},
                     {"connectTotal", GoldenU32(static_cast<uint32_t>(31 + computer.size()))},
                     {"connectBody", GoldenU32(static_cast<uint32_t>(21 + computer.size()))}};
  }
};

}  // namespace

TEST_P(RemoteSessionFramesTest, RequestMatchesItsFrame) { CheckRow(); }

INSTANTIATE_TEST_SUITE_P(Requests, RemoteSessionFramesTest, ::testing::ValuesIn(SessionRows()), GoldenRequestName());

namespace {

// A reply field written in hex.
std::string HexField(const char* hex) {
  const Bytes bytes = GoldenHex(hex);
  return std::string(bytes.begin(), bytes.end());
}

// The database's reply: handle 9.
const ScriptedMessage kSalesOpened{0, {HexField("09000000")}};

// One reply fixture: the server version the connect reply names (0: none), the replies
// after the login in order, and what the client makes of them.
struct ReplyCase {
  std::string name;
  int64_t serverVersion = 31100;
  // One entry for each request after the login, in the order the client sends them; an entry lists
  // the messages that answer that request, each a result code (0 for success) and its fields.
  std::vector<std::vector<ScriptedMessage>> script;
  std::function<void(TDataSession&, ScriptedRemoteServer&)> check;
};

std::vector<ReplyCase> SessionReplyCases() {
  return {
      {"ConnectReplyNamesTheSessionAndServerVersion", 31000, {},
       [](TDataSession& session, ScriptedRemoteServer&) {
         EXPECT_EQ(session.SessionId(), 7u);
         EXPECT_EQ(session.ServerVersion(), 31000);
       }},
      {"ConnectReplyWithoutVersionMeansTheOldestServer", 0, {{{0, {}}}},
       [](TDataSession& session, ScriptedRemoteServer& server) {
         // The script's version 0 leaves the version out of the connect reply, and the client then
         // takes the server for a 30300 one.
         EXPECT_EQ(session.ServerVersion(), 30300);
         // Such a server knows no lock protocol: release 3.12 keeps the setting, 3.24
         // stores it; neither sends it.
         SetEngineRelease(EngineRelease::R312);
         session.SetLockProtocol(1);
         EXPECT_EQ(session.LockProtocol(), 0);
         SetEngineRelease(EngineRelease::R324);
         session.SetLockProtocol(1);
         EXPECT_EQ(session.LockProtocol(), 1);
         session.SendSessionParams();
         // A single request shows that neither SetLockProtocol call sent anything by itself. Its
         // five fields are those of the 30300 frame above; a sixth would be the lock protocol. The
         // assertion also guards the access to the first element.
         ASSERT_EQ(server.Requests().size(), 1u);
         EXPECT_EQ(server.Requests()[0].fields.size(), 5u);
       }},
      {"OpenDataDirReadsTheHandle", 31100, {{kSalesOpened}},
       [](TDataSession& session, ScriptedRemoteServer&) {
         EXPECT_EQ(session.OpenDirectory("Sales", "", false)->ServerHandle(), 9u);
       }},
      {"TableExistsReadsItsByte", 31100, {{kSalesOpened}, {{0, {HexField("01")}}}, {{0, {HexField("00")}}}},
       [](TDataSession& session, ScriptedRemoteServer&) {
         // The open uses up the first scripted reply, so the 01 answers the question about People
         // and the 00 the one about Nobody. The results come from these bytes alone, as no real
         // database stands behind the server.
         TDataDirectory* sales = session.OpenDirectory("Sales", "", false);
         EXPECT_TRUE(sales->TableExists("People", false));
         EXPECT_FALSE(sales->TableExists("Nobody", false));
       }},
      {"ErrorReplyRaisesItsCodeWithItsTextsAndTheLocalServerName", 31100,
       {{kSalesOpened},
        {{KORVEL_OSENOENT,
          {"admin", "Sales", "Nobody", "", "", "gone"}}}},
       [](TDataSession& session, ScriptedRemoteServer&) {
         TDataDirectory* sales = session.OpenDirectory("Sales", "", false);
         try {
           sales->TableExists("Nobody", false);
           // Without this, a call that raised nothing would skip the catch block and the test
           // would pass with no check made.
           ADD_FAILURE() << "no error raised";
         } catch (const EKORVELEngineError& e) {
           EXPECT_EQ(e.ErrorCode, KORVEL_OSENOENT);
           // The server name is not among the six texts of the reply; the client fills in the
           // address it connected to.
           EXPECT_EQ(e.ErrorServer, "127.0.0.1");
           EXPECT_EQ(e.ErrorUser, "admin");
           EXPECT_EQ(e.ErrorDatabase, "Sales");
           EXPECT_EQ(e.ErrorTable, "Nobody");
           EXPECT_EQ(e.ErrorMessage, "gone");
           // Only the code is passed in, yet the message names the table, so the context of the
           // raised error has to be kept for the later lookup.
           EXPECT_EQ(GetEngineErrorMessage(KORVEL_OSENOENT), "Table 'Nobody' does not exist");
         }
       }},
      {"ReplyShorterThanItsFieldRaises15002", 31100,
       {{{0, {HexField("090000")}}}, {kSalesOpened}, {{0, {}}}},
       [](TDataSession& session, ScriptedRemoteServer&) {
         // The first reply holds three bytes where a handle needs four. The failed open must leave
         // no directory in the session, so that the second open of the same name sends a new
         // request and gets the complete reply. The last reply has no field at all, and reading
         // the answer byte from it raises the same code.
         EXPECT_EQ(RaisedCode([&] { session.OpenDirectory("Sales", "", false); }), KORVEL_UNCOMPRESS);
         EXPECT_EQ(session.DirectoryCount(), 0u);
         TDataDirectory* sales = session.OpenDirectory("Sales", "", false);
         EXPECT_EQ(RaisedCode([&] { sales->TableExists("People", false); }), KORVEL_UNCOMPRESS);
       }},
      {"CloseDataDirPassesOverItsErrorReply", 31100, {{kSalesOpened}, {{KORVEL_REMOTENODB, {"", "", "", "", "", ""}}}},
       [](TDataSession& session, ScriptedRemoteServer& server) {
         // The close is answered with an error, yet nothing is raised and the directory still
         // leaves the session. The last request recorded by the server proves that the close was
         // sent and not just done locally.
         session.CloseDirectory(session.OpenDirectory("Sales", "", false), false);
         EXPECT_EQ(session.DirectoryCount(), 0u);
         EXPECT_EQ(server.Requests().back().code, REQUEST_CLOSEDATADIR);
       }},
  };
}

class RemoteSessionRepliesTest : public ::testing::TestWithParam<ReplyCase> {
 protected:
  void SetUp() override { InitializeEngine(); }
  void TearDown() override {
    // Matters when a check throws out of the loop and leaves a session and a server behind. The
    // session goes first, while the server it talks to is still there, and the engine is finalized
    // last.
    FreeSession(session);
    server.reset();
    SetEngineRelease(EngineRelease::R324);
    FinalizeEngine();
  }

  // Both are members and not locals of the test body, so that TearDown can reach them after an
  // exception.
  std::unique_ptr<ScriptedRemoteServer> server;
  TDataSession* session = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its output
// instead of the raw bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

TEST_P(RemoteSessionRepliesTest, ReplyIsReadAsWritten) {
  const ReplyCase& c = GetParam();
  for (bool lan : {true, false}) {
    SCOPED_TRACE(lan ? "LAN" : "Internet");
    // Each transport gets a new server, because the replies of a script are used up in order and
    // the second round has to start again from the first.
    server = std::make_unique<ScriptedRemoteServer>(c.serverVersion, c.script);
    session = LoggedInSession(server->Port(), lan);
    // An ASSERT that fails inside the check returns from that lambda only, so the clean-up below
    // still runs and the other transport is tried as well.
    c.check(*session, *server);
    FreeSession(session);
    // Cleared so that TearDown does not free the same session a second time.
    session = nullptr;
    server.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, RemoteSessionRepliesTest, ::testing::ValuesIn(SessionReplyCases()),
                         GoldenRequestName());
