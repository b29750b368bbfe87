#pragma once
// Tables of requests with their frames written by hand: each row names a request,
// the server bands whose clients send it with that layout, how to make the client
// send it, and the expected plain message in hex (GoldenHex). A row whose layout does
// not depend on the band lists every band, so that each band is checked to send the
// same bytes. The fixture runs a row against a fresh test server of each of its bands,
// on the LAN and the Internet transport.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/tests/GoldenFrame.h"
#include "engine/storage/tests/RemoteTestServer.h"
#include "engine/storage/tests/ScriptedRemoteServer.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::test {

// The server versions whose clients differ somewhere in what they send or read.
inline const std::vector<int64_t> kRemoteBands = {30300, 30400, 30600, 30800, 30900, 31000, 31100};

inline std::vector<int64_t> BandsFrom(int64_t first) {
  std::vector<int64_t> bands;
  for (int64_t band : kRemoteBands) {
    if (band >= first) bands.push_back(band);
  }
  return bands;
}

inline std::vector<int64_t> BandsBefore(int64_t end) {
  std::vector<int64_t> bands;
  for (int64_t band : kRemoteBands) {
    if (band < end) bands.push_back(band);
  }
  return bands;
}

// What every row's `send` gets: a logged-in session with the database "Sales" open
// (server handle 1, the first the server gives out; session id 1000, its first), and
// `parts`, the named byte strings the hex refers to as "{name}".
struct RemoteFrameContext {
  TDataSession* session = nullptr;
  TDataDirectory* sales = nullptr;
  RemoteTestServer* server = nullptr;
  std::map<std::string, std::vector<uint8_t>> parts;
};

// One row of a table. `Context` is what the table's fixture hands to `send`.
template <typename Context>
struct GoldenRequest {
  std::string name;
  std::vector<int64_t> bands;
  uint16_t code = 0;
  std::function<void(Context&)> send;
  std::string hex;
};

// A row in test output: its name.
template <typename Context>
void PrintTo(const GoldenRequest<Context>& row, std::ostream* out) {
  *out << row.name;
}

// Test names of a parameterised table: the row's name.
struct GoldenRequestName {
  template <typename Param>
  std::string operator()(const Param& info) const {
    return info.param.name;
  }
};

// The fixture of a table of rows: each run has a fresh folder, whose database "Sales"
// the table's fixture fills, and a fresh server of the run's band.
template <typename Context>
class RemoteFramesTest : public ::testing::TestWithParam<GoldenRequest<Context>> {
 protected:
  void SetUp() override { InitializeEngine(); }
  void TearDown() override {
    Stop();
    FinalizeEngine();
  }

  // The tables of "Sales" (a Linux path) before the server starts.
  virtual void MakeTables(platform::TempTestFolder& root) = 0;
  // After the login, with "Sales" open.
  virtual void Opened() {}
  // Before the session goes.
  virtual void Closing() {}

  // Every band of the row on both transports: the message the server received last
  // with the row's code against the row's frame. The connecting exchanges travel
  // uncompressed on every transport.
  void CheckRow() {
    const GoldenRequest<Context>& row = this->GetParam();
    const bool connecting = row.code == REQUEST_CONNECTPARAMS || row.code == REQUEST_RECONNECT;
    for (int64_t band : row.bands) {
      for (bool lan : {true, false}) {
        SCOPED_TRACE(std::to_string(band) + (lan ? " LAN" : " Internet"));
        Start(band, lan);
        row.send(context);
        ExpectGoldenFrame(server->LastMessage(row.code), GoldenHex(row.hex, context.parts), lan || connecting);
        Stop();
      }
    }
  }

  void Start(int64_t band, bool lan) {
    root = std::make_unique<platform::TempTestFolder>();
    ::mkdir(root->Linux("Sales").c_str(), 0755);
    MakeTables(*root);
    server = std::make_unique<RemoteTestServer>(ServerOptions{.dataFolder = root->Path(), .serverVersion = band});
    context.server = server.get();
    context.session = LoggedInSession(server->Port(), lan);
    context.sales = context.session->OpenDirectory("Sales", "", false);
    Opened();
  }

  void Stop() {
    Closing();
    if (context.session != nullptr && context.sales != nullptr) context.session->CloseDirectory(context.sales, true);
    FreeSession(context.session);
    context = Context{};
    server.reset();
    root.reset();
  }

  std::unique_ptr<platform::TempTestFolder> root;
  std::unique_ptr<RemoteTestServer> server;
  Context context;
};

}  // namespace korvel::test
