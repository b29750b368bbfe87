/*
 * Chooses the user's run-time folder and checks, on each call, that it is a directory this user
 * owns and nobody else can enter. A subfolder request goes through the parent first, so the parent
 * is checked before anything is created inside it.
 */
#include "platform/system/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

// Makes `path` a folder of this user with mode 0700, or proves it already is one.
void EnsurePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::system_error(errno, std::generic_category(), "cannot create " + path);
  struct stat st;
  // lstat does not follow links, so a symbolic link here fails the directory test below even when
  // it points to a proper folder.
  if (::lstat(path.c_str(), &st) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot inspect " + path);
  // A mode of 0750, for instance, leaves 050 under the mask and is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    throw std::system_error(EACCES, std::generic_category(),
                            path + " is not a private folder of this user");
}

}  // namespace

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime
                           ? std::string(runtime) + "/retiree-suite"
                           : "/tmp/retiree-suite-" + std::to_string(::geteuid());
  EnsurePrivateFolder(folder);
  return folder;
}

std::string RuntimeSubfolder(const std::string& name) {
  std::string folder = RuntimeFolder() + "/" + name;
  EnsurePrivateFolder(folder);
  return folder;
}

}  // namespace platform
