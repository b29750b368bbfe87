/*
 * Builds a message in one pass over the format, putting arguments in its places.
 */
#include "platform/text/MessageFormat.h"

namespace platform {

std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> arguments) {
  std::string message;
  auto next = arguments.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // A % that ends the format is copied as it stands, which keeps i + 1 in range.
    const bool place = format[i] == '%' && i + 1 < format.size();
    if (place && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      if (next != arguments.end()) message += *next++;
      ++i;
    } else if (place && format[i + 1] == '%') {
      message += '%';
      ++i;
    } else {
      message += format[i];
    }
  }
  return message;
}

}  // namespace platform
