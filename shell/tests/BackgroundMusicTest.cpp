// The background music with a recording player: what is played at start, the restart at
// the end of the file, and the stop.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tests/TempTestFolder.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/mainwindow/Ufrm_mediaplay.h"

namespace shell {
namespace {

// Records each call; `failAt` names the step that fails.
class FakePlayer : public MusicPlayer {
 public:
  bool Close() override { return Step("Close"); }
  bool SetFileName(const std::string& winPath) override { return Step("SetFileName " + winPath); }
  bool Open() override { return Step("Open"); }
  bool Play() override { return Step("Play"); }
  bool Stop() override { return Step("Stop"); }
  // Not recorded in calls, so the expected call lists leave it out.
  void SetNotify(std::function<void()> handler) override { notify = std::move(handler); }
  // The file reached its end.
  void End() {
    // Called through a copy, because the handler may set a new handler while it runs and so
    // replace the function being executed.
    auto handler = notify;
    if (handler) handler();
  }

  std::vector<std::string> calls;
  std::string failAt;
  std::function<void()> notify;

 private:
  // A failing call is recorded as well. The prefix test lets "SetFileName" match the call with its
  // path; an empty failAt is a prefix of every call and therefore needs its own test.
  bool Step(const std::string& call) {
    calls.push_back(call);
    return call.rfind(failAt, 0) != 0 || failAt.empty();
  }
};

class BackgroundMusicTest : public ::testing::Test {
 protected:
  BackgroundMusicTest() {
    std::filesystem::create_directories(temp.Linux("inst"));
    globals = std::make_unique<CGlobalVariant>(temp.Win("inst") + "\\Tovu2015");
    gGlobalVariant = globals.get();
    auto fake = std::make_unique<FakePlayer>();
    // Taken before the move: music owns the player afterwards, and this pointer only watches it.
    player = fake.get();
    music = std::make_unique<Tfrm_MediaPlay>(std::move(fake));
  }
  ~BackgroundMusicTest() override {
    // The form goes first, while gGlobalVariant still points to live settings; the pointer is
    // cleared before globals itself is destroyed.
    music.reset();
    gGlobalVariant = nullptr;
  }

  const std::vector<std::string> kPlayed = {"Close", "SetFileName C:\\M\\a.wav", "Open", "Play"};

  // Declared before globals and music, so the folder outlives both.
  platform::TempTestFolder temp;
  std::unique_ptr<CGlobalVariant> globals;
  FakePlayer* player = nullptr;
  std::unique_ptr<Tfrm_MediaPlay> music;
};

// Tries the switch off with a file, the switch on without a file, then both together; only the
// last may reach the player.
TEST_F(BackgroundMusicTest, StartPlaysOnlyWithTheSwitchOnAndAFile) {
  EXPECT_FALSE(globals->MusicSwitch);  // no MUSIC_SWITCH in Tovu.ini
  globals->MusicFile = "C:\\M\\a.wav";
  music->StartMusic();
  EXPECT_TRUE(player->calls.empty());
  globals->MusicSwitch = true;
  globals->MusicFile.clear();
  music->StartMusic();
  EXPECT_TRUE(player->calls.empty());
  globals->MusicFile = "C:\\M\\a.wav";
  music->StartMusic();
  EXPECT_EQ(player->calls, kPlayed);
  EXPECT_TRUE(player->notify);
  EXPECT_EQ(frm_MediaPlay, music.get());
}

TEST_F(BackgroundMusicTest, TheEndOfTheFileStartsItAgain) {
  globals->MusicSwitch = true;
  globals->MusicFile = "C:\\M\\a.wav";
  music->StartMusic();
  player->End();
  player->End();
  std::vector<std::string> expected;
  // One start and two ends make three rounds of four calls: each restart repeats the whole
  // sequence, not just Play.
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), kPlayed.begin(), kPlayed.end());
  EXPECT_EQ(player->calls, expected);
  EXPECT_TRUE(player->notify);
}

TEST_F(BackgroundMusicTest, SwitchedOffBeforeTheStopItStaysSilent) {
  globals->MusicSwitch = true;
  globals->MusicFile = "C:\\M\\a.wav";
  music->StartMusic();
  player->calls.clear();
  // The order is the point: with the switch still on, the end reported after the stop would start
  // the file again.
  globals->MusicSwitch = false;
  music->StopMusic();
  player->End();  // the stop reported by the player
  EXPECT_EQ(player->calls, (std::vector<std::string>{"Stop", "Close"}));
}

TEST_F(BackgroundMusicTest, AFailingStepEndsTheAttemptSilently) {
  for (const char* step : {"Close", "SetFileName", "Open", "Play"}) {
    player->calls.clear();
    player->failAt = step;
    music->PlayFile("C:\\M\\a.wav");
    // The failing step must be the last call recorded, so no later step was tried.
    EXPECT_EQ(player->calls.back().rfind(step, 0), 0u) << step;
    // The handler is in place even when Close, the first step, fails.
    EXPECT_TRUE(player->notify) << step;
  }
}

}  // namespace
}  // namespace shell
