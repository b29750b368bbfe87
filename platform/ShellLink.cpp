#include "platform/ShellLink.h"

#include <cerrno>
#include <cstdint>

#include "platform/WholeFile.h"

namespace platform {
namespace {

void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Header fields and flags of the format.
constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kHasLinkInfo = 0x00000002;
constexpr uint32_t kHasWorkingDir = 0x00000010;
constexpr uint32_t kShowNormal = 1;
// LinkInfo.
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr uint32_t kVolumeIdHeaderSize = 0x10;
constexpr uint32_t kDriveFixed = 3;

std::string Header() {
  std::string out;
  PutU32(out, kHeaderSize);
  out.append(reinterpret_cast<const char*>(kLinkClsid), sizeof kLinkClsid);
  PutU32(out, kHasLinkInfo | kHasWorkingDir);
  PutU32(out, 0);                       // file attributes
  out.append(3 * 8, '\0');              // creation, access and write times
  PutU32(out, 0);                       // file size
  PutU32(out, 0);                       // icon index
  PutU32(out, kShowNormal);
  PutU16(out, 0);                       // hot key
  out.append(2 + 4 + 4, '\0');          // reserved
  return out;
}

// The volume of a fixed drive without label or serial, then the local base path and
// an empty common path suffix, each ended by a zero byte.
std::string LinkInfo(std::string_view targetPath) {
  std::string volume;
  PutU32(volume, kVolumeIdHeaderSize + 1);
  PutU32(volume, kDriveFixed);
  PutU32(volume, 0);                    // drive serial number
  PutU32(volume, kVolumeIdHeaderSize);  // the label's offset: it follows the header
  volume.push_back('\0');               // the empty label

  const uint32_t volumeOffset = kLinkInfoHeaderSize;
  const uint32_t basePathOffset = volumeOffset + static_cast<uint32_t>(volume.size());
  const uint32_t suffixOffset = basePathOffset + static_cast<uint32_t>(targetPath.size()) + 1;
  const uint32_t size = suffixOffset + 1;

  std::string out;
  PutU32(out, size);
  PutU32(out, kLinkInfoHeaderSize);
  PutU32(out, kVolumeIdAndLocalBasePath);
  PutU32(out, volumeOffset);
  PutU32(out, basePathOffset);
  PutU32(out, 0);  // no network location
  PutU32(out, suffixOffset);
  out += volume;
  out.append(targetPath);
  out.push_back('\0');
  out.push_back('\0');  // the empty common path suffix
  return out;
}

}  // namespace

std::string ShellLinkBytes(std::string_view targetPath, std::string_view workingFolder) {
  std::string out = Header();
  out += LinkInfo(targetPath);
  // String data in the code page counts bytes, which GBK needs for its characters.
  PutU16(out, static_cast<uint16_t>(workingFolder.size()));
  out.append(workingFolder);
  PutU32(out, 0);  // terminal block
  return out;
}

bool SaveShellLink(std::string_view linkWinPath, std::string_view targetPath, std::string_view workingFolder) {
  // The format counts the working folder in 16 bits and ends the target at a zero byte.
  if (workingFolder.size() > 0xFFFF || targetPath.find('\0') != std::string_view::npos) {
    errno = ENAMETOOLONG;
    return false;
  }
  return ReplaceWholeFile(linkWinPath, ShellLinkBytes(targetPath, workingFolder));
}

}  // namespace platform
