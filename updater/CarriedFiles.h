#pragma once
// CarriedFiles: the eight files the update program carries inside itself and writes
// into the installation folder, in the order it writes them. Each row names the file
// as the older installation knows it (its Windows file name, which the status text and
// the installer's log keep) and the name it has in the installation folder (the
// installed name of the suite's programs, see platform/system/ProgramStart). The bytes come
// from the program's own embedded copies (or a test's blobs), each with the size and
// SHA-256 digest recorded when it was embedded, so that a damaged copy is found
// before anything is written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

struct CarriedFileRow {
  const char* resourceType;  // EXEFILE or DLLFILE
  const char* resourceName;  // Tovu2015, VKQBLANK_DLL, ...
  const char* windowsName;   // UTF-8 source of the GBK file name ("Tovu2015.exe")
  const char* statusName;    // UTF-8 source of the name the status text shows
  bool program;              // written with execute bits
};

// The eight rows in writing order.
const std::vector<CarriedFileRow>& CarriedFileTable();

// The installed name of a row's file ("Winzur20(用户名ccc,密码846).exe" -> "Winzur20";
// "vkqblank.dll" stays), GBK.
std::string InstalledName(const CarriedFileRow& row);
// The status text shown while the row's file is written ("正在更新：Tovu2015.exe ..."), GBK.
std::string StatusText(const CarriedFileRow& row);
// The file's mode in the installation folder: 0755 for programs, 0644 for the database.
unsigned FileMode(const CarriedFileRow& row);

// One carried file: its row, its bytes and what was recorded of them when embedded.
struct CarriedFile {
  CarriedFileRow row;
  std::string_view bytes;
  uint64_t recordedSize = 0;
  std::string recordedSha256;  // 64 lower-case hex digits
};

// The SHA-256 digest of the bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

// Whether the bytes are those that were recorded (size and digest).
bool MatchesRecord(const CarriedFile& file, std::string_view bytes);

// The carried files with the given bytes in table order (`blobs` has one per row),
// their records taken from the bytes themselves: tests and the embedded table build
// their lists through it.
std::vector<CarriedFile> CarriedFilesOf(const std::vector<std::string_view>& blobs);

}  // namespace updater
