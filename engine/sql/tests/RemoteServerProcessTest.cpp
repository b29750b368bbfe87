// The engine server program as a child process: it tells its port, serves a remote
// session, keeps the session across a reconnect, breaks the reply it was told to break,
// and ends on SIGTERM or when its input closes, telling what it received.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "engine/base/EngineErrors.h"
#include "engine/sql/tests/RemoteServerProcess.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "platform/tests/TempTestFolder.h"

using namespace korvel;
using namespace korvel::test;

namespace {

class RemoteServerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeEngine();
    ::mkdir(folder.Linux("Sales").c_str(), 0755);
    folder.WriteText("Sales/People.DAT", "");
  }
  void TearDown() override {
    if (session != nullptr) FreeSession(session);
    FinalizeEngine();
  }
  TDataSession& Client(int port, const std::string& password = "secret") {
    session = CreateSession();
    session->SetRemote(true);
    session->SetRemotePort(port);
    session->SetRemoteTimeoutMilliseconds(2000);
    session->SetRemoteLogin("admin", password);
    return *session;
  }

  platform::TempTestFolder folder;
  TDataSession* session = nullptr;
};

}  // namespace

TEST_F(RemoteServerProcessTest, ServesASessionAndStopsEitherWay) {
  for (bool bySignal : {true, false}) {
    SCOPED_TRACE(bySignal);
    RemoteServerProcess server(RemoteServerArgs{.dataFolder = folder.Path()});
    ASSERT_GT(server.Port(), 0);
    TDataSession& client = Client(server.Port());
    client.Connect();
    client.Login();
    EXPECT_EQ(client.ServerVersion(), 32400);
    TDataDirectory* sales = client.OpenDirectory("Sales", "", false);
    EXPECT_TRUE(sales->TableExists("People", false));

    EXPECT_EQ(bySignal ? server.Stop() : server.CloseInput(), 0);
    EXPECT_EQ(server.CountRun(REQUEST_LOGIN), 1);
    EXPECT_EQ(server.CountRun(REQUEST_TABLEEXISTS), 1);
    EXPECT_EQ(server.LastMessage(REQUEST_OPENDATADIR),
              (std::vector<uint8_t>{19, 0, 0, 0, 5, 0, 9, 0, 0, 0, 5, 0, 0, 0, 'S', 'a', 'l', 'e', 's'}));
    client.Disconnect();
    FreeSession(session);
    session = nullptr;
  }
}

TEST_F(RemoteServerProcessTest, TakesItsVersionLoginAndFaultFromTheCommandLine) {
  RemoteServerProcess server(RemoteServerArgs{.dataFolder = folder.Path(),
                                              .serverVersion = 30800,
                                              .user = "admin",
                                              .password = "other",
                                              .fault = std::to_string(REQUEST_TABLEEXISTS) + ":CloseAfterRunning"});
  ASSERT_GT(server.Port(), 0);
  TDataSession& client = Client(server.Port(), "secret");
  client.Connect();
  EXPECT_EQ(client.ServerVersion(), 30800);
  // The given password is refused; the handler's is the one the server was started with.
  int asked = 0;
  client.SetLoginHandler([](void* owner, std::string& user, size_t, size_t, std::string& password) {
    ++*static_cast<int*>(owner);
    user = "admin";
    password = "other";
    return true;
  }, &asked);
  client.Login();
  EXPECT_EQ(asked, 1);
  TDataDirectory* sales = client.OpenDirectory("Sales", "", false);
  const uint32_t id = client.SessionId();
  // The reply is lost once: the question is asked again on the same session.
  EXPECT_TRUE(sales->TableExists("People", false));
  EXPECT_EQ(client.SessionId(), id);

  EXPECT_EQ(server.Stop(), 0);
  EXPECT_EQ(server.CountReceived(REQUEST_TABLEEXISTS), 2);
  EXPECT_EQ(server.CountRun(REQUEST_RECONNECT), 1);
}

TEST(RemoteServerProcess, ABadCommandLineStartsNoServer) {
  RemoteServerProcess server(RemoteServerArgs{.dataFolder = "/tmp", .fault = "46:NoSuchFault"});
  EXPECT_EQ(server.Port(), 0);
  EXPECT_EQ(server.Stop(), 2);
}
