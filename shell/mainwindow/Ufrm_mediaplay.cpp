/*
 * Loops the configured music through the player's end-of-file notification. The handler leads to
 * StartMusic, which reads the switch and the file name afresh, so a changed setting takes effect
 * at the next end of file.
 */
#include "shell/mainwindow/Ufrm_mediaplay.h"

#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"

namespace shell {

Tfrm_MediaPlay* frm_MediaPlay = nullptr;

Tfrm_MediaPlay::Tfrm_MediaPlay(std::unique_ptr<MusicPlayer> player) : player_(std::move(player)) {
  AttachNotify();
  frm_MediaPlay = this;
}

Tfrm_MediaPlay::~Tfrm_MediaPlay() {
  // The handler holds a raw this pointer, so it is removed before the object goes.
  player_->SetNotify(nullptr);
  // A form created later has already put itself here and must stay registered.
  if (frm_MediaPlay == this) frm_MediaPlay = nullptr;
}

void Tfrm_MediaPlay::AttachNotify() {
  player_->SetNotify([this] { MediaPlayer1Notify(); });
}

void Tfrm_MediaPlay::StartMusic() {
  if (gGlobalVariant != nullptr && gGlobalVariant->MusicSwitch) PlayFile(gGlobalVariant->MusicFile);
}

void Tfrm_MediaPlay::StopMusic() {
  player_->Stop();
  player_->Close();
}

void Tfrm_MediaPlay::PlayFile(const std::string& fileName) {
  if (fileName.empty()) return;
  // No notification while the player is switched over to the file.
  player_->SetNotify(nullptr);
  (void)(player_->Close() && player_->SetFileName(fileName) && player_->Open() && player_->Play());
  // Reattached even when a step failed.
  AttachNotify();
}

void Tfrm_MediaPlay::MediaPlayer1Notify() {
  StartMusic();
  // With the switch off PlayFile does not run, so the handler is set again here.
  AttachNotify();
}

}  // namespace shell
