/*
 * Plays one music file through Qt's media player, as the MusicPlayer the music form drives. The
 * order is SetFileName, Open, Play: the name is only stored, Open checks the file and loads it,
 * and Play refuses until then. The end of the file comes back through the notify handler.
 */
#include "shell/forms/QtMusicPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <filesystem>

#include "platform/files/WinPath.h"

namespace shell {

QtMusicPlayer::QtMusicPlayer(QObject* parent) : QObject(parent) {}

bool QtMusicPlayer::Close() {
  if (player_ != nullptr) player_->setSource(QUrl());
  opened_ = false;
  return true;
}

bool QtMusicPlayer::SetFileName(const std::string& winPath) {
  linuxPath_ = platform::WinPathToLinux(winPath);
  return true;
}

bool QtMusicPlayer::Open() {
  std::error_code error;
  // The error_code overload makes an unreadable path count as no file instead of throwing.
  if (linuxPath_.empty() || !std::filesystem::is_regular_file(linuxPath_, error)) return false;
  if (player_ == nullptr) {
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia) EndReached();
    }, Qt::QueuedConnection);  // the restart sets a new source: not from inside the player's signal
  }
  player_->setSource(QUrl::fromLocalFile(QString::fromStdString(linuxPath_)));
  opened_ = true;
  return true;
}

bool QtMusicPlayer::Play() {
  if (!opened_) return false;
  player_->play();
  return true;
}

bool QtMusicPlayer::Stop() {
  if (player_ != nullptr) player_->stop();
  return true;
}

void QtMusicPlayer::EndReached() {
  // Calls a copy, so the handler may replace notify_ while it runs.
  auto handler = notify_;
  if (handler) handler();
}

}  // namespace shell
