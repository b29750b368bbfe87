#pragma once
// The lines of a page text on the canvas: characters drawn as text at their byte
// column, box-drawing characters as pen strokes, each line advanced by the line
// height and the gap that fit the page on its sheet. The head, the body and the notes
// are spaced and sized each in their own way.

#include <string>

#include "stats/PageCanvas.h"
#include "stats/PageLayoutState.h"

namespace stats {

// Draws `text` from `CurY` on, `left` pixels from the canvas's edge; `headCount` is
// the head's lines minus 1 and `bodyCount` the body's lines plus 1. Moves `CurY`
// down to below the last line.
void DrawPageLines(PageLayoutState& state, PageCanvas& canvas, const std::string& text, int left, int headCount,
                   int bodyCount);

}  // namespace stats
