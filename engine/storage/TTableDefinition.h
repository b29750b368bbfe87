#pragma once
// What a new table is made from: the values of the data file's header, its field
// descriptors, and the index descriptors of the index file.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/TFieldDescriptor.h"
#include "engine/storage/TIndexDescriptor.h"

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
  std::vector<TFieldDescriptor> Fields;
  // The primary index (no key fields: the records stay in record order) and the
  // secondary indexes.
  TIndexDescriptor PrimaryIndex;
  std::vector<TIndexDescriptor> SecondaryIndexes;
  // The fields of the full-text index (none: the table keeps no text index).
  TIndexDescriptor TextIndex;
};

}  // namespace korvel
