#pragma once
// The cover and register tool's run between the hand-over steps: the main window is
// made, loaded and shown, and the message loop runs until it closes. A working file
// that cannot be opened is reported and the run ends with 1.

#include <string>

#include "platform/dialogs/DialogService.h"

namespace tools::cover_register {

struct ToolBuild {
  std::string workMode;  // GBK
  int valueWidth;        // the search rows' value boxes
  std::string title;     // the application title (empty: the program's name)
  std::string version;   // the file version
};

// The two builds.
const ToolBuild& BrelonBuild();
const ToolBuild& TarnelBuild();

int RunCoverRegisterTool(const ToolBuild& build, const std::string& exeDir);

// A build's whole program: the hand-over with the statistics program around the
// application and the run above. The exit status. `dialogs` asks the user; the
// desktop's dialogs when none is given.
int RunToolProgram(int argc, char** argv, const ToolBuild& build, platform::DialogService* dialogs = nullptr);

}  // namespace tools::cover_register
