#pragma once
// Close requests between programs: one program asks the window of another, found by
// its window class and caption, to close, and waits until that window has handled
// the request (the user may first answer a confirmation), the way a synchronous
// window message waits.
//
// A window that accepts close requests listens on a Unix-domain socket named after
// its class and caption, in a folder below RuntimeFolder() of its installation
// folder and display: a program reaches only the windows of programs installed in its
// own folder, shown on its own display. While it listens it
// holds a lock file beside the socket; a socket left behind by a killed program has
// no lock holder, so the next window of that name replaces it and a sender finds
// nobody answering it. Every descriptor is closed on exec, so a program that the
// window's process started never keeps the socket open for it.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class CloseResult {
  NoWindow,       // no live window of that class and caption
  Handled,        // the window handled the request and its program goes on
  ReceiverEnded,  // the window's program ended while handling it
};

// The installation folder (Linux path) whose windows this process listens as and
// reaches: the folder of its executable, unless set here (a test that stands in for a
// program of an installation).
void SetCloseRequestInstallation(std::string linuxFolder);
std::string CloseRequestInstallation();

// A window is looked up by its class and caption, or by one of them when the other is
// empty (the first such window in a fixed order); with both empty nothing is looked up
// and there is no window.

// Sends a close request to the window and waits for it to be handled.
CloseResult SendCloseRequest(std::string_view windowClass, std::string_view caption);

// Whether a live window of that class and caption listens for close requests.
bool WindowExists(std::string_view windowClass, std::string_view caption);

// The receiving side, hooked by a program's main window. The program watches
// Descriptor() in its event loop and calls HandlePending() when it is readable;
// HandlePending() runs `onClose` for each waiting request and then answers it.
class CloseRequestListener {
 public:
  // Starts listening. When a live window of the same class and caption already
  // listens, this one does not (Listening() is false), as a second window of one name
  // cannot be told apart by a sender. Throws std::system_error on other failures.
  CloseRequestListener(std::string windowClass, std::string caption, std::function<void()> onClose);
  ~CloseRequestListener();
  CloseRequestListener(const CloseRequestListener&) = delete;
  CloseRequestListener& operator=(const CloseRequestListener&) = delete;

  bool Listening() const { return socketFd_ >= 0; }
  int Descriptor() const { return socketFd_; }
  void HandlePending();

 private:
  void Handle(int connection);

  std::string windowClass_, caption_;
  std::function<void()> onClose_;
  std::string socketPath_;
  int lockFd_ = -1;
  int socketFd_ = -1;
};

}  // namespace platform
