/*
 * Launches child processes without waiting for them, converting Windows paths and GBK arguments
 * for Linux first. Documents go to a process-wide opener function when one is set, and otherwise
 * to xdg-open found through PATH.
 */
#include "platform/ProgramStart.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <utility>

#include "platform/Gbk.h"
#include "platform/WinPath.h"

extern char** environ;

namespace platform {
namespace {

// Spawns `argv[0]` (searched in PATH when `searchPath`) and reaps it in the
// background once it ends.
bool Spawn(std::vector<std::string> argv, bool searchPath) {
  std::vector<char*> pointers;
  // The pointers refer into argv, which is this function's own copy and stays alive until the
  // spawn call returns.
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  const int result = searchPath ? ::posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ)
                                : ::posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ);
  if (result != 0) return false;
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

DocumentOpener& Opener() {
  static DocumentOpener opener;
  return opener;
}

}  // namespace

bool StartProgram(const std::string& winPath, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{WinPathToLinux(winPath)};
  for (const std::string& argument : arguments) argv.push_back(GbkToUtf8(argument));
  return Spawn(std::move(argv), false);
}

bool OpenDocument(const std::string& winPath) {
  if (Opener()) return Opener()(winPath);
  return Spawn({"xdg-open", WinPathToLinux(winPath)}, true);
}

// Returns the previous opener so that a caller can put it back; an empty one restores xdg-open.
DocumentOpener SetDocumentOpener(DocumentOpener opener) { return std::exchange(Opener(), std::move(opener)); }

}  // namespace platform
