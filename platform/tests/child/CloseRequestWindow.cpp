// A program for the close-request tests between installations: copied into an
// installation folder, it reaches the windows of that folder only.
//   listen CLASS CAPTION  says "listening" (or "not listening"), then "asked" and ends
//                         with 0 at the first close request; runs until killed
//   send CLASS CAPTION    sends a close request and says "handled", "ended" or "none"
//   exists CLASS CAPTION  says "yes" or "no"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/system/CloseRequest.h"

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

int Listen(const std::string& windowClass, const std::string& caption) {
  platform::CloseRequestListener listener(windowClass, caption, [] {
    Say("asked");
    ::_exit(0);
  });
  Say(listener.Listening() ? "listening" : "not listening");
  while (listener.Listening()) {
    pollfd watched{listener.Descriptor(), POLLIN, 0};
    if (::poll(&watched, 1, -1) > 0) listener.HandlePending();
  }
  ::pause();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1], windowClass = argv[2], caption = argv[3];
  if (mode == "listen") return Listen(windowClass, caption);
  if (mode == "send") {
    switch (platform::SendCloseRequest(windowClass, caption)) {
      case platform::CloseResult::Handled: Say("handled"); break;
      case platform::CloseResult::ReceiverEnded: Say("ended"); break;
      case platform::CloseResult::NoWindow: Say("none"); break;
    }
    return 0;
  }
  if (mode == "exists") {
    Say(platform::WindowExists(windowClass, caption) ? "yes" : "no");
    return 0;
  }
  return 2;
}
