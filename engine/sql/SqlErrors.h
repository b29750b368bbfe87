#pragma once
// The SQL error of the statement executor: engine error 11949 with the message text
// as its message item.

#include <string_view>

namespace korvel {

[[noreturn]] void RaiseSqlError(std::string_view message, std::string_view table = {});

}  // namespace korvel
