/*
 * Finds one key's value in a single pass from left to right, and writes a value in the quoted form
 * which that pass reads back unchanged.
 */
#include "platform/access/ConnectionString.h"

#include "platform/text/Gbk.h"

namespace platform::access {

// The pass runs to the end, so a key given twice yields its last value. An absent key gives
// nullopt, a key with nothing after "=" an empty string.
std::optional<std::string> ConnectionStringValue(std::string_view text, std::string_view key) {
  size_t at = 0;
  std::optional<std::string> found;
  while (at < text.size()) {
    const size_t equals = text.find('=', at);
    // Trailing text without "=" is no pair and is ignored.
    if (equals == std::string_view::npos) break;
    const std::string_view name = TrimText(text.substr(at, equals - at));
    size_t i = equals + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string value;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      const char quote = text[i++];
      while (i < text.size()) {
        // Tested before the closing quote: 'it''s' reads as it's.
        if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote) {
          value += quote;
          i += 2;
        } else if (text[i] == quote) {
          ++i;
          break;
        } else {
          value += text[i++];
        }
      }
      // Whatever stands between the closing quote and the next ";" is skipped.
      const size_t end = text.find(';', i);
      at = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      const size_t end = text.find(';', i);
      value = std::string(TrimText(text.substr(i, (end == std::string_view::npos ? text.size() : end) - i)));
      at = end == std::string_view::npos ? text.size() : end + 1;
    }
    if (GbkSameTextIgnoreAsciiCase(name, key)) found = value;
  }
  return found;
}

std::string QuotedConnectionStringValue(std::string_view value) {
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace platform::access
