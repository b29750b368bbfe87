#pragma once
// Starting other programs of the suite and opening documents, as a program's menu
// commands do: the program is started from a file of the installation folder with
// its arguments, and a document opens with the desktop's program for it (xdg-open).
// Neither waits for what it started; its end is reaped so it leaves no zombie.

#include <string>
#include <vector>

namespace platform {

// Starts the program at `winPath` with `arguments` (GBK); false when it could not be
// started (a missing file, no right to run it).
bool StartProgram(const std::string& winPath, const std::vector<std::string>& arguments);

// Opens the document at `winPath` with the desktop's program for it; false when the
// opener could not be started.
bool OpenDocument(const std::string& winPath);

}  // namespace platform
