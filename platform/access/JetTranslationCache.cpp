/*
 * Keeps translations in a vector ordered by last use: a hit, found by exact text, moves to the
 * back, and a full vector drops its front.
 */
#include "platform/access/JetTranslationCache.h"

#include <algorithm>

namespace platform::access {

JetStatement JetTranslationCache::Translate(std::string_view jetSql) {
  const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const auto& kept) { return kept.first == jetSql; });
  if (found != kept_.end()) {
    std::rotate(found, found + 1, kept_.end());  // now the most recently used
    return kept_.back().second;
  }
  // A refused statement raises here, before anything is dropped or kept.
  JetStatement statement = TranslateJet(jetSql);
  if (kept_.size() == kCapacity) kept_.erase(kept_.begin());
  kept_.emplace_back(std::string(jetSql), statement);
  return statement;
}

}  // namespace platform::access
