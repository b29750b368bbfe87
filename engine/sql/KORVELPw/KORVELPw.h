#pragma once
// The dialogs of the dataset components for a program with windows: the table-password
// dialog and the remote login prompt, installed as the sessions' dialogs. Without them
// a session whose program assigned no OnPassword or OnRemoteLogin gives up.

namespace korvel {

// Installs both dialogs for every session; call once the application object exists.
void InstallSessionDialogs();

}  // namespace korvel
