/*
 * Defines the shell's shared pointers, which start null, so code that runs before the main window
 * sets them must not dereference them.
 */
#include "shell/Ut_gvar.h"

namespace shell {

CSecurity* gSecurity = nullptr;
CGlobalVariant* gGlobalVariant = nullptr;
platform::access::TADOQuery* gLogQuery = nullptr;
platform::access::TADOConnection* gSysConnection = nullptr;
platform::access::TADOConnection* gDzConnection = nullptr;
platform::access::TADOConnection* gDatConnection = nullptr;
platform::access::TADOConnection* gTemplateConnection = nullptr;

}  // namespace shell
