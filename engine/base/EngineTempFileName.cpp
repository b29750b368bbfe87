/*
 * Finds a free temporary name by trying stem plus counter until the caller's check lets one
 * through. The default check only looks, at the process file list and, for names on disk, at the
 * file system; the claiming check also creates the file and leaves it there empty.
 */
#include "engine/base/EngineTempFileName.h"

#include "engine/base/TFileList.h"

#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/EnginePaths.h"
#include "engine/base/OSCalls.h"
#include "platform/files/WinPath.h"

namespace korvel {

bool TempNameInUse(const std::string& name, bool inMemory) {
  if (FileListInitialized() && ProcessFileList().FileExists(name, inMemory)) return true;
  if (inMemory) return false;
  struct stat info {};
  // lstat does not follow links, so a dangling link also counts as in use.
  return ::lstat(platform::WinPathToLinux(name).c_str(), &info) == 0;
}

bool TempNameTakenElseClaimed(const std::string& name, bool inMemory) {
  if (TempNameInUse(name, inMemory)) return true;
  if (inMemory) return false;
  const int32_t handle = OSCreateNewFile(name, true);
  // A failed creation of whatever cause counts as taken, so the search moves on.
  if (handle <= 0) return true;
  OSCloseFile(handle);
  return false;
}

std::string TempNamePrefix() {
  const long long id = static_cast<long long>(::gettid());
  return std::to_string(id < 0 ? -id : id).substr(0, 5);
}

std::string NewTempFileName(std::string_view folder, std::string_view extension, bool inMemory,
                            const TempNameTaken& taken) {
  return PickTempFileName(folder, TempNamePrefix(), extension, inMemory, taken);
}

std::string PickTempFileName(std::string_view folder, std::string_view prefix, std::string_view extension,
                             bool inMemory, const TempNameTaken& taken, uint32_t lastCounter) {
  const std::string stem = AddPathDelimiter(folder) + std::string(prefix);
  std::string name;
  for (uint32_t counter = 0;; ++counter) {
    name = stem + std::to_string(counter) + std::string(extension);
    if (!taken(name, inMemory)) return name;
    // Tested after the attempt, so lastCounter itself is tried: 0 allows exactly one name.
    if (counter == lastCounter) break;
  }
  RaiseTableError(KORVEL_TABLEEXISTS, name);
}

}  // namespace korvel
