#pragma once
// The music form's player on the desktop's media playback. The media backend is made on
// the first open, so a run without music never starts it. A file that is missing or
// that the backend cannot decode (a MIDI file without a MIDI decoder) stays silent.

#include <QObject>

#include <functional>
#include <string>

#include "shell/mainwindow/Ufrm_mediaplay.h"

class QAudioOutput;
class QMediaPlayer;

namespace shell {

class QtMusicPlayer : public QObject, public MusicPlayer {
 public:
  explicit QtMusicPlayer(QObject* parent = nullptr);

  bool Close() override;
  bool SetFileName(const std::string& winPath) override;
  bool Open() override;
  bool Play() override;
  bool Stop() override;
  void SetNotify(std::function<void()> handler) override { notify_ = std::move(handler); }

 private:
  void EndReached();

  QMediaPlayer* player_ = nullptr;
  QAudioOutput* output_ = nullptr;
  std::string linuxPath_;
  bool opened_ = false;
  std::function<void()> notify_;
};

}  // namespace shell
