#pragma once
// Test helper: work done on the test folder by a child process that opens it as a
// program of its own would (its own file list, session and directory), for tests of
// what one program sees of another's changes.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "engine/base/TFileList.h"
#include "engine/storage/TDataSession.h"

namespace korvel::test {

// Starts the child; its exit status is 0 when the work ran through. A session password,
// when given, is the child's before it opens the folder.
inline pid_t StartAnotherProgram(const std::string& location, const std::function<void(TDataDirectory&)>& work,
                                 const char* password = nullptr) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  int status = 0;
  try {
    FinalizeFileList();
    InitializeFileList();
    TDataSession* own = CreateSession();
    if (password != nullptr) own->AddPassword(password);
    work(*own->OpenDirectory("Child", location, false));
    FreeSession(own);
  } catch (...) {
    status = 1;
  }
  ::_exit(status);
}

// Waits for the child: whether its work ran through.
inline bool AnotherProgramSucceeded(pid_t child) {
  int status = -1;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the work in another program and waits for it.
inline bool RunAnotherProgram(const std::string& location, const std::function<void(TDataDirectory&)>& work,
                              const char* password = nullptr) {
  return AnotherProgramSucceeded(StartAnotherProgram(location, work, password));
}

}  // namespace korvel::test
