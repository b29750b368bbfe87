#pragma once
// The check of the entry form: saves the unit's sub-table and runs its in-table rules.
// The rules are not built yet: the check saves and reports that no hard rule failed,
// so the form's questions after a failed check never come up for now.

#include "stats/SubTableGrids.h"

namespace korvel {
class TKORVELTable;
}

namespace stats {

struct CheckOutcome {
  bool hardRuleFailed = false;
};

// Saves the grids into the current data record and checks the sub-table.
CheckOutcome SaveAndCheck(korvel::TKORVELTable& data, korvel::TKORVELTable& zb, SubTableGrids& grids);

}  // namespace stats
