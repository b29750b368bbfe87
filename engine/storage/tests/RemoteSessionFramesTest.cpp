// Every session and directory request of the remote client byte for byte, in every
// server band and on both transports, against frames written out by hand: connecting
// and reconnecting, login and logout, session parameters, passwords, databases and
// transactions.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/base/OSCalls.h"
#include "engine/storage/tests/RemoteGoldenRequests.h"

using namespace korvel;
using namespace korvel::test;

namespace {

using Bytes = std::vector<uint8_t>;

struct SessionContext : RemoteFrameContext {};

using Row = GoldenRequest<SessionContext>;

Bytes U32Bytes(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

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

std::vector<Row> SessionRows() {
  const std::vector<int64_t> all = kRemoteBands;
  return {
      {"ConnectParams", all, REQUEST_CONNECTPARAMS, [](SessionContext&) {}, kConnectHex},
      {"ConnectParamsOfRelease312", all, REQUEST_CONNECTPARAMS,
       [](SessionContext& c) {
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
         c.session->CloseDirectory(c.sales, true);
         c.sales = nullptr;
         c.session->Logout();
         ASSERT_TRUE(c.server->WaitRun(REQUEST_LOGOUT, 1));
       },
       "0a000000 0200 00000000 -- the header alone: total 10, REQUEST_LOGOUT, body 0"},
      {"SessionParamsWithoutLockProtocol", {30300}, REQUEST_SESSIONPARAMS,
       [](SessionContext& c) {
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
         c.session->CloseDirectory(c.sales, false);
         c.sales = nullptr;
       },
       "12000000 0600 08000000 -- total 18, REQUEST_CLOSEDATADIR, body 8\n 04000000 01000000 -- handle 1"},
      {"StartTxn", all, REQUEST_STARTTXN, [](SessionContext& c) { c.sales->StartTransaction(false); },
       "12000000 0b00 08000000 -- REQUEST_STARTTXN\n 04000000 01000000 -- handle 1"},
      {"CommitTxn", all, REQUEST_COMMITTXN,
       [](SessionContext& c) {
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
  void MakeTables(platform::TempTestFolder& root) override { root.WriteText("Sales/People.DAT", ""); }
  void Opened() override {
    const std::string computer = ComputerText();
    context.parts = {{"lan", {static_cast<uint8_t>(context.session->LANTransport() ? 1 : 0)}},
                     {"computer", Bytes(computer.begin(), computer.end())},
                     {"computerLength", U32Bytes(static_cast<uint32_t>(computer.size()))},
                     {"connectTotal", U32Bytes(static_cast<uint32_t>(31 + computer.size()))},
                     {"connectBody", U32Bytes(static_cast<uint32_t>(21 + computer.size()))}};
  }
};

}  // namespace

TEST_P(RemoteSessionFramesTest, RequestMatchesItsFrame) { CheckRow(); }

INSTANTIATE_TEST_SUITE_P(Requests, RemoteSessionFramesTest, ::testing::ValuesIn(SessionRows()), GoldenRequestName());
