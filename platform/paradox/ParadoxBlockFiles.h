#pragma once
// The data file (.DB) and the primary index (.PX) of a table, written in whole blocks
// from its encoded records as ParadoxFileLayout.h lays them out.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/paradox/ParadoxSchema.h"

namespace platform {

// `records` holds the table's records (schema.RecordSize() bytes each) in the order
// the file keeps them. Raises kDbiWriteFailed when they need more blocks than the
// format numbers.
std::string WriteParadoxDataFile(const ParadoxSchema& schema, const std::string& tableName, std::string_view records,
                                 uint32_t autoIncCounter, uint32_t updateTime);

// The primary index of the data file that WriteParadoxDataFile writes from the same
// records (in key order). Raises kDbiWriteFailed when its entries need more than two
// levels.
std::string WriteParadoxPrimaryIndex(const ParadoxSchema& schema, const std::string& tableName,
                                     std::string_view records);

}  // namespace platform
