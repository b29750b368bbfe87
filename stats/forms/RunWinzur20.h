#pragma once
// The statistics program from its start to its end: a second start of the same
// executable shows that the program runs already and ends; otherwise the login, then
// the program's forms and the message loop. The program folder is the executable's.
// The caller has made the application object, started the engine (release 3.24) and
// installed the dialog service.

namespace stats {

// The process's exit code.
int RunWinzur20();

}  // namespace stats
