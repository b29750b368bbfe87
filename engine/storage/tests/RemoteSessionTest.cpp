// The remote client against the test server over loopback: connecting, login and
// logout, session parameters, passwords, directories and the retry after a lost
// connection. (Replies broken on purpose are the rows of the remote fault table of the
// statement tests.)

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/base/OSCalls.h"
#include "engine/base/EngineRelease.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/tests/GoldenFrame.h"
#include "engine/storage/tests/RaisedCode.h"
#include "engine/storage/tests/RemoteTestServer.h"
#include "platform/errors/EAbort.h"
#include "platform/tests/TempTestFolder.h"

using namespace korvel;
using namespace korvel::test;
using korvel::testing::RaisedCode;

namespace {

// Puts one client session and one server thread in the same process. SetUp only prepares the
// folders; each test calls StartServer itself, because the server's options differ from test to
// test.
class RemoteSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeEngine();
    ::mkdir(folder.Linux("Sales").c_str(), 0755);
    ::mkdir(folder.Linux("Other").c_str(), 0755);
    // An empty file is enough, since the tests only ask whether the table exists and never open
    // it.
    folder.WriteText("Sales/People.DAT", "");
  }
  // The session is freed while the server still runs, so the client has a live peer until it is
  // gone. The release is process-wide state that some tests change, so it is put back for the
  // tests that follow.
  void TearDown() override {
    FreeSession(session);
    server.reset();
    SetEngineRelease(EngineRelease::R324);
    FinalizeEngine();
  }

  // The folder in the options is always replaced by the fixture's own. The server picks its port
  // while it is being constructed, so the session can be pointed at it only afterwards. A test
  // that calls this again must free the previous session first, as the loops below do, because the
  // pointer is simply overwritten.
  void StartServer(ServerOptions options = {}) {
    options.dataFolder = folder.Path();
    server = std::make_unique<RemoteTestServer>(options);
    session = CreateSession();
    session->SetRemote(true);
    session->SetRemotePort(server->Port());
    // Short, so that the tests with a silent server wait a fraction of a second rather than a
    // normal network time-out.
    session->SetRemoteTimeoutMilliseconds(300);
    session->SetRemoteTrace(true);
    // The lambda captures nothing and gets the vector through the owner pointer. The vector is a
    // fixture member and so outlives the session, which TearDown frees.
    session->SetTraceHandler([](void* owner, const std::string& line) {
      static_cast<std::vector<std::string>*>(owner)->push_back(line);
    }, &trace);
  }
  // The transport must be chosen before Connect, because the connecting request carries it and the
  // server compresses by it from then on. The name and password are the ones the server accepts by
  // default.
  void ConnectAndLogin(bool lan = true) {
    session->SetLANTransport(lan);
    session->SetRemoteLogin("admin", "secret");
    session->Connect();
    session->Login();
  }

  platform::TempTestFolder folder;
  std::unique_ptr<RemoteTestServer> server;
  TDataSession* session = nullptr;
  std::vector<std::string> trace;
};

// Login handler answers, taken one per call; an empty list declines.
struct LoginScript {
  std::vector<std::pair<std::string, std::string>> answers;
  int asked = 0;
  // The call is counted before the list is looked at, so declining counts as being asked: an empty
  // list gives false with asked at 1. The two size arguments are ignored.
  static bool Answer(void* owner, std::string& user, size_t, size_t, std::string& password) {
    auto& self = *static_cast<LoginScript*>(owner);
    ++self.asked;
    if (self.answers.empty()) return false;
    user = self.answers.front().first;
    password = self.answers.front().second;
    self.answers.erase(self.answers.begin());
    return true;
  }
};

}  // namespace

// The second pass connects the same session object again after its logout, this time with
// compressed bodies.
TEST_F(RemoteSessionTest, ConnectLoginLogoutWithTraceLines) {
  StartServer();
  for (bool lan : {true, false}) {
    // The checks below use fixed positions, so each pass has to begin with an empty trace.
    trace.clear();
    ConnectAndLogin(lan);
    EXPECT_TRUE(session->Connected());
    EXPECT_TRUE(session->LoggedIn());
    EXPECT_GE(session->SessionId(), 1000u);
    EXPECT_EQ(session->ServerVersion(), 32400);
    TDataDirectory* sales = session->OpenDirectory("Sales", "", false);
    EXPECT_TRUE(sales->TableExists("people", false));
    session->Logout();
    EXPECT_FALSE(session->Connected());
    EXPECT_FALSE(session->LoggedIn());
    session->CloseDirectory(sales, true);

    // Five lines are the least a connect and login leave: the connection itself, then a request
    // and a reply for each of the two exchanges.
    ASSERT_GE(trace.size(), 5u);
    // rfind with position 0 matches only at the start of the line, which leaves the varying times
    // at the end out of the comparison.
    EXPECT_EQ(trace[0].rfind("Connection to port " + std::to_string(server->Port()) + " at host 127.0.0.1 completed in ", 0), 0u);
    EXPECT_EQ(trace[1].rfind("Send request - Code: REQUEST_CONNECTPARAMS Size: ", 0), 0u);
    // The 30 bytes are a 10 byte header, the session id as 4 length bytes plus 4, and the server
    // version as 4 length bytes plus 8.
    EXPECT_EQ(trace[2].rfind("Receive reply - Code: KORVEL_NONE Size: 30 Total Time: ", 0), 0u);
    EXPECT_EQ(trace[3].rfind("Send request - Code: REQUEST_LOGIN Size: ", 0), 0u);
    // The login request carries the password, and no trace line may show it.
    for (const std::string& line : trace) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
  // A logout gets no reply, so the client can be here before the server has counted it. That is
  // why this waits instead of reading the count once; 2 is one logout for each transport.
  EXPECT_TRUE(server->WaitRun(REQUEST_LOGOUT, 2));
}

// A server from version 30400 on takes six parameters, the lock protocol among them, and an older
// one takes five. A server version of 0 makes the server leave the field out of its reply, and the
// client then assumes 30300.
TEST_F(RemoteSessionTest, SessionParametersFollowTheServerVersion) {
  struct Case {
    int64_t serverVersion;
    EngineRelease release;
    size_t fields;
    // What LockProtocol reads back after being set to 1. Against the older server the setting
    // stays 0 under R312 but is kept under R324, although it is sent in neither case.
    uint8_t protocolAfterSet;
  } cases[] = {
      {32400, EngineRelease::R312, 6, 1},
      {0, EngineRelease::R312, 5, 0},  // no version in the reply: 30300
      {0, EngineRelease::R324, 5, 1},
  };
  for (const Case& c : cases) {
    SetEngineRelease(c.release);
    FreeSession(session);
    session = nullptr;
    server.reset();
    StartServer(ServerOptions{.serverVersion = c.serverVersion});
    ConnectAndLogin();
    EXPECT_EQ(session->ServerVersion(), c.serverVersion == 0 ? 30300 : c.serverVersion);
    session->SendSessionParams();
    EXPECT_EQ(server->SessionParamFields().size(), c.fields);
    // Counted from here, so that parameters sent earlier do not matter.
    const int sentBefore = server->CountRun(REQUEST_SESSIONPARAMS);
    session->SetLockProtocol(1);
    EXPECT_EQ(session->LockProtocol(), c.protocolAfterSet);
    EXPECT_EQ(server->CountRun(REQUEST_SESSIONPARAMS), sentBefore + (c.fields == 6 ? 1 : 0));
    session->SetLockRetryCount(3);
    session->SetLockRetryCount(3);  // unchanged: nothing sent
    // With six fields both the protocol and the retry count were sent, which makes 2. With five
    // only the retry count was, which makes 1.
    EXPECT_EQ(server->CountRun(REQUEST_SESSIONPARAMS), sentBefore + (c.fields == 6 ? 2 : 1));
    // The retry count is the third field and one byte wide.
    EXPECT_EQ(server->SessionParamFields()[2], std::string(1, '\3'));
  }
}

// In the first case the server answers but refuses the client's version, which is below 40000. In
// the second nothing accepts the connection. The caller sees the same error code for both.
TEST_F(RemoteSessionTest, ConnectFailuresRaise11280) {
  StartServer(ServerOptions{.minimumClientVersion = 40000});
  EXPECT_EQ(RaisedCode([&] { session->Connect(); }), KORVEL_REMOTECONNECT);
  EXPECT_EQ(GetErrorContext(kContextServer), "127.0.0.1");
  EXPECT_FALSE(session->Connected());

  // Nobody listens on the port any more.
  const int port = server->Port();
  server.reset();
  session->SetRemotePort(port);
  EXPECT_EQ(RaisedCode([&] { session->Connect(); }), KORVEL_REMOTECONNECT);
}

TEST_F(RemoteSessionTest, ASilentServerDuringConnectIsGivenUpAfterOneTimeOut) {
  StartServer();
  // The server keeps the connection open and discards what arrives, so only the client's own
  // time-out can end the wait.
  server->InjectFault(REQUEST_CONNECTPARAMS, ServerFault::NeverAnswer);
  EXPECT_EQ(RaisedCode([&] { session->Connect(); }), KORVEL_REMOTECONNECT);
  EXPECT_FALSE(session->Connected());
}

// The limit on questions depends on the release: four under R312, two under R324. The rows that
// end in KORVEL_REMOTEINVLOGIN put the right answer just behind the limit, so they would log in if
// the client asked once more. Declining raises KORVEL_REMOTECONNECT under R312 and a silent abort
// under R324.
TEST_F(RemoteSessionTest, LoginRejectionsAndTheHandler) {
  struct Case {
    EngineRelease release;
    std::vector<std::pair<std::string, std::string>> answers;
    uint16_t code;  // 0: logged in; 1: silent abort
    int asked;
  } cases[] = {
      {EngineRelease::R312, {{"admin", "secret"}}, 0, 1},
      {EngineRelease::R312, {{"a", "1"}, {"a", "2"}, {"a", "3"}, {"a", "4"}, {"admin", "secret"}}, KORVEL_REMOTEINVLOGIN, 4},
      {EngineRelease::R312, {{"a", "1"}, {"admin", "secret"}}, 0, 2},
      {EngineRelease::R312, {}, KORVEL_REMOTECONNECT, 1},
      {EngineRelease::R324, {{"a", "1"}, {"a", "2"}, {"admin", "secret"}}, KORVEL_REMOTEINVLOGIN, 2},
      {EngineRelease::R324, {{"a", "1"}, {"admin", "secret"}}, 0, 2},
      {EngineRelease::R324, {}, 1, 1},
  };
  for (const Case& c : cases) {
    SetEngineRelease(c.release);
    FreeSession(session);
    session = nullptr;
    server.reset();
    StartServer();
    LoginScript script{c.answers};
    session->SetLoginHandler(&LoginScript::Answer, &script);
    // The stored password is wrong, so no row can log in without asking the handler.
    session->SetRemoteLogin("admin", "wrong");
    session->Connect();
    uint16_t code = 0;
    try {
      session->Login();
    } catch (const platform::EAbort&) {
      code = 1;
    } catch (const EKORVELEngineError& e) {
      code = e.ErrorCode;
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(script.asked, c.asked);
    EXPECT_EQ(session->LoggedIn(), c.code == 0);
    // A failed login also gives up the connection, not just the login.
    EXPECT_EQ(session->Connected(), c.code == 0);
    // Rejected login data do not stay.
    if (c.code != 0) {
      EXPECT_FALSE(session->HasRemotePassword());
    }
  }
}

TEST_F(RemoteSessionTest, DirectoriesAndTransactions) {
  StartServer();
  ConnectAndLogin();
  TDataDirectory* sales = session->OpenDirectory("Sales", "", false);
  // A remote directory has no folder on the client side; its location is the bare name the server
  // knows.
  EXPECT_EQ(sales->Folder(), "");
  EXPECT_EQ(sales->GetLocation(), "Sales");
  EXPECT_NE(sales->ServerHandle(), 0u);
  // Blanks around the name and its case are ignored in the match, so this returns the same object
  // with a second use and sends no request.
  EXPECT_EQ(session->OpenDirectory(" sales ", "", false), sales);  // matched by name, not asked
  EXPECT_EQ(server->CountRun(REQUEST_OPENDATADIR), 1);
  EXPECT_EQ(sales->UseCount(), 2);

  EXPECT_TRUE(sales->TableExists("People", false));
  EXPECT_FALSE(sales->TableExists("Nobody", false));
  sales->StartTransaction(false);
  sales->Commit(true, false, false);
  sales->StartTransaction(false);
  sales->Rollback(false);
  sales->StartTransaction(true);  // the server already ran it: nothing sent
  sales->Rollback(true);
  // Three transactions were started but only two requests sent, and of the two rollbacks only one
  // was sent. Calls made with true change the client's state alone.
  EXPECT_EQ(server->CountRun(REQUEST_STARTTXN), 2);
  EXPECT_EQ(server->CountRun(REQUEST_COMMITTXN), 1);
  EXPECT_EQ(server->CountRun(REQUEST_ROLLBACKTXN), 1);

  EXPECT_EQ(RaisedCode([&] { session->OpenDirectory("Nope", "", false); }), KORVEL_REMOTENODB);
  EXPECT_EQ(GetErrorContext(kContextServer), "127.0.0.1");
  EXPECT_EQ(GetErrorContext(kContextDatabase), "Nope");
  // The failed open leaves no entry behind, so only Sales is counted.
  EXPECT_EQ(session->DirectoryCount(), 1u);
  TDataDirectory* local = session->OpenDirectory("Elsewhere", "", true);  // server side: not asked
  // The two requests are those for Sales and Nope; Elsewhere added none.
  EXPECT_EQ(server->CountRun(REQUEST_OPENDATADIR), 2);
  session->CloseDirectory(local, true);

  // Sales has two uses. The first close only gives one back, and the second, as the last, tells
  // the server.
  session->CloseDirectory(sales, false);
  EXPECT_EQ(server->CountRun(REQUEST_CLOSEDATADIR), 0);
  session->CloseDirectory(sales, false);
  EXPECT_EQ(server->CountRun(REQUEST_CLOSEDATADIR), 1);
  EXPECT_EQ(session->DirectoryCount(), 0u);
}

TEST_F(RemoteSessionTest, AHostNameIsUsedForTheConnectionAndNamedInErrors) {
  StartServer();
  session->SetRemoteHost("localhost");
  session->SetRemoteAddress("192.0.2.1");  // not used while a host is set
  ConnectAndLogin();
  EXPECT_EQ(session->GetServerName(), "localhost");
  EXPECT_EQ(RaisedCode([&] { session->OpenDirectory("Nope", "", false); }), KORVEL_REMOTENODB);
  EXPECT_EQ(GetErrorContext(kContextServer), "localhost");
  EXPECT_EQ(GetEngineErrorMessage(KORVEL_REMOTENODB),
            "The database 'Nope' does not exist on the database server at 'localhost'");
  // The new name is ignored without an error, so the old one has to be read back to see it.
  session->SetRemoteHost("elsewhere");  // refused while connected
  EXPECT_EQ(session->RemoteHost(), "localhost");
}

// The server counts a request before it replies, so the counts can be read as soon as the calls
// return.
TEST_F(RemoteSessionTest, PasswordsGoToTheServer) {
  StartServer();
  ConnectAndLogin();
  session->AddPassword("pw");
  session->RemovePassword("pw");
  session->RemoveAllPasswords();
  EXPECT_FALSE(session->HasPassword("pw"));
  EXPECT_EQ(server->CountRun(REQUEST_ADDPASSWORD), 1);
  EXPECT_EQ(server->CountRun(REQUEST_DELPASSWORD), 1);
  EXPECT_EQ(server->CountRun(REQUEST_DELALLPASSWORDS), 1);
}

TEST_F(RemoteSessionTest, ALostConnectionIsResentOnlyWhenThatChangesNothing) {
  StartServer();
  ConnectAndLogin();
  TDataDirectory* sales = session->OpenDirectory("Sales", "", false);
  const uint32_t id = session->SessionId();

  // A question: asked again on a new connection under the same session id.
  server->InjectFault(REQUEST_TABLEEXISTS, ServerFault::CloseAfterRunning);
  EXPECT_TRUE(sales->TableExists("People", false));
  // One run whose answer was lost and one after the reconnect.
  EXPECT_EQ(server->CountRun(REQUEST_TABLEEXISTS), 2);
  EXPECT_EQ(server->CountRun(REQUEST_RECONNECT), 1);
  EXPECT_EQ(session->SessionId(), id);
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const std::string& line) { return line.rfind("Re-connection to port ", 0) == 0; }),
            1);

  // Lost twice: the second loss is raised.
  server->InjectFault(REQUEST_TABLEEXISTS, ServerFault::CloseAfterRunning, 1, 2);
  EXPECT_EQ(RaisedCode([&] { sales->TableExists("People", false); }), KORVEL_REMOTECOMMLOST);
  EXPECT_EQ(server->CountRun(REQUEST_TABLEEXISTS), 4);

  // A change the server may have made: never sent twice.
  server->InjectFault(REQUEST_STARTTXN, ServerFault::CloseAfterRunning);
  EXPECT_EQ(RaisedCode([&] { sales->StartTransaction(false); }), KORVEL_REMOTECOMMLOST);
  // The transaction was started once on the server although the client got an error; sending it
  // again could have started a second.
  EXPECT_EQ(server->CountRun(REQUEST_STARTTXN), 1);
  EXPECT_FALSE(session->Connected());
  // The next request reconnects.
  EXPECT_TRUE(sales->TableExists("People", false));
  session->CloseDirectory(sales, false);
}

// Pins the wire format. A frame is a 10 byte header of total length (4), code (2) and body length
// (4), low byte first, followed by fields that each have a 4 byte length in front.
TEST_F(RemoteSessionTest, RequestsMatchTheirFramesByteForByte) {
  using Bytes = std::vector<uint8_t>;
  const std::string computer = LocalComputerName() + std::to_string(::getpid());
  for (bool lan : {true, false}) {
    SCOPED_TRACE(lan);
    FreeSession(session);
    session = nullptr;
    server.reset();
    StartServer();
    ConnectAndLogin(lan);
    session->SendSessionParams();
    TDataDirectory* sales = session->OpenDirectory("Sales", "", false);
    // The expected frames below have handle 1 written into them, so the server must be new in each
    // pass.
    ASSERT_EQ(sales->ServerHandle(), 1u);
    sales->TableExists("People", false);
    sales->Commit(true, false, false);
    const uint32_t id = session->SessionId();
    // Unlike a logout, this leaves the session on the server, so the next request can take it up
    // again by its id.
    session->Disconnect();
    sales->TableExists("People", false);  // reconnects first

    // The length bytes at 0 and 6 are filled in below, because the computer name and process id
    // differ on each run. 0x90, 0x7E is 0x7E90, or 32400.
    Bytes connect = {0, 0, 0, 0, 82, 0, 0, 0, 0, 0,                //
                     8, 0, 0, 0, 0x90, 0x7E, 0, 0, 0, 0, 0, 0,     // engine version 32400
                     1, 0, 0, 0, static_cast<uint8_t>(lan ? 1 : 0),  // transport
                     static_cast<uint8_t>(computer.size()), 0, 0, 0};
    connect.insert(connect.end(), computer.begin(), computer.end());
    // Only the low byte is set, which is enough while the message stays under 256 bytes.
    connect[0] = static_cast<uint8_t>(connect.size());
    connect[6] = static_cast<uint8_t>(connect.size() - 10);
    // The body is 12 bytes for the version, 8 for the id and 5 for the transport, 25 in all, and
    // 35 with the header. Only the two low bytes of the id are written, which suits ids below
    // 65536.
    const Bytes reconnect = {35, 0, 0, 0, 0, 0, 25, 0, 0, 0,                              //
                             8, 0, 0, 0, 0x90, 0x7E, 0, 0, 0, 0, 0, 0,                    // engine version
                             4, 0, 0, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0,  // session id
                             1, 0, 0, 0, static_cast<uint8_t>(lan ? 1 : 0)};
    // Sent as they are on every transport: the connecting exchanges are never compressed.
    EXPECT_EQ(server->LastMessage(REQUEST_CONNECTPARAMS), connect);
    EXPECT_EQ(server->LastMessage(REQUEST_RECONNECT), reconnect);

    struct Golden {
      uint16_t code;
      // The frame before compression. The login body, for example, is 4 + 5 for the name and 4 + 6
      // for the password, which gives 19, and 29 with the header.
      Bytes plain;
    } goldens[] = {
        {REQUEST_LOGIN,
         {29, 0, 0, 0, 1, 0, 19, 0, 0, 0, 5, 0, 0, 0, 'a', 'd', 'm', 'i', 'n', 6, 0, 0, 0, 's', 'e', 'c', 'r', 'e', 't'}},
        {REQUEST_SESSIONPARAMS,
         {42, 0, 0, 0, 3, 0, 32, 0, 0, 0,  //
          1, 0, 0, 0, 0,                   // ForceBufferFlush
          1, 0, 0, 0, 0,                   // StrictChangeDetection
          1, 0, 0, 0, 15,                  // LockRetryCount
          2, 0, 0, 0, 100, 0,              // LockWaitTime
          1, 0, 0, 0, 0,                   // LockProtocol
          2, 0, 0, 0, 20, 0}},             // ProgressSteps
        {REQUEST_OPENDATADIR, {19, 0, 0, 0, 5, 0, 9, 0, 0, 0, 5, 0, 0, 0, 'S', 'a', 'l', 'e', 's'}},
        {REQUEST_TABLEEXISTS,
         {33, 0, 0, 0, 46, 0, 23, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0,  //
          6, 0, 0, 0, 'P', 'e', 'o', 'p', 'l', 'e', 1, 0, 0, 0, 0}},
        {REQUEST_COMMITTXN,
         {28, 0, 0, 0, 12, 0, 18, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
    };
    for (const Golden& golden : goldens) {
      SCOPED_TRACE(golden.code);
      // LastMessage returns the bytes as they arrived, still compressed when lan is false, so the
      // helper has to know the transport.
      ExpectGoldenFrame(server->LastMessage(golden.code), golden.plain, lan);
    }
  }
}
