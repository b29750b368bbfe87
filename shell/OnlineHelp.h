#pragma once
// The help command of the information-management program: HELP.CHM in the program
// folder opens with the desktop's program for it; without the file the user is told.

#include <string>

namespace shell {

// Opens exePath + "HELP.CHM" (exePath with its trailing "\"); when the file is missing,
// shows "找不到联机帮助文件HELP.CHM！" instead. True when the opener was started.
bool OpenOnlineHelp(const std::string& exePath);

}  // namespace shell
