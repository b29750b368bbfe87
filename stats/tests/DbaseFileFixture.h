#pragma once
// Builds dBase III files as the program's older DOS version wrote them: a 32-byte
// file header, one 32-byte descriptor per field, the terminator 0x0D, then the
// records (a deletion flag and the fields padded with blanks) and the end mark 0x1A.
// Tests change the bytes afterwards to make damaged files.

#include <cstdint>
#include <string>
#include <vector>

namespace stats::fixtures {

struct DbaseField {
  std::string name;  // up to 11 bytes are stored; longer names are cut
  uint8_t length = 0;
};

struct DbaseRecord {
  std::vector<std::string> values;  // padded with blanks or cut to the field length
  bool deleted = false;
};

inline void PutLittleEndian(std::string& bytes, size_t at, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::string DbaseFile(const std::vector<DbaseField>& fields, const std::vector<DbaseRecord>& records,
                             uint8_t version = 3) {
  const size_t headerLength = 32 + 32 * fields.size() + 1;
  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(version);
  PutLittleEndian(bytes, 4, static_cast<uint32_t>(records.size()), 4);
  PutLittleEndian(bytes, 8, static_cast<uint32_t>(headerLength), 2);
  size_t recordLength = 1;
  for (const DbaseField& field : fields) recordLength += field.length;
  PutLittleEndian(bytes, 10, static_cast<uint32_t>(recordLength), 2);
  for (const DbaseField& field : fields) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, std::min<size_t>(field.name.size(), 11), field.name.substr(0, 11));
    descriptor[11] = 'C';
    descriptor[16] = static_cast<char>(field.length);
    bytes += descriptor;
  }
  bytes += '\x0D';
  for (const DbaseRecord& record : records) {
    bytes += record.deleted ? '*' : ' ';
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string value = i < record.values.size() ? record.values[i] : std::string();
      value.resize(fields[i].length, ' ');
      bytes += value;
    }
  }
  bytes += '\x1A';
  return bytes;
}

}  // namespace stats::fixtures
