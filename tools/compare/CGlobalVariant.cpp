/*
 * Adds one step to the base object's construction: a control library is loaded, asked to register
 * itself and released again, with nothing of it kept.
 */
#include "tools/compare/CGlobalVariant.h"

#include <dlfcn.h>

#include "platform/files/WinPath.h"

namespace tools::compare {

CGlobalVariant::CGlobalVariant(const std::string& exeDir) : tools::CGlobalVariant(exeDir) {
  RegisterOcx(exeDir + "ttf16.ocx");
}

bool CGlobalVariant::RegisterOcx(const std::string& fileName) {
  void* library = dlopen(platform::WinPathToLinux(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  using Register = int (*)();
  auto entry = reinterpret_cast<Register>(dlsym(library, "DllRegisterServer"));
  const bool registered = entry && entry() == 0;
  // Comes after the last use of `entry`, which points into the library's code.
  dlclose(library);
  return registered;
}

}  // namespace tools::compare
