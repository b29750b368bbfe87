#pragma once
// Searching GBK text character by character: a match starts only where a character
// starts, so the trail byte of one character and the lead byte of the next never
// pass for a third character.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where `what` starts in `text` at or after `from`; npos when it does not.
size_t GbkFind(std::string_view text, std::string_view what, size_t from = 0);
inline bool GbkContains(std::string_view text, std::string_view what) {
  return GbkFind(text, what) != std::string_view::npos;
}
// The items that contain `keyword`, in their order (all of them for an empty one): the
// keyword searches of the tick lists.
std::vector<std::string> ItemsContaining(const std::vector<std::string>& items, std::string_view keyword);

}  // namespace platform
