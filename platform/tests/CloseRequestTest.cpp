#include "platform/system/CloseRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <functional>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/ChildProcess.h"
#include "platform/tests/LingeringProgram.h"
#include "platform/tests/RuntimeFolderFixture.h"
#include "platform/tests/StartedProgram.h"
#include "platform/tests/TempTestFolder.h"

using namespace platform;

namespace {

class CloseRequestTest : public RuntimeFolderFixture {};

// A child process whose window listens for close requests and serves them until
// the test lets it go ("g"). Its close handler tells the test "c" (it asks its user
// now), then does what the test answers: "k" keeps the program running, "q" ends it
// with exit code 0 (the user confirmed the exit).
class WindowProcess : public ForkedChild {
 public:
  WindowProcess(const std::string& windowClass, const std::string& caption,
                const std::function<void()>& beforeServing = [] {})
      : ForkedChild([&](int fromParent, int toParent) {
          Serve(windowClass, caption, beforeServing, fromParent, toParent);
        }) {
    ready_ = Read() == 'y';
  }
  bool Ready() const { return ready_; }

 private:
  static void Serve(const std::string& windowClass, const std::string& caption,
                    const std::function<void()>& beforeServing, int input, int output) {
    auto word = [&] {
      char c = 'g';
      return ::read(input, &c, 1) == 1 ? c : 'g';
    };
    CloseRequestListener listener(windowClass, caption, [&] {
      char asked = 'c';
      if (::write(output, &asked, 1) != 1 || word() != 'k') ::_exit(0);
    });
    beforeServing();
    char ok = listener.Listening() ? 'y' : 'n';
    if (::write(output, &ok, 1) != 1) ::_exit(3);
    while (true) {
      pollfd watched[2] = {{listener.Descriptor(), POLLIN, 0}, {input, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0) continue;
      if (watched[1].revents) ::_exit(word() == 'g' ? 5 : 6);
      if (watched[0].revents) listener.HandlePending();
    }
  }

  bool ready_ = false;
};

TEST_F(CloseRequestTest, SenderWaitsUntilTheWindowHandledTheRequest) {
  WindowProcess window("Tmain", "Zursys");
  ASSERT_TRUE(window.Ready());
  EXPECT_TRUE(WindowExists("Tmain", "Zursys"));

  std::atomic<bool> returned{false};
  auto sent = std::async(std::launch::async, [&] {
    CloseResult result = SendCloseRequest("Tmain", "Zursys");
    returned = true;
    return result;
  });
  ASSERT_EQ(window.Read(), 'c');  // the handler asks its user now
  EXPECT_FALSE(returned);            // the sender still waits for the answer
  window.Tell('k');                  // the user keeps the program running
  EXPECT_EQ(sent.get(), CloseResult::Handled);

  // A second request; this time the user confirms and the program ends.
  auto second = std::async(std::launch::async, [] { return SendCloseRequest("Tmain", "Zursys"); });
  ASSERT_EQ(window.Read(), 'c');
  window.Tell('q');
  EXPECT_EQ(second.get(), CloseResult::ReceiverEnded);
  EXPECT_EQ(window.Finish(), 0);
  EXPECT_EQ(SendCloseRequest("Tmain", "Zursys"), CloseResult::NoWindow);
}

TEST_F(CloseRequestTest, RequestReachesOnlyTheWindowOfThatClassAndCaption) {
  WindowProcess window("Tmain", "Zursys");
  ASSERT_TRUE(window.Ready());
  const std::pair<const char*, const char*> others[] = {
      {"Tmain", "Zursys2"}, {"TMAIN", "Zursys"}, {"Tmain2", ""}, {"", "zursys"}, {"", ""}};
  for (const auto& [windowClass, caption] : others) {
    EXPECT_FALSE(WindowExists(windowClass, caption)) << windowClass << "/" << caption;
    EXPECT_EQ(SendCloseRequest(windowClass, caption), CloseResult::NoWindow);
  }
  EXPECT_EQ(window.Finish(), 5);  // never asked, ended when let go
}

// Looking a window up by its class alone or by its caption alone finds it, as a
// window search with the other name left out does.
TEST_F(CloseRequestTest, WindowIsFoundByItsClassAloneOrItsCaptionAlone) {
  WindowProcess other("Tother", "Zursys2");
  ASSERT_TRUE(other.Ready());
  WindowProcess window("Tmain", "Zursys");
  ASSERT_TRUE(window.Ready());
  const std::pair<const char*, const char*> lookUps[] = {{"Tmain", ""}, {"", "Zursys"}};
  for (const auto& [windowClass, caption] : lookUps) {
    EXPECT_TRUE(WindowExists(windowClass, caption)) << windowClass << "/" << caption;
    auto sent = std::async(std::launch::async, [&] { return SendCloseRequest(windowClass, caption); });
    ASSERT_EQ(window.Read(), 'c');
    window.Tell('k');
    EXPECT_EQ(sent.get(), CloseResult::Handled);
  }
  EXPECT_EQ(window.Finish(), 5);
  EXPECT_EQ(other.Finish(), 5);  // the other window was never asked
}

TEST_F(CloseRequestTest, KilledWindowLeavesNothingThatBlocks) {
  auto window = std::make_unique<WindowProcess>("Tmain", "Zursys");
  ASSERT_TRUE(window->Ready());
  window->Kill();
  EXPECT_FALSE(WindowExists("Tmain", "Zursys"));
  EXPECT_EQ(SendCloseRequest("Tmain", "Zursys"), CloseResult::NoWindow);

  // A new window of the same name takes over the dead one's socket.
  int asked = 0;
  CloseRequestListener listener("Tmain", "Zursys", [&] { ++asked; });
  ASSERT_TRUE(listener.Listening());
  auto sent = std::async(std::launch::async, [] { return SendCloseRequest("Tmain", "Zursys"); });
  pollfd waiting{listener.Descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, -1), 1);
  listener.HandlePending();
  EXPECT_EQ(sent.get(), CloseResult::Handled);
  EXPECT_EQ(asked, 1);
}

TEST_F(CloseRequestTest, SecondLiveWindowOfOneNameDoesNotListen) {
  WindowProcess window("Tmain", "Zursys");
  ASSERT_TRUE(window.Ready());
  CloseRequestListener second("Tmain", "Zursys", [] {});
  EXPECT_FALSE(second.Listening());
  EXPECT_TRUE(WindowExists("Tmain", "Zursys"));  // the first one's socket is intact
}

// A window whose program started another program and was then killed: the started
// program must not keep the window's socket open, or senders would wait for ever.
TEST_F(CloseRequestTest, ProgramsStartedByTheWindowDoNotKeepItsSocket) {
  LingeringProgram started;
  WindowProcess window("Tmain", "Zursys", [&] {
    if (!started.Start()) ::_exit(7);
  });
  ASSERT_TRUE(window.Ready());
  window.Kill();
  EXPECT_FALSE(WindowExists("Tmain", "Zursys"));
}

// The statistics program of one installation folder, as a program of another
// installation (or of the same one on another display) sees it: a window of the same
// class and caption, never the one to close.
class Installation {
 public:
  Installation() {
    program_ = folder_.Linux("Winzur20");
    std::error_code linked;
    std::filesystem::create_hard_link(CLOSE_REQUEST_WINDOW, program_, linked);
    if (linked) std::filesystem::copy_file(CLOSE_REQUEST_WINDOW, program_);
  }
  std::unique_ptr<tests::StartedProgram> Start(const char* mode) const {
    return std::make_unique<tests::StartedProgram>(program_, std::vector<std::string>{mode, "Tmain", "Zursys"});
  }
  std::string Say(const char* mode) const { return Start(mode)->ReadLine().value_or("(nothing)"); }

 private:
  TempTestFolder folder_;
  std::string program_;
};

TEST_F(CloseRequestTest, RequestsStayInsideTheirInstallationFolderAndDisplay) {
  const char* display = ::getenv("DISPLAY");
  const std::string previousDisplay = display ? display : "";
  ::setenv("DISPLAY", ":71", 1);
  const Installation first, second;
  auto firstWindow = first.Start("listen");
  ASSERT_EQ(firstWindow->ReadLine(), "listening") << firstWindow->Errors();
  EXPECT_EQ(second.Say("exists"), "no");
  EXPECT_EQ(second.Say("send"), "none");

  // The other installation's statistics program of the same name listens too.
  auto secondWindow = second.Start("listen");
  ASSERT_EQ(secondWindow->ReadLine(), "listening") << secondWindow->Errors();
  EXPECT_EQ(second.Say("send"), "ended");
  EXPECT_EQ(secondWindow->ReadLine(), "asked");
  EXPECT_EQ(secondWindow->Wait(), 0);
  EXPECT_TRUE(firstWindow->Running());

  // The same installation on another display.
  ::setenv("DISPLAY", ":72", 1);
  EXPECT_EQ(first.Say("send"), "none");
  ::setenv("DISPLAY", ":71", 1);
  EXPECT_TRUE(firstWindow->Running());
  EXPECT_EQ(first.Say("send"), "ended");
  EXPECT_EQ(firstWindow->ReadLine(), "asked");
  if (display) ::setenv("DISPLAY", previousDisplay.c_str(), 1);
  else ::unsetenv("DISPLAY");
}

}  // namespace
