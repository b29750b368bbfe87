/*
 * Both functions share one loop that writes the enclosing quote twice wherever the input holds it:
 * O'Neil becomes 'O''Neil', and empty text becomes ''.
 */
#include "platform/access/SqlQuoting.h"

namespace platform::access {
namespace {

std::string Enclose(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

}  // namespace

std::string QuoteText(std::string_view text) { return Enclose(text, '\''); }
std::string QuoteIdentifier(std::string_view name) { return Enclose(name, '"'); }

}  // namespace platform::access
