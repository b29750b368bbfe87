#pragma once
// Fills the places of a message text: each "%s" or "%d" takes the next argument in
// order ("%%" gives "%"; a place without an argument stays empty). Numbers are passed
// already as text, so the result never depends on the process locale.

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> arguments);

}  // namespace platform
