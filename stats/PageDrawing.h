#pragma once
// Drawing one page text on a canvas (`p_image`): the table's title, the heading line
// with the unit, the table number and the date, the page number, and then the text
// character by character: Chinese characters and other text as text, box-drawing
// characters as pen strokes. Sizes are layout units times `PageScale`.

#include <string>

#include "stats/PageCanvas.h"
#include "stats/PageLayoutState.h"

namespace stats {

// Draws `text`; `headCount` is the head's lines minus 1 and `bodyCount` the page
// body's lines plus 1, which tell head, body and notes apart. `toPreview` draws at the
// page image's left edge; on the printer the sheet's left offset applies. Writes
// `CurY` (and `TopY` for a title on two lines). A text with an empty first line, or
// a scale not above 0, draws nothing.
void p_image(PageLayoutState& state, PageCanvas& canvas, const std::string& text, int headCount, bool toPreview,
             int bodyCount);

// The line the page number stands on, device pixels: a little above the footer line
// for report sets 9 and 10 and for analysis systems.
double PageNumberY(const PageLayoutState& state);

// The lowest device pixel the drawing of `text` reaches when drawn from the state's
// `TopY` as `p_image` would draw it (the state itself is left as it is).
double PageTextBottom(const PageLayoutState& state, const std::string& text, int headCount, bool toPreview,
                      int bodyCount);

}  // namespace stats
