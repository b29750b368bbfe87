#include "stats/EntryButtonLayout.h"

#include <algorithm>
#include <cmath>

namespace stats {

std::optional<EntryButtonLayout> LayOutEntryButtons(int screenWidth) {
  if (screenWidth == 800) return std::nullopt;
  // Widths in font sizes, in the left-to-right order; they add up to 55.
  static constexpr std::array<int, 10> kWidthUnits = {8, 5, 5, 5, 5, 6, 6, 5, 5, 5};
  EntryButtonLayout layout;
  const int v = std::min(screenWidth / 66, 12);
  layout.fontSize = v;
  const int gap = static_cast<int>(std::lround((screenWidth - 55 * v - 8) / 11.0));
  int x = gap;
  for (size_t i = 0; i < kWidthUnits.size(); ++i) {
    layout.places[i] = {x, kWidthUnits[i] * v};
    x += layout.places[i].width + gap;
  }
  return layout;
}

}  // namespace stats
