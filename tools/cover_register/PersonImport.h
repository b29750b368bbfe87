#pragma once
// PersonImport: what 从库中读取 reads from a subsystem database of the information-
// management program (its information sets A51 for 离休 and A61 for 退休) and how each
// source value becomes a register value. The code mappings are tables of data.

#include <string>
#include <utility>
#include <vector>

#include "platform/dataset/TDataSet.h"
#include "tools/cover_register/VkqSchema.h"

namespace tools::cover_register {

// The statement that selects the persons of a register from the subsystem database.
const std::string& PersonImportStatement(RegisterKind kind);

// The register values (column name, text; GBK) of the source row the dataset stands on,
// in the order they are set. The 离休 work unit and post are joined with a missing part
// taken as empty, so a person without a post keeps the unit.
std::vector<std::pair<std::string, std::string>> ImportedValues(RegisterKind kind, const platform::TDataSet& row);

// The closing message after `count` persons were read.
std::string PersonImportMessage(RegisterKind kind, int count);

}  // namespace tools::cover_register
