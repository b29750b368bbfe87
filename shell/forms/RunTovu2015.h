#pragma once
// The information-management program from its start to its end: one instance at a
// time on the machine (every installation shares the lock "hkOneCopy"); the folder keys
// of TOVU.INI are cleared, so the folders always take their defaults under the program
// folder; then the data module, the main window with its login, and the message loop.
// The caller has made the application object and installed the dialog service.

namespace shell {

// The process's exit code.
int RunTovu2015();

}  // namespace shell
