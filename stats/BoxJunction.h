#pragma once
// The character the definition editor draws at the caret cell when an arrow key moves
// the caret in a drawing mode: a new light or heavy stroke joined to the strokes its
// neighbours show towards the cell, or, when erasing, the straight line that still
// runs across the cell.

#include <string>

#include "stats/BoxStrokes.h"

namespace stats {

// The editor's line modes (表线选项): 不画线, 画细线, 画粗线, 删线.
enum class BdyLineMode { None = 0, Thin = 1, Thick = 3, Erase = 5 };

// The 2-byte text to put at the caret for a movement towards `key`, given the classes
// of the neighbours above, left, below and right (the neighbour on the side of the
// movement is not looked at and passes None).
std::string BoxJunctionChar(BdyLineMode mode, BoxSide key, BoxStroke above, BoxStroke left, BoxStroke below,
                            BoxStroke right);

}  // namespace stats
