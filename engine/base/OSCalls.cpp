/*
 * Carries the engine's file requests to a Windows-style platform file layer: mode bytes become
 * access and share masks, and the temporary flag becomes file attributes. The file operations bump
 * a shared counter before they call the platform, so FileSystemCallsMade includes calls that
 * failed, but not requests turned away for a bad length, start or count. OSFileExists rests on
 * OSFileAge, and error codes are fetched by separate calls.
 */
#include "engine/base/OSCalls.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "platform/files/FileFaultSeam.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"

namespace korvel {
namespace {

constexpr size_t kMaxComputerName = 15;

std::atomic<uint64_t> fileSystemCalls{0};

uint32_t AccessOfMode(uint8_t mode) {
  // Only the low two bits count here, and 2 and 3 both give read and write. Mode 0x42 thus opens
  // for both and, by its upper half, shares both.
  switch (mode & 0x03) {
    case 0:
      return platform::kGenericRead;
    case 1:
      return platform::kGenericWrite;
    default:
      return platform::kGenericRead | platform::kGenericWrite;
  }
}

uint32_t ShareOfMode(uint8_t mode) {
  // The whole upper half is compared, so 0, 1 and anything above 4 share nothing.
  switch (mode >> 4) {
    case 2:
      return platform::kFileShareRead;
    case 3:
      return platform::kFileShareWrite;
    case 4:
      return platform::kFileShareRead | platform::kFileShareWrite;
    default:
      return 0;
  }
}

// An opened temporary file goes with its last close. A created one only carries the
// temporary attribute: its creator closes it and opens it again (a temporary result
// table), or deletes it itself (sort runs, temporary index files).
uint32_t OpenFlagsFor(bool temporary) {
  return temporary ? platform::kFileFlagSequentialScan | platform::kFileFlagDeleteOnClose |
                         platform::kFileAttributeTemporary
                   : platform::kFileFlagSequentialScan | platform::kFileAttributeNormal;
}

uint32_t CreateFlagsFor(bool temporary) {
  return platform::kFileFlagSequentialScan |
         (temporary ? platform::kFileAttributeTemporary : platform::kFileAttributeNormal);
}

// Packs local time in the DOS layout with seconds halved: 5 March 2024 14:30:10 gives date 44 << 9
// | 3 << 5 | 5 = 22629 and time 14 << 11 | 30 << 5 | 5 = 29637. An odd second is rounded down.
// From 2044 on the top bit is set and the result is negative, so a negative value alone does not
// mean failure.
int32_t DosDateTime(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm local = {};
  localtime_r(&t, &local);
  uint32_t date = (static_cast<uint32_t>(local.tm_year - 80) << 9) | (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                  static_cast<uint32_t>(local.tm_mday);
  uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) | (static_cast<uint32_t>(local.tm_min) << 5) |
                  static_cast<uint32_t>(local.tm_sec / 2);
  return static_cast<int32_t>((date << 16) | time);
}

}  // namespace

int32_t OSOpenFile(std::string_view path, uint8_t mode, bool temporary) {
  CountFileSystemCall();
  return platform::WinCreateFile(path, AccessOfMode(mode), ShareOfMode(mode), platform::WinCreation::OpenExisting,
                                 OpenFlagsFor(temporary));
}

int32_t OSCreateFile(std::string_view path, bool temporary) {
  CountFileSystemCall();
  // Share mode 0 refuses other opens while this handle is open, and CreateAlways empties a file
  // that already exists.
  return platform::WinCreateFile(path, platform::kGenericRead | platform::kGenericWrite, 0,
                                 platform::WinCreation::CreateAlways, CreateFlagsFor(temporary));
}

int32_t OSCreateNewFile(std::string_view path, bool temporary) {
  CountFileSystemCall();
  // CreateNew fails when the path exists, so of two callers racing for one name only one gets the
  // file.
  return platform::WinCreateFile(path, platform::kGenericRead | platform::kGenericWrite, 0,
                                 platform::WinCreation::CreateNew, CreateFlagsFor(temporary));
}

bool OSCloseFile(int32_t handle) {
  CountFileSystemCall();
  return platform::WinCloseHandle(handle);
}

// TAbstractFile has asked the failing-file seam for these steps already.
bool OSDeleteFile(std::string_view path) {
  CountFileSystemCall();
  // Named so that it lives until the function returns and spans the platform call; an unnamed
  // temporary would be gone before it.
  platform::TFileStepAlreadyAsked asked;
  return platform::WinDeleteFile(path);
}

bool OSRenameFile(std::string_view oldPath, std::string_view newPath) {
  CountFileSystemCall();
  platform::TFileStepAlreadyAsked asked;
  return platform::WinMoveFile(oldPath, newPath);
}

bool OSLockFile(int32_t handle, int64_t length, int64_t start) {
  // Tested before the casts below, which would turn a negative start or length into a huge
  // unsigned one.
  if (length < 1 || start < 0) return false;
  CountFileSystemCall();
  return platform::WinLockFile(handle, static_cast<uint64_t>(start), static_cast<uint64_t>(length));
}

bool OSUnlockFile(int32_t handle, int64_t length, int64_t start) {
  if (length < 1 || start < 0) return false;
  CountFileSystemCall();
  return platform::WinUnlockFile(handle, static_cast<uint64_t>(start), static_cast<uint64_t>(length));
}

int32_t OSReadAt(int32_t handle, int64_t position, void* buffer, int32_t count) {
  if (count < 0) return -1;
  CountFileSystemCall();
  return static_cast<int32_t>(platform::WinReadFileAt(handle, position, buffer, static_cast<uint32_t>(count)));
}

int32_t OSWriteAt(int32_t handle, int64_t position, const void* buffer, int32_t count) {
  if (count < 0) return -1;
  CountFileSystemCall();
  return static_cast<int32_t>(platform::WinWriteFileAt(handle, position, buffer, static_cast<uint32_t>(count)));
}

const uint8_t* OSMapFile(int32_t handle, int64_t length) {
  CountFileSystemCall();
  return platform::WinMapViewOfFile(handle, length);
}

void OSUnmapFile(const uint8_t* view, int64_t length) {
  CountFileSystemCall();
  platform::WinUnmapViewOfFile(view, length);
}

bool OSSetFileSize(int32_t handle, int64_t size) {
  CountFileSystemCall();
  return platform::WinSetFileSize(handle, size);
}

int64_t OSFileSize(int32_t handle) {
  CountFileSystemCall();
  return platform::WinGetFileSize(handle);
}

bool OSFlush(int32_t handle) {
  CountFileSystemCall();
  return platform::WinFlushFileBuffers(handle);
}

int32_t OSFileAttributes(std::string_view path) {
  CountFileSystemCall();
  return platform::WinGetFileAttributes(path);
}

int32_t OSFileAge(std::string_view path) {
  CountFileSystemCall();
  std::vector<platform::WinFindData> found = platform::WinFindFiles(path);
  // A directory counts as no file. No real stamp equals -1, because the month field holds at most
  // 12 and so is never all ones; OSFileExists depends on this.
  if (found.empty() || (found.front().Attributes & platform::kFileAttributeDirectory)) return -1;
  return DosDateTime(found.front().LastWriteTime);
}

bool OSFileExists(std::string_view path) { return OSFileAge(path) != -1; }

uint64_t FileSystemCallsMade() { return fileSystemCalls.load(std::memory_order_relaxed); }

// Relaxed order is enough, as the counter is only a total and no other data is published through
// it.
void CountFileSystemCall() { fileSystemCalls.fetch_add(1, std::memory_order_relaxed); }

int32_t OSLastError() { return platform::WinLastError(); }

int32_t SocketLastError() { return LastSocketError(); }

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = platform::IncludeTrailingBackslash(platform::LinuxPathToWin(tmp && *tmp ? tmp : "/tmp"));
  if (folder.size() > kMaxShortString) folder.resize(kMaxShortString);
  return folder;
}

std::string LocalComputerName() {
  char name[256] = {};
  // The last byte of the zeroed buffer is withheld from the call, so the name ends in a zero even
  // if it was cut.
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  std::string result(name);
  if (result.size() > kMaxComputerName) result.resize(kMaxComputerName);
  return result;
}

}  // namespace korvel
