// A module library for the tests of the module manager, standing in for the nine
// outside ones. It appends a line per event to the file named by the environment
// variable TOVU_TEST_MODULE_LOG:
//   load FILE | unload FILE                       when the library is loaded and freed
//   InitModuleVar FILE WINDOW SECURITY GV LOG SYS DZ DAT TEMPLATE LOGIN SYSFILE
//   NewClientForm FILE CODE NUMBER
//   GetWinZURHandle FILE
// FILE is the library's own file name; pointers are written with "%p"; LOGIN is the
// security object's upper-cased login name and SYSFILE the system connection's file,
// read through the program's own classes.
// Variants (compile definitions): TEST_MODULE_WITHOUT_INIT, TEST_MODULE_WITHOUT_FORM,
// TEST_MODULE_RAISES (NewClientForm raises std::runtime_error "module form failed", or
// for the code "throw-int" an int; InitModuleVar raises "module init failed" while the
// environment variable TOVU_TEST_MODULE_INIT_FAILS is set), TEST_MODULE_WINZUR (exports GetWinZURHandle, which
// loads WinZUR.so from the library's own folder once and answers its handle, or null
// when that file is missing).
// Plain C input and output only: the library must unload when it is freed.

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/access/TADOConnection.h"
#include "shell/modules/ModuleInterface.h"
#include "shell/security/Ut_sec_security.h"

namespace {

void Anchor() {}

// The library's own path as it was loaded.
const char* OwnPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Anchor), &info) == 0 || info.dli_fname == nullptr) return "?";
  return info.dli_fname;
}

const char* OwnName() {
  const char* path = OwnPath();
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...) {
  const char* logFile = std::getenv("TOVU_TEST_MODULE_LOG");
  if (logFile == nullptr) return;
  FILE* log = std::fopen(logFile, "a");
  if (log == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(log, format, arguments);
  va_end(arguments);
  std::fputc('\n', log);
  std::fclose(log);
}

__attribute__((constructor)) void Loaded() { Record("load %s", OwnName()); }
__attribute__((destructor)) void Unloaded() { Record("unload %s", OwnName()); }

}  // namespace

extern "C" {

#ifndef TEST_MODULE_WITHOUT_INIT
void InitModuleVar(QWidget* mainWindow, shell::CSecurity* security, shell::CGlobalVariant* globalVariant,
                   platform::access::TADOQuery* logQuery, platform::access::TADOConnection* sysConnection,
                   platform::access::TADOConnection* dzConnection, platform::access::TADOConnection* datConnection,
                   platform::access::TADOConnection* templateConnection) {
  const std::string login = security != nullptr ? security->LoginNameUpper : "-";
  const std::string sysFile = sysConnection != nullptr ? sysConnection->FileName() : "-";
  Record("InitModuleVar %s %p %p %p %p %p %p %p %p %s %s", OwnName(), static_cast<void*>(mainWindow),
         static_cast<void*>(security), static_cast<void*>(globalVariant), static_cast<void*>(logQuery),
         static_cast<void*>(sysConnection), static_cast<void*>(dzConnection), static_cast<void*>(datConnection),
         static_cast<void*>(templateConnection), login.empty() ? "-" : login.c_str(),
         sysFile.empty() ? "-" : sysFile.c_str());
#ifdef TEST_MODULE_RAISES
  if (std::getenv("TOVU_TEST_MODULE_INIT_FAILS") != nullptr) throw std::runtime_error("module init failed");
#endif
}
#endif

#ifndef TEST_MODULE_WITHOUT_FORM
void NewClientForm(const char* functionCode, int32_t moduleNumber) {
  Record("NewClientForm %s %s %d", OwnName(), functionCode, static_cast<int>(moduleNumber));
#ifdef TEST_MODULE_RAISES
  if (std::strcmp(functionCode, "throw-int") == 0) throw 42;
  throw std::runtime_error("module form failed");
#endif
}
#endif

#ifdef TEST_MODULE_WINZUR
void* GetWinZURHandle() {
  static void* held = nullptr;
  static bool tried = false;
  Record("GetWinZURHandle %s", OwnName());
  if (!tried) {
    tried = true;
    char path[4096];
    std::snprintf(path, sizeof path, "%s", OwnPath());
    if (char* slash = std::strrchr(path, '/')) *slash = '\0';
    std::strncat(path, "/WinZUR.so", sizeof path - std::strlen(path) - 1);
    held = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  }
  return held;
}
#endif
}
