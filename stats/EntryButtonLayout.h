#pragma once
// The ten buttons of the entry form spread over the screen's width: the form is drawn
// for 800 pixels, and any other width scales the buttons' font and widths and spaces
// them evenly.

#include <array>
#include <optional>

namespace stats {

struct ButtonPlace {
  int x = 0;
  int width = 0;
};

// The buttons in their left-to-right order: Button1, 2, 3, 6, 7, 8, 9, 4, 5, 10.
struct EntryButtonLayout {
  int fontSize = 0;
  std::array<ButtonPlace, 10> places;
};

// Nothing for a screen exactly 800 pixels wide (the drawn layout stays).
std::optional<EntryButtonLayout> LayOutEntryButtons(int screenWidth);

}  // namespace stats
