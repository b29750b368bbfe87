// remote_server: the engine server of the remote tests as a program of its own, so that
// a test talks to it as a client talks to a server in another process.
//
//   remote_server DATA_FOLDER SERVER_VERSION USER PASSWORD [CODE:FAULT[:FROM[:TIMES]]]
//
// It listens on 127.0.0.1 only and writes its port and a line end to stdout. It stops on
// SIGTERM or when its stdin closes (so it never outlives the test that started it), and
// then writes what it saw: per request code "count CODE RECEIVED RUN", and the last
// request of that code as it arrived, "message CODE HEX".

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/TDataSession.h"
#include "engine/storage/tests/RemoteTestServer.h"

using namespace korvel;
using namespace korvel::test;

namespace {

struct FaultName {
  const char* name;
  ServerFault fault;
};

constexpr FaultName kFaultNames[] = {
    {"CloseBeforeRunning", ServerFault::CloseBeforeRunning},
    {"CloseAfterRunning", ServerFault::CloseAfterRunning},
    {"CloseAfterHeader", ServerFault::CloseAfterHeader},
    {"TruncatedReply", ServerFault::TruncatedReply},
    {"TotalNine", ServerFault::TotalNine},
    {"TotalHuge", ServerFault::TotalHuge},
    {"BodyLengthOffByOne", ServerFault::BodyLengthOffByOne},
    {"BadZlib", ServerFault::BadZlib},
    {"FieldPastEnd", ServerFault::FieldPastEnd},
    {"ShortFixedField", ServerFault::ShortFixedField},
    {"UnknownResult", ServerFault::UnknownResult},
    {"StallMidFrame", ServerFault::StallMidFrame},
    {"NeverAnswer", ServerFault::NeverAnswer},
    {"CallbackForOtherCursor", ServerFault::CallbackForOtherCursor},
    {"CallbackForOtherStatement", ServerFault::CallbackForOtherStatement},
    {"CallbackUnasked", ServerFault::CallbackUnasked},
    {"OversizedInflation", ServerFault::OversizedInflation},
};

struct FaultOrder {
  uint16_t code = 0;
  ServerFault fault = ServerFault::None;
  int from = 1;
  int times = 1;
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "remote_server: %s\nusage: remote_server DATA_FOLDER SERVER_VERSION USER PASSWORD "
                       "[CODE:FAULT[:FROM[:TIMES]]]\n", why);
  std::exit(2);
}

long Number(const std::string& text, const char* what) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') Usage(what);
  return value;
}

FaultOrder ParseFault(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1) {
    parts.push_back(text.substr(start, colon - start));
  }
  parts.push_back(text.substr(start));
  if (parts.size() < 2 || parts.size() > 4) Usage("a fault is CODE:FAULT[:FROM[:TIMES]]");
  FaultOrder order;
  order.code = static_cast<uint16_t>(Number(parts[0], "the fault's request code is no number"));
  for (const FaultName& entry : kFaultNames) {
    if (parts[1] == entry.name) order.fault = entry.fault;
  }
  if (order.fault == ServerFault::None) Usage("unknown fault");
  if (parts.size() > 2) order.from = static_cast<int>(Number(parts[2], "FROM is no number"));
  if (parts.size() > 3) order.times = static_cast<int>(Number(parts[3], "TIMES is no number"));
  return order;
}

// Blocks until SIGTERM arrives or stdin reaches its end.
void WaitForStop(int signals) {
  for (;;) {
    pollfd entries[] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) continue;
    if (entries[1].revents != 0) return;
    if (entries[0].revents != 0) {
      char bytes[256];
      if (::read(STDIN_FILENO, bytes, sizeof bytes) <= 0) return;
    }
  }
}

void WriteSummary(RemoteTestServer& server) {
  const std::vector<uint16_t> received = server.Received();
  for (uint16_t code : std::set<uint16_t>(received.begin(), received.end())) {
    std::printf("count %u %d %d\n", code, server.CountReceived(code), server.CountRun(code));
    std::string hex;
    for (uint8_t byte : server.LastMessage(code)) {
      static const char kDigits[] = "0123456789abcdef";
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
    std::printf("message %u %s\n", code, hex.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) Usage("wrong number of arguments");
  ServerOptions options;
  options.dataFolder = argv[1];
  options.serverVersion = Number(argv[2], "SERVER_VERSION is no number");
  options.user = argv[3];
  options.password = argv[4];
  const FaultOrder fault = argc == 6 ? ParseFault(argv[5]) : FaultOrder{};

  // SIGTERM is taken as a readable event, not as a handler run at any moment.
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &mask, nullptr);
  const int signals = ::signalfd(-1, &mask, SFD_CLOEXEC);
  if (signals < 0) Usage("no signal descriptor");
  ::signal(SIGPIPE, SIG_IGN);

  InitializeEngine();
  {
    RemoteTestServer server(options);
    if (fault.fault != ServerFault::None) server.InjectFault(fault.code, fault.fault, fault.from, fault.times);
    std::printf("%d\n", server.Port());
    std::fflush(stdout);
    WaitForStop(signals);
    server.Stop();
    WriteSummary(server);
  }
  FinalizeEngine();
  return 0;
}
