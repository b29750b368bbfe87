/*
 * Walks a dBase file front to back on one handle: open_database checks the header, has
 * readDescriptors fill the field table and sets the offset of the first record; read_database then
 * takes the record at that offset and moves the offset on. fieldbyname and fieldall answer from
 * the values of the latest read, not from the file. A record that is not there whole closes the
 * handle, and further reads return false until a new open. Closing leaves the field table and its
 * values in place.
 */
#include "stats/DbaseReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/text/Gbk.h"

namespace stats {
namespace {

constexpr int64_t kBlockBytes = 32;  // the file header and every field descriptor
constexpr uint8_t kDbase3 = 3;
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr size_t kLengthByte = 16;

uint32_t LittleEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  // Starts at the highest byte: 21 01 (hex) gives 1, then 1 × 256 + 33 = 289.
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

DbaseReader::~DbaseReader() { close(); }

void DbaseReader::close() {
  if (fileHandle != platform::kInvalidWinHandle) platform::WinCloseHandle(fileHandle);
  // Resetting the handle lets close() run again without effect, as the destructor does after a
  // failed read has closed the file.
  fileHandle = platform::kInvalidWinHandle;
}

bool DbaseReader::open_database(std::string_view winPath) {
  close();
  // readDescriptors appends at `fieldTotal`, so it must be 0 here, or the fields of a second file
  // would land behind those of the first.
  fieldTotal = 0;
  recordCount = 0;
  fileHandle = platform::WinCreateFile(winPath, platform::kGenericRead,
                                       platform::kFileShareRead | platform::kFileShareWrite,
                                       platform::WinCreation::OpenExisting, 0);
  if (fileHandle == platform::kInvalidWinHandle) return false;
  uint8_t header[kBlockBytes];
  const int64_t fileSize = platform::WinGetFileSize(fileHandle);
  if (platform::WinReadFileAt(fileHandle, 0, header, sizeof header) != kBlockBytes || header[0] != kDbase3 ||
      fileSize < kBlockBytes) {
    close();
    return false;
  }
  recordCount = LittleEndian(header + 4, 4);
  const int64_t headerLength = LittleEndian(header + 8, 2);
  if (!readDescriptors(headerLength, fileSize)) {
    close();
    return false;
  }
  nextRecordAt = headerLength;
  return true;
}

// Descriptor i (from 1) lies at byte 32 × i and counts while it ends before the last
// byte of the header; the list also ends at the first empty name, at the descriptor
// terminator, after 255 entries and where the file ends.
bool DbaseReader::readDescriptors(int64_t headerLength, int64_t fileSize) {
  const int64_t wanted = std::min({headerLength, fileSize, kBlockBytes * (kMaxFields + 1)});
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(wanted, 0)));
  const int64_t got = platform::WinReadFileAt(fileHandle, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (got < 0) return false;
  // A header of 97 bytes gives two fields: 64 and 96 are below 97, while 128 for i = 3 is not.
  for (int i = 1; i <= kMaxFields && (i + 1) * kBlockBytes < headerLength; ++i) {
    const int64_t at = kBlockBytes * i;
    // `got` can be less than the header length claims; a descriptor is used when its bytes up to
    // the length byte were really read.
    if (at + static_cast<int64_t>(kLengthByte) + 1 > got) break;
    const uint8_t* descriptor = bytes.data() + at;
    if (descriptor[0] == 0 || descriptor[0] == kDescriptorEnd) break;
    Field& field = fields[static_cast<size_t>(fieldTotal++)];
    std::memcpy(field.name.data(), descriptor, kNameBytes);
    field.length = descriptor[kLengthByte];
    field.value.clear();
  }
  return true;
}

bool DbaseReader::read_database() {
  if (!isOpen()) return false;
  // Fields of 8 and 3 bytes make a record of 12: the flag at 0, the first field at 1 and the
  // second at 9.
  size_t recordBytes = 1;  // the deletion flag, read past like the fields
  for (int i = 0; i < fieldTotal; ++i) recordBytes += fields[static_cast<size_t>(i)].length;
  std::vector<char> record(recordBytes);
  const int64_t got =
      platform::WinReadFileAt(fileHandle, nextRecordAt, record.data(), static_cast<uint32_t>(recordBytes));
  const size_t available = got < 0 ? 0 : static_cast<size_t>(got);
  nextRecordAt += static_cast<int64_t>(available);
  size_t at = 1;
  for (int i = 0; i < fieldTotal; ++i) {
    Field& field = fields[static_cast<size_t>(i)];
    // In a short record a field gets the bytes that arrived, or none, so an earlier record's value
    // does not linger in it.
    const size_t taken = std::min<size_t>(field.length, available > at ? available - at : 0);
    field.value = std::string(platform::TrimText(std::string_view(record.data() + at, taken)));
    at += field.length;
  }
  if (available == recordBytes) return true;
  close();
  return false;
}

std::string DbaseReader::fieldbyname(std::string_view name) const {
  if (name.size() > kNameBytes) return {};
  for (int i = 0; i < fieldTotal; ++i) {
    const Field& field = fields[static_cast<size_t>(i)];
    // Without this test "AB" would match a stored "ABC". A name of 8 bytes has no byte after it to
    // look at, so the size is checked first.
    const bool endsThere = name.size() == kNameBytes || field.name[name.size()] == '\0';
    if (endsThere && std::memcmp(field.name.data(), name.data(), name.size()) == 0) return field.value;
  }
  return {};
}

std::string DbaseReader::fieldall() const {
  std::string joined;
  for (int i = 1; i < fieldTotal; ++i) {
    if (i > 1) joined += ',';
    joined += fields[static_cast<size_t>(i)].value;
  }
  return joined;
}

}  // namespace stats
