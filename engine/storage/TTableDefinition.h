#pragma once
// What a new table is made from: the values of the data file's header. The field and
// index descriptors join it with the data and index file classes that write them.

#include <cstdint>
#include <string>

namespace korvel {

struct TTableDefinition {
  uint16_t LanguageId = 0;
  uint16_t SortId = 0;
  uint16_t UserMajor = 0;
  uint16_t UserMinor = 0;
  bool Encrypted = false;
  std::string Password;
  std::string Description;
  uint32_t BlobBlockSize = 512;
};

}  // namespace korvel
