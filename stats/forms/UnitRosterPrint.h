#pragma once
// The roster print of a unit grid (the reporting units of a set or the common units):
// asks for the title through the one-line dialog, then prints the rows of the grid's
// dataset on the program-wide printer, portrait, as stats/UnitRoster.h lays them
// out, and says "打印完成". A closed or empty dataset prints nothing and says nothing.

#include "stats/UnitRoster.h"

class QFont;
class QPaintDevice;
class QPainter;

namespace platform {
class DataSetGrid;
}

namespace stats {

class Tdhk;

// Fits a laid-out page to the device it is drawn on, whose fonts the layout does not
// measure: the title (the page's first text) is centred across the page, and a text
// wider than its box (the box before it) is drawn smaller, down to 6 pt, and cut
// short with "..." when even that is too wide, so that it never runs into the next
// column.
void FitRosterPage(RosterPage& page, int pageWidth, QPaintDevice& device);

// The font a text item is drawn in.
QFont RosterItemFont(const RosterItem& item);

// Draws the page's boxes and texts on the canvas.
void DrawRosterPage(QPainter& canvas, const RosterPage& page);

// True when something was printed.
bool dbprint(platform::DataSetGrid& grid, Tdhk& dhk);

}  // namespace stats
