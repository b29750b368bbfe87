#pragma once
// Reading an ADO connection string: "Key=Value;" pairs, keys without regard to ASCII
// case, a value in double or single quotes may hold ";" (a doubled quote stands for
// one). The Access layer reads only "Data Source".

#include <optional>
#include <string>
#include <string_view>

namespace platform::access {

std::optional<std::string> ConnectionStringValue(std::string_view connectionString, std::string_view key);

// A value written for a "Key=Value;" pair: in double quotes, each double quote in it
// doubled, so that a ";" or "=" in a path stays part of the value.
std::string QuotedConnectionStringValue(std::string_view value);

}  // namespace platform::access
