/*
 * Starts the server program with pipes on its stdin and stdout and takes the port from its first
 * output line. Stop and CloseInput differ only in how they ask the server to end; both then go
 * through Wait, which parses the remaining output into the per-code maps. The count and message
 * getters read those maps, so they give zero or empty before that.
 */
#include "engine/sql/tests/RemoteServerProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

namespace korvel::test {

RemoteServerProcess::RemoteServerProcess(const RemoteServerArgs& args) {
  int input[2], output[2];
  // Close-on-exec leaves the child only the two ends duplicated onto its stdin and stdout. If it
  // inherited the write end of its own stdin, CloseInput could not bring it to end of input.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  const std::string version = std::to_string(args.serverVersion);
  std::vector<std::string> words = {REMOTE_SERVER_PROGRAM, args.dataFolder, version, args.user, args.password};
  if (!args.fault.empty()) words.push_back(args.fault);
  // The pointers refer into words, so the optional fault has to be added before they are taken.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, REMOTE_SERVER_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  toServer_ = input[1];
  fromServer_ = output[0];
  // The first line is the port; a server that failed to start closes its end instead.
  port_ = pid_ > 0 ? std::atoi(ReadLine().c_str()) : 0;
}

RemoteServerProcess::~RemoteServerProcess() {
  if (pid_ > 0) Stop();
  if (toServer_ >= 0) ::close(toServer_);
  if (fromServer_ >= 0) ::close(fromServer_);
}

std::string RemoteServerProcess::ReadLine() {
  std::string line;
  // Reading single bytes takes nothing past the newline, so the summary stays in the pipe after
  // the port is read.
  char c;
  while (::read(fromServer_, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

int RemoteServerProcess::Stop() {
  if (pid_ > 0) ::kill(pid_, SIGTERM);
  return Wait();
}

int RemoteServerProcess::CloseInput() {
  if (toServer_ >= 0) ::close(toServer_);
  toServer_ = -1;
  return Wait();
}

int RemoteServerProcess::Wait() {
  // A repeated call returns the stored code.
  if (pid_ <= 0) return exitCode_;
  // Drained before waiting, since a server blocked on a full pipe would not exit.
  ReadSummary();
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // Death by an unhandled signal gives -1.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exitCode_;
}

// Reads the server's lines until it closes its output.
void RemoteServerProcess::ReadSummary() {
  for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) {
    std::istringstream words(line);
    std::string kind;
    unsigned code = 0;
    words >> kind >> code;
    if (kind == "count") {
      // The line "count 46 2 1" stores {2, 1} under code 46.
      int received = 0, run = 0;
      words >> received >> run;
      counts_[static_cast<uint16_t>(code)] = {received, run};
    } else if (kind == "message") {
      std::string hex;
      words >> hex;
      std::vector<uint8_t>& bytes = messages_[static_cast<uint16_t>(code)];
      for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
      }
    }
  }
}

int RemoteServerProcess::CountReceived(uint16_t code) const {
  auto found = counts_.find(code);
  return found == counts_.end() ? 0 : found->second.first;
}

int RemoteServerProcess::CountRun(uint16_t code) const {
  auto found = counts_.find(code);
  return found == counts_.end() ? 0 : found->second.second;
}

std::vector<uint8_t> RemoteServerProcess::LastMessage(uint16_t code) const {
  auto found = messages_.find(code);
  return found == messages_.end() ? std::vector<uint8_t>{} : found->second;
}

}  // namespace korvel::test
