#pragma once
// EConvertError: the conversion error of value texts ("'x' is not a valid date" ...).
// It is not an engine error: callers either let it pass to the program or test a text
// by attempting the conversion and treating the error as "not valid".

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises EConvertError with the format's places filled (see FormatMessage) by the
// arguments in order.
[[noreturn]] void RaiseConvertError(std::string_view format, std::initializer_list<std::string_view> arguments);

}  // namespace platform
