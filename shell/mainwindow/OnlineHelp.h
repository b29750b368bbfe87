#pragma once
// The help command of the information-management program: HELP.CHM in the program
// folder opens with the desktop's program for it; without the file, or without a
// program for it, the user is told.

#include <string>

namespace shell {

// Opens exePath + "HELP.CHM" (exePath with its trailing "\"); when the file is missing,
// shows "找不到联机帮助文件HELP.CHM！" instead, and when the desktop has no program
// for it or its opener fails, a message naming the file. True when it was opened.
bool OpenOnlineHelp(const std::string& exePath);

}  // namespace shell
