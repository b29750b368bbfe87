#pragma once
// Quoting values and names that come from data into statement texts: a text literal
// in single quotes, a table or column name in double quotes, each with its quote
// doubled, so that "x; drop table y" stays one name. GBK-safe: no trail byte is a quote.

#include <string>
#include <string_view>

namespace platform::access {

std::string QuoteText(std::string_view text);
std::string QuoteIdentifier(std::string_view name);

}  // namespace platform::access
