#pragma once
// What TDataCursor::CreateTable makes a table from, besides the cursor's table name
// and its in-memory and temporary options.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/EngineCharClasses.h"
#include "engine/base/TFieldDescriptor.h"
#include "engine/storage/TIndexDescriptor.h"

namespace korvel {

struct TTableCreateParams {
  uint16_t LanguageId = 0;
  uint16_t SortId = 0;
  bool Overwrite = false;
  // Full-text character classes; an empty set means the default one.
  CharSet256 IncludeChars;
  CharSet256 SpaceChars;
  // Full-text stop words; none means the defaults.
  bool HasStopWords = false;
  std::vector<std::string> StopWords;
  // A primary index without key fields keeps the table in record order.
  bool RecordOrderPrimary = true;
  // Entry 0 the primary index, 1 to SecondaryCount the secondary indexes, entry 32
  // the text index ("Sys Text").
  std::array<TIndexDescriptor, kIndexSlots> Indexes;
  uint8_t SecondaryCount = 0;
  std::vector<TFieldDescriptor> Fields;
  uint16_t BlobBlockSize = 512;
  std::string Description;
  std::string Password;
  bool Encrypted = false;
  uint16_t UserMajor = 0;
  uint16_t UserMinor = 0;
};

}  // namespace korvel
