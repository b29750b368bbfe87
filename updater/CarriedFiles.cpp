/*
 * Holds the table of carried files and derives from a row its installed name, status text and
 * mode. CarriedFilesOf joins the rows with their bytes by position and records size and digest,
 * which MatchesRecord later compares with bytes read back from disk.
 */
#include "updater/CarriedFiles.h"

#include <sodium.h>

#include <stdexcept>

#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"

namespace updater {

const std::vector<CarriedFileRow>& CarriedFileTable() {
  // Built on the first call and kept, so the returned reference stays valid. Row order matters:
  // CarriedFilesOf pairs blobs with rows by index.
  static const std::vector<CarriedFileRow> rows = {
      {"EXEFILE", "Tovu2015", "Tovu2015.exe", "Tovu2015.exe", true},
      {"DLLFILE", "VKQBLANK_DLL", "vkqblank.dll", "vkqblank.dll", false},
      {"EXEFILE", "Winzur20", "Winzur20(用户名ccc,密码846).exe", "WinZUR20.exe", true},
      {"EXEFILE", "WinZUR", "WinZUR.exe", "WinZUR.exe", true},
      {"DLLFILE", "Brelon", "Brelon.dll", "Brelon.dll", true},
      {"DLLFILE", "VKQTable", "Tarnel.dll", "Tarnel.dll", true},
      {"DLLFILE", "Duvex", "Duvex.dll", "Duvex.dll", true},
      // The converting program the programs run on a Windows installation's Jet
      // databases; the update itself runs it on the data folder once the files are in.
      {"EXEFILE", "JetImport", "jet-import", "jet-import", true},
  };
  return rows;
}

std::string InstalledName(const CarriedFileRow& row) {
  return platform::InstalledProgramName(platform::Gbk(row.windowsName));
}

std::string StatusText(const CarriedFileRow& row) {
  return platform::Gbk(std::string("正在更新：") + row.statusName + " ...");
}

unsigned FileMode(const CarriedFileRow& row) { return row.program ? 0755 : 0644; }

std::string Sha256Hex(std::string_view bytes) {
  // sodium_init returns 1 when the library is already set up, so repeated calls pass and only a
  // negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) {
    // High half first: 0xA5 gives 'a' and then '5'.
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0xF]);
  }
  return hex;
}

bool MatchesRecord(const CarriedFile& file, std::string_view bytes) {
  // The cheap size test comes first, so bytes of the wrong length are never hashed.
  return bytes.size() == file.recordedSize && Sha256Hex(bytes) == file.recordedSha256;
}

std::vector<CarriedFile> CarriedFilesOf(const std::vector<std::string_view>& blobs) {
  const std::vector<CarriedFileRow>& rows = CarriedFileTable();
  if (blobs.size() != rows.size()) throw std::invalid_argument("one blob per carried file");
  std::vector<CarriedFile> files;
  // The bytes are only viewed, not copied: the memory behind the blobs must outlive the returned
  // list.
  for (size_t i = 0; i < rows.size(); ++i) files.push_back({rows[i], blobs[i], blobs[i].size(), Sha256Hex(blobs[i])});
  return files;
}

}  // namespace updater
