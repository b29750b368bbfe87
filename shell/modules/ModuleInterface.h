#pragma once
// What a functional module library of the information-management program exports: three
// plain C functions, looked up by name after the shell has loaded the library. The
// objects handed over stay the shell's for the whole run and keep their identity (a
// subsystem switch re-opens the same connections on another file). The program exports
// its own symbols, so a module works with the shell's classes directly, built with the
// same compiler and library as the program.

#include <cstdint>

class QWidget;

namespace platform::access {
class TADOConnection;
class TADOQuery;
}  // namespace platform::access

namespace shell {
class CSecurity;
class CGlobalVariant;
}  // namespace shell

extern "C" {

// Called once per run, right after the library is loaded: the main window, gSecurity,
// gGlobalVariant, gLogQuery, and the connections gSysConnection (TOVU_SYS.mdb),
// gDzConnection (TOVU_DZ.mdb), gDatConnection (the current subsystem database) and
// gTemplateConnection (TOVU_TEMPLATE.mdb).
void InitModuleVar(QWidget* mainWindow, shell::CSecurity* security, shell::CGlobalVariant* globalVariant,
                   platform::access::TADOQuery* logQuery, platform::access::TADOConnection* sysConnection,
                   platform::access::TADOConnection* dzConnection, platform::access::TADOConnection* datConnection,
                   platform::access::TADOConnection* templateConnection);

// Called on every use: opens the form of the function code ("10302") of the module
// number; how (a child window of the main window, a dialog) is the library's business.
void NewClientForm(const char* functionCode, int32_t moduleNumber);

// Only the statistics module (104): the handle (as dlopen gives it) of a library the
// module holds, or null; the shell frees that library when it shuts down.
void* GetWinZURHandle();
}

namespace shell {

using InitModuleVarProc = decltype(&InitModuleVar);
using NewClientFormProc = decltype(&NewClientForm);
using GetWinZURHandleProc = decltype(&GetWinZURHandle);

}  // namespace shell
