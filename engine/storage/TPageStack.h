#pragma once
// TPageStack: the index file's pool of spare page objects, so that page caches that
// shrink and grow again reuse objects instead of making new ones. At most 4 are kept.

#include <memory>
#include <vector>

#include "engine/storage/TPage.h"

namespace korvel {

class TPageStack {
 public:
  static constexpr size_t kMaxSpare = 4;

  // The last spare object, cleared and unpinned, or a new one.
  std::unique_ptr<TPage> Take();
  // Keeps the object while fewer than 4 are held; destroys it otherwise.
  void Give(std::unique_ptr<TPage> page);
  size_t SpareCount() const { return spare_.size(); }

 private:
  std::vector<std::unique_ptr<TPage>> spare_;
};

}  // namespace korvel
