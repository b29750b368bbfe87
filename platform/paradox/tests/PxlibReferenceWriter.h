#pragma once
// pxlib's writing of a table (the layer's writer before it wrote whole blocks): the
// reference the layer's own files are compared with.

#include <string>

#include "platform/paradox/ParadoxWriter.h"

namespace platform::paradox_test {

// The table's files as pxlib writes them, with the layer's additions (key order, the
// auto-increment counter, whole blob blocks, the index header, no process bytes).
ParadoxFileSet BuildParadoxFilesThroughPxlib(const ParadoxTableData& table, const std::string& tableName);

}  // namespace platform::paradox_test
