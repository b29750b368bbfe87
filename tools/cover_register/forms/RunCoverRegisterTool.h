#pragma once
// The cover and register tool's run between the hand-over steps: the main window is
// made, loaded and shown, and the message loop runs until it closes. A working file
// that cannot be opened is reported and the run ends with 1.

#include <string>

namespace tools {

struct ToolBuild {
  std::string workMode;  // GBK
  int valueWidth;        // the search rows' value boxes
  std::string title;     // the application title (empty: the program's name)
  std::string version;   // the file version
};

int RunCoverRegisterTool(const ToolBuild& build, const std::string& exeDir);

// A build's whole program: the hand-over with the statistics program around the
// application and the run above. The exit status.
int RunToolProgram(int argc, char** argv, const ToolBuild& build);

}  // namespace tools
