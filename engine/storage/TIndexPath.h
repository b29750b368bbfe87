#pragma once
// The descent path that a change of a B-tree works along, kept by the cursor: the
// current level (1 = root) and, per level, the position of the entry in that level's
// page and the page number of that page's parent (0 at level 1).

#include <array>
#include <cstdint>

namespace korvel {

constexpr int kMaxIndexLevels = 64;

struct TIndexPath {
  int Level = 1;
  std::array<int32_t, kMaxIndexLevels + 1> Position{};
  std::array<int32_t, kMaxIndexLevels + 1> Parent{};

  void Clear() {
    Level = 1;
    Position.fill(0);
    Parent.fill(0);
  }
};

// The pages a look at the tree went through from the root down to a leaf, the entry it
// took on each, and the index file's page mark when it reached the leaf (0: none). While
// the mark stays, those pages hold what they held: a removal of the key the look found
// follows the trail instead of searching every page again.
struct TIndexTrail {
  uint64_t Mark = 0;
  int Levels = 0;
  std::array<int32_t, kMaxIndexLevels + 1> Pages{};
  std::array<int32_t, kMaxIndexLevels + 1> Entries{};
};

}  // namespace korvel
