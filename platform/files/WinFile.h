#pragma once
// Files as the engine and the programs expect them of Windows, built on POSIX.
//
// - Paths are Windows-form GBK paths, resolved by WinPathToLinux (case-insensitive
//   per component).
// - A handle is a small positive number naming one open file description; failures
//   return a negative handle, -1 or false and leave the reason in errno
//   (WinLastError).
// - Share modes: every open takes flock on its descriptor before anything else
//   happens to the file (truncation included): share mode none takes it exclusive,
//   any other share mode shared. A refused share is the sharing error,
//   kWinSharingViolation. Delete and move refuse a file that is held open.
// - Byte-range locks: open-file-description locks (F_OFD_SETLK), which belong to the
//   handle, not to the process, so two handles exclude each other also within one
//   process, plus a table of the ranges each handle holds, so that a second lock of
//   bytes the same handle already holds is refused as well. Unlocking needs exactly
//   the start and length that were locked.
// - The read-only attribute is the absence of every write bit in the file's mode.
//   It is checked explicitly, because a process running as root may open such a file
//   for writing.
// - Move refuses an existing target.

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

static_assert(sizeof(off_t) == 8, "lock offsets up to 0xFFFFFFFF need a 64-bit off_t");

using WinHandle = int32_t;
constexpr WinHandle kInvalidWinHandle = -1;

// Access rights.
constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
// Share modes (0 = none).
constexpr uint32_t kFileShareRead = 0x1;
constexpr uint32_t kFileShareWrite = 0x2;

enum class WinCreation {
  CreateNew,     // fails with EEXIST when the file exists
  CreateAlways,  // creates or truncates (after the share lock is taken)
  OpenExisting,
};

// Attributes, as reported by WinGetFileAttributes and WinFindFiles.
constexpr uint32_t kFileAttributeReadOnly = 0x01;
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeNormal = 0x80;
constexpr uint32_t kFileAttributeTemporary = 0x100;
// Flags of an open.
constexpr uint32_t kFileFlagDeleteOnClose = 0x04000000;
constexpr uint32_t kFileFlagSequentialScan = 0x08000000;

// errno value of a refused share (the file is held by another open).
constexpr int kWinSharingViolation = EBUSY;
// errno value of an unlock of a range the handle does not hold.
constexpr int kWinNotLocked = ENOLCK;

int WinLastError();

WinHandle WinCreateFile(std::string_view winPath, uint32_t access, uint32_t shareMode, WinCreation creation,
                        uint32_t flagsAndAttributes);
// Closes the handle, releasing its share lock and byte-range locks; a file opened
// with kFileFlagDeleteOnClose is deleted first.
bool WinCloseHandle(WinHandle handle);

// Reads or writes at the byte offset; a handle has no file pointer. Bytes
// transferred (short only at the end of the file), -1 on failure (a negative offset
// fails with EINVAL).
int64_t WinReadFileAt(WinHandle handle, int64_t offset, void* buffer, uint32_t count);
int64_t WinWriteFileAt(WinHandle handle, int64_t offset, const void* buffer, uint32_t count);
// Size of the open file (fstat), -1 on failure.
int64_t WinGetFileSize(WinHandle handle);
// The system descriptor under the handle, for a transfer the calls above do not make
// (a batch of reads); -1 for a handle that is not open.
int WinFileDescriptor(WinHandle handle);

// A read-only shared view of the open file's first `length` bytes (more than 0), as
// MapViewOfFile gives it; nullptr on failure. The view reads what the file holds,
// also what is written after it was made, and stays valid after the handle closes,
// until WinUnmapViewOfFile. Touching a byte beyond the file's end stops the process
// (SIGBUS): the caller maps only what the file holds and only while nobody can cut it.
// Each touched page comes into the process's memory with the cached pages around it.
const uint8_t* WinMapViewOfFile(WinHandle handle, int64_t length);
void WinUnmapViewOfFile(const uint8_t* view, int64_t length);
// Cuts or extends the file to `size` bytes.
bool WinSetFileSize(WinHandle handle, int64_t size);
bool WinFlushFileBuffers(WinHandle handle);

// Byte ranges [start, start + length - 1]; length must be at least 1.
bool WinLockFile(WinHandle handle, uint64_t start, uint64_t length);
bool WinUnlockFile(WinHandle handle, uint64_t start, uint64_t length);

// Attributes of a file or folder, -1 when it does not exist.
int32_t WinGetFileAttributes(std::string_view winPath);
// Refuses folders, read-only files and files held open (sharing error).
bool WinDeleteFile(std::string_view winPath);
// Moves or renames a file or folder; refuses an existing target (EEXIST) and a file
// held open. A file moved to another file system is copied and then deleted.
bool WinMoveFile(std::string_view fromWinPath, std::string_view toWinPath);
// Copies contents, attributes and last-write time; with failIfExists an existing
// target is refused (EEXIST), otherwise it is replaced unless it is read-only.
bool WinCopyFile(std::string_view fromWinPath, std::string_view toWinPath, bool failIfExists);

// Creates one folder: its parent must exist (ENOENT otherwise) and the name must be
// new (EEXIST). The failing-file seam counts it as a create.
bool WinCreateDirectory(std::string_view winPath);
// Removes an empty folder (ENOTEMPTY otherwise); a link to a folder is not one
// (ENOTDIR). The failing-file seam counts it as a delete.
bool WinRemoveDirectory(std::string_view winPath);

struct WinFindData {
  std::string Name;  // GBK
  uint32_t Attributes = 0;
  int64_t Size = 0;
  int64_t LastWriteTime = 0;  // seconds since 1970-01-01 UTC
};
// The entries of the pattern's folder whose names match its last component
// ("*" any run, "?" one character, both without regard to ASCII case; "*.*" matches
// every name), sorted by name; "." and ".." are left out. Empty when nothing matches.
std::vector<WinFindData> WinFindFiles(std::string_view winPattern);

}  // namespace platform
