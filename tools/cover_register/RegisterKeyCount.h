#pragma once
// The duplicate rule's question to the working file: how many rows other than the one
// being posted hold its key. The file, not the client's rows, answers it, since the
// client may hold only a search's subset of the register (the key set of
// RegisterKeySet.h answers first while the file is as it was read). The key's values are bound
// to one statement text per pattern of empty values, so that the connection's kept
// translation and prepared statement serve post after post; the key index
// (RegisterKeyIndex.h) answers it without reading the whole register.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/cover_register/RegisterKindInfo.h"

namespace platform::access {
class TADOConnection;
}

namespace tools::cover_register {

// That key column `column` holds a value: an empty value matches an empty or null cell,
// any other is compared with `other` (a "?" place, or the value quoted).
std::string KeyColumnCondition(const std::string& column, bool emptyValue, const std::string& other);

// The Jet text the count runs for `values`: the id and each non-empty value are "?"
// places, an empty value a condition of its own.
std::string KeyCountStatement(const RegisterKindInfo& info, const std::vector<std::string>& values);

// The rows whose key columns hold `values` (an empty value matches an empty or null
// cell) and whose 自动编号 is not `id` (no row when `id` is none). A failure of the
// file shows the error box and counts 0, as the tools' other reads do.
int64_t CountOtherRowsWithKey(platform::access::TADOConnection& connection, const RegisterKindInfo& info,
                              std::optional<int32_t> id, const std::vector<std::string>& values);

}  // namespace tools::cover_register
