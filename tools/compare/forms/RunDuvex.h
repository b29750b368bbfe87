#pragma once
// The comparison tool's program: the hand-over with the statistics program around
// the application (release 3.12 of the engine, title "Duvex") and its main window's
// message loop. The exit status.

namespace tools::compare {

int RunDuvex(int argc, char** argv);

}  // namespace tools::compare
