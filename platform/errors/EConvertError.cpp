/*
 * Builds the message with FormatMessage and throws it as an EConvertError.
 */
#include "platform/errors/EConvertError.h"

#include "platform/text/MessageFormat.h"

namespace platform {

void RaiseConvertError(std::string_view format, std::initializer_list<std::string_view> arguments) {
  throw EConvertError(FormatMessage(format, arguments));
}

}  // namespace platform
