#pragma once
// Test helper: a program (cat) that a child process under test starts and that goes
// on running after that child is killed, until the test ends it. Used to show that
// nothing the child held (locks, sockets) lives on in the programs it started.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform {

class LingeringProgram {
 public:
  LingeringProgram() {
    if (::pipe2(input_, O_CLOEXEC) != 0 || ::pipe2(output_, O_CLOEXEC) != 0) ok_ = false;
  }
  ~LingeringProgram() {
    for (int fd : {input_[0], input_[1], output_[0], output_[1]}) ::close(fd);  // ends cat
  }
  LingeringProgram(const LingeringProgram&) = delete;
  LingeringProgram& operator=(const LingeringProgram&) = delete;

  // Run in the child: starts cat and returns once cat echoed a byte, so its start,
  // including the closing of descriptors marked close-on-exec, is complete.
  bool Start() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output_[1], 1);
    pid_t pid;
    char cat[] = "cat";
    char* argv[] = {cat, nullptr};
    bool started = ::posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    char echo = 'e';
    return ok_ && started && ::write(input_[1], &echo, 1) == 1 && ::read(output_[0], &echo, 1) == 1;
  }

 private:
  int input_[2] = {-1, -1}, output_[2] = {-1, -1};
  bool ok_ = true;
};

}  // namespace platform
