#pragma once
// Thin wrappers over the system calls the engine makes for its files, its temporary
// folder and the computer name. Paths are Windows-form GBK paths; the platform file
// layer resolves them. A handle is positive; a failed open returns a negative
// handle and leaves the reason for OSLastError (and OSErrorToEngineCode).

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// Open modes: the low two bits choose the access (0 read, 1 write, 2 read and
// write), the high nibble the sharing (0 or 1 none, 2 read, 3 write, 4 read and
// write).
constexpr uint8_t kOpenReadExclusive = 0x10;
constexpr uint8_t kOpenReadWriteExclusive = 0x12;
constexpr uint8_t kOpenReadShared = 0x40;
constexpr uint8_t kOpenReadWriteShared = 0x42;

// Opens an existing file; a temporary one is deleted when its handle closes.
int32_t OSOpenFile(std::string_view path, uint8_t mode, bool temporary);
// Creates or empties a file for reading and writing, shared with nobody. A temporary
// one stays on disk after its close: it goes when it is deleted, or at the close of a
// later temporary open.
int32_t OSCreateFile(std::string_view path, bool temporary);
// Creates a file that must not exist yet, as OSCreateFile; fails when it exists.
int32_t OSCreateNewFile(std::string_view path, bool temporary);
bool OSCloseFile(int32_t handle);
bool OSDeleteFile(std::string_view path);
// Moves the file; an existing target is refused.
bool OSRenameFile(std::string_view oldPath, std::string_view newPath);
bool OSLockFile(int32_t handle, int64_t length, int64_t start);
bool OSUnlockFile(int32_t handle, int64_t length, int64_t start);
// Transfers at a byte position (a handle has no file pointer). Bytes transferred,
// short only at the end of the file; -1 on failure.
int32_t OSReadAt(int32_t handle, int64_t position, void* buffer, int32_t count);
int32_t OSWriteAt(int32_t handle, int64_t position, const void* buffer, int32_t count);
// A read-only view of the file's first `length` bytes, nullptr on failure, and its
// end (platform/files/WinFile.h says what they do).
const uint8_t* OSMapFile(int32_t handle, int64_t length);
void OSUnmapFile(const uint8_t* view, int64_t length);
// Cuts or extends the file to `size` bytes.
bool OSSetFileSize(int32_t handle, int64_t size);
// The size of the open file, -1 on failure.
int64_t OSFileSize(int32_t handle);
bool OSFlush(int32_t handle);
// The file's attributes (bit 0 read-only, 0x10 folder), negative when it is absent.
int32_t OSFileAttributes(std::string_view path);
// The last-write time of a file as a local DOS date-time, -1 when there is no such
// file (a folder counts as absent).
int32_t OSFileAge(std::string_view path);
bool OSFileExists(std::string_view path);
int32_t OSLastError();

// The file system calls the engine made in this process: each wrapper above that
// reaches the system counts one, and so does each call the table journal makes on
// its own descriptor (CountFileSystemCall). The benchmark prints them per operation
// beside its times.
uint64_t FileSystemCallsMade();
void CountFileSystemCall();
int32_t SocketLastError();

// The temporary folder in Windows form with its trailing "\" (at most 255 bytes).
std::string TempFolder();
// The computer's name, at most 15 bytes.
std::string LocalComputerName();

// The path, drive and extension delimiters are EnginePaths.h's.

}  // namespace korvel
