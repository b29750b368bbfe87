#pragma once
// What every tool's program does around its windows: it asks the statistics program to
// close before anything of its own starts, keeps the table engine at release 3.12 while
// it runs (the tools read the statistics program's tables through it), and hands back
// to the statistics program at its end.

#include <functional>
#include <string>

namespace tools {

// Runs `run` with the installation folder (the executable's folder, Windows form) and
// returns its exit status; `run` makes the application and the windows.
int RunToolWithHandover(int argc, char** argv, const std::function<int(const std::string& exeDir)>& run);

}  // namespace tools
