/*
 * Searches GBK text for a match that begins on a character boundary. The walk starts at 0 even
 * when `from` is larger, because boundaries are only known by stepping from the start.
 */
#include "stats/GbkFind.h"

#include "platform/Gbk.h"

namespace stats {

size_t GbkFind(std::string_view text, std::string_view what, size_t from) {
  for (size_t at = 0; at + what.size() <= text.size();) {
    if (at >= from && text.compare(at, what.size(), what) == 0) return at;
    const bool pair = platform::IsGbkLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() &&
                      platform::IsGbkTrailByte(static_cast<unsigned char>(text[at + 1]));
    at += pair ? 2 : 1;
  }
  return std::string_view::npos;
}

}  // namespace stats
