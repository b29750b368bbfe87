/*
 * Searches GBK text by stepping over whole characters, and filters lists with that search.
 */
#include "platform/text/GbkFind.h"

#include "platform/text/Gbk.h"

namespace platform {

size_t GbkFind(std::string_view text, std::string_view what, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  // Walks from 0 whatever from is: a byte alone does not show whether it starts a character.
  for (size_t at = 0; at + what.size() <= text.size(); at += IsGbkPairAt(text, at) ? 2 : 1) {
    if (at >= from && text.compare(at, what.size(), what) == 0) return at;
  }
  return std::string_view::npos;
}

std::vector<std::string> ItemsContaining(const std::vector<std::string>& items, std::string_view keyword) {
  std::vector<std::string> kept;
  for (const std::string& item : items)
    if (GbkContains(item, keyword)) kept.push_back(item);
  return kept;
}

}  // namespace platform
