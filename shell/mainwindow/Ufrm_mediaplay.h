#pragma once
// The background music of the information-management program. Tfrm_MediaPlay keeps one
// player for the whole run: it plays the music file of the configuration while the
// music switch is on, starts it again each time it reaches its end, and stops it when
// the user switches music off. A file the player cannot open or play gives silence.
// The player itself is behind MusicPlayer, so that the program uses the desktop's media
// playback and tests a recording fake.

#include <functional>
#include <memory>
#include <string>

namespace shell {

// One media player, driven as a device: close, name a file, open it, play it. Each step
// says whether it worked.
class MusicPlayer {
 public:
  virtual ~MusicPlayer() = default;
  virtual bool Close() = 0;
  virtual bool SetFileName(const std::string& winPath) = 0;
  virtual bool Open() = 0;
  virtual bool Play() = 0;
  virtual bool Stop() = 0;
  // The handler told when playing stops at the end of the file; null: nobody is told.
  // The player calls a copy of it, since the handler sets a new one.
  virtual void SetNotify(std::function<void()> handler) = 0;
};

class Tfrm_MediaPlay {
 public:
  // Takes the player and switches its notification on.
  explicit Tfrm_MediaPlay(std::unique_ptr<MusicPlayer> player);
  ~Tfrm_MediaPlay();
  Tfrm_MediaPlay(const Tfrm_MediaPlay&) = delete;
  Tfrm_MediaPlay& operator=(const Tfrm_MediaPlay&) = delete;

  // Plays MusicFile of the global-variant object when its MusicSwitch is on.
  void StartMusic();
  // Stops the player and closes it; failures are ignored.
  void StopMusic();
  // Plays the file from its start; an empty name does nothing, and the first step that
  // fails ends the attempt silently.
  void PlayFile(const std::string& fileName);
  // The player stopped at the end of the file: the music starts again while the switch
  // is on.
  void MediaPlayer1Notify();

  MusicPlayer& Player() { return *player_; }

 private:
  void AttachNotify();

  std::unique_ptr<MusicPlayer> player_;
};

// The one music form while it exists.
extern Tfrm_MediaPlay* frm_MediaPlay;

}  // namespace shell
