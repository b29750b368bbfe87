#pragma once
// Whole numbers typed or stored as text with an optional sign: row and column numbers,
// set numbers and years of the statistics tables, read the same in every program.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Whole number text: optional sign, then digits only, within 32 bits.
std::optional<int64_t> WholeNumber(std::string_view text);

}  // namespace platform
