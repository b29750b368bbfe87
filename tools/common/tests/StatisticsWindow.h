#pragma once
// Test helper: the statistics program's main window in a child process, listening for
// close requests on ("Tmain", "Zursys"). On a request it tells the test "c" and does
// what the test answers: "k" keeps running, "q" ends with status 0. Let go without a
// request, it ends with status 5.

#include <poll.h>
#include <unistd.h>

#include "platform/system/CloseRequest.h"
#include "platform/tests/ChildProcess.h"

namespace tools::testing {

class StatisticsWindow : public platform::ForkedChild {
 public:
  StatisticsWindow()
      : ForkedChild([](int input, int output) {
          auto word = [&] {
            char c = 'g';
            return ::read(input, &c, 1) == 1 ? c : 'g';
          };
          platform::CloseRequestListener listener("Tmain", "Zursys", [&] {
            char asked = 'c';
            if (::write(output, &asked, 1) != 1 || word() != 'k') ::_exit(0);
          });
          char ok = listener.Listening() ? 'y' : 'n';
          if (::write(output, &ok, 1) != 1) ::_exit(3);
          while (true) {
            pollfd watched[2] = {{listener.Descriptor(), POLLIN, 0}, {input, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) continue;
            if (watched[1].revents) ::_exit(word() == 'g' ? 5 : 6);
            if (watched[0].revents) listener.HandlePending();
          }
        }) {
    ready_ = Read() == 'y';
  }
  bool Ready() const { return ready_; }

 private:
  bool ready_ = false;
};

}  // namespace tools::testing
