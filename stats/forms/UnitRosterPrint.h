#pragma once
// The roster print of a unit grid (the reporting units of a set or the common units):
// asks for the title through the one-line dialog, then prints the rows of the grid's
// dataset on the program-wide printer, portrait, as stats/UnitRoster.h lays them
// out, and says "打印完成". A closed or empty dataset prints nothing and says nothing.

namespace platform {
class DataSetGrid;
}

namespace stats {

class Tdhk;

// True when something was printed.
bool dbprint(platform::DataSetGrid& grid, Tdhk& dhk);

}  // namespace stats
