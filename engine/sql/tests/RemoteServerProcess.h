#pragma once
// Test helper: the engine server program (remote_server) as a child process. It is
// started with a data folder, a server version, the login it accepts and an optional
// fault; the helper waits for the port the server writes, and on Stop ends it and reads
// what it saw (requests received and run per code, the last request of each code).

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvel::test {

struct RemoteServerArgs {
  std::string dataFolder;  // Linux path; subfolders are the databases
  int64_t serverVersion = 32400;
  std::string user = "admin";
  std::string password = "secret";
  // "CODE:FAULT[:FROM[:TIMES]]" with a fault name of the test server, or empty.
  std::string fault;
};

class RemoteServerProcess {
 public:
  explicit RemoteServerProcess(const RemoteServerArgs& args);
  ~RemoteServerProcess();
  RemoteServerProcess(const RemoteServerProcess&) = delete;
  RemoteServerProcess& operator=(const RemoteServerProcess&) = delete;

  // 0 when the server did not start.
  int Port() const { return port_; }
  // Ends the server (SIGTERM), waits for it and reads its summary; its exit code.
  int Stop();
  // Ends the server by closing its stdin instead; its exit code.
  int CloseInput();

  // --- After Stop ---
  int CountReceived(uint16_t code) const;
  int CountRun(uint16_t code) const;
  std::vector<uint8_t> LastMessage(uint16_t code) const;

 private:
  int Wait();
  std::string ReadLine();
  void ReadSummary();

  pid_t pid_ = -1;
  int toServer_ = -1;
  int fromServer_ = -1;
  int port_ = 0;
  int exitCode_ = -1;
  std::map<uint16_t, std::pair<int, int>> counts_;
  std::map<uint16_t, std::vector<uint8_t>> messages_;
};

}  // namespace korvel::test
