#include "stats/MainItems.h"

namespace stats {
namespace {

// What an item needs to be available.
enum class Needs {
  Tables,              // the set's tables
  DataAndTables,       // the data right and the set's tables
  Data,                // the data right only: it works without a current set
  Admin,               // the administrator right only
  AdminAndTables,      // the administrator right and the set's tables
};

// Whether the item's need shows as visibility (menu-bar buttons) or as enabling.
enum class Shows { Enabled, Visible };

struct Rule {
  MainItem item;
  Needs needs;
  Shows shows;
};

using enum MainItem;

constexpr Rule kRules[] = {
    {TBG02, Needs::Tables, Shows::Enabled},
    {TBG03, Needs::Tables, Shows::Enabled},
    {TBG11, Needs::Tables, Shows::Enabled},
    {TBG12, Needs::Tables, Shows::Enabled},
    {TBG13, Needs::Tables, Shows::Enabled},
    {TBG01, Needs::DataAndTables, Shows::Enabled},
    {TBG04, Needs::DataAndTables, Shows::Enabled},
    {TBG05, Needs::DataAndTables, Shows::Enabled},
    {TBG06, Needs::DataAndTables, Shows::Enabled},
    {TBG21, Needs::DataAndTables, Shows::Enabled},
    {TBG31, Needs::DataAndTables, Shows::Enabled},
    {TBG32, Needs::DataAndTables, Shows::Enabled},
    // A restore brings a set back, so it needs no current set; its menu item follows
    // the tool button.
    {TBG22, Needs::Data, Shows::Enabled},
    {N23, Needs::Data, Shows::Enabled},
    {BarQuery, Needs::Tables, Shows::Visible},
    {BarPrint, Needs::Tables, Shows::Visible},
    {BarEntry, Needs::DataAndTables, Shows::Visible},
    {BarCheck, Needs::DataAndTables, Shows::Visible},
    {BarCompute, Needs::DataAndTables, Shows::Visible},
    {BarExchange, Needs::Data, Shows::Visible},
    {Dos1, Needs::DataAndTables, Shows::Enabled},
    {Excel1, Needs::DataAndTables, Shows::Enabled},
    {scjs1, Needs::DataAndTables, Shows::Enabled},
    {dnjs1, Needs::DataAndTables, Shows::Enabled},
    {N18, Needs::DataAndTables, Shows::Enabled},
    {N19, Needs::DataAndTables, Shows::Enabled},
    {N20, Needs::DataAndTables, Shows::Enabled},
    {N22, Needs::DataAndTables, Shows::Enabled},
    {N30, Needs::DataAndTables, Shows::Enabled},
    {N36, Needs::DataAndTables, Shows::Enabled},
    {N37, Needs::DataAndTables, Shows::Enabled},
    {N31, Needs::Data, Shows::Enabled},
    {N32, Needs::Data, Shows::Enabled},
    {N33, Needs::Admin, Shows::Enabled},
    {N34, Needs::Admin, Shows::Enabled},
    {N24, Needs::AdminAndTables, Shows::Enabled},
};
static_assert(std::size(kRules) == kMainItemCount, "every governed item has one rule");

bool Met(Needs needs, const UserRights& rights, bool tables) {
  switch (needs) {
    case Needs::Tables: return tables;
    case Needs::DataAndTables: return rights.dataRight && tables;
    case Needs::Data: return rights.dataRight;
    case Needs::Admin: return rights.adminRight;
    case Needs::AdminAndTables: return rights.adminRight && tables;
  }
  return false;
}

}  // namespace

UserRights RightsOfLevel(int level) { return {level == 2 || level == 3, level == 3}; }

MainItemStates ItemStatesFor(const UserRights& rights, bool setTablesPresent) {
  MainItemStates states{};
  for (const Rule& rule : kRules) {
    ItemState& state = states[static_cast<size_t>(rule.item)];
    const bool met = Met(rule.needs, rights, setTablesPresent);
    (rule.shows == Shows::Visible ? state.visible : state.enabled) = met;
  }
  return states;
}

}  // namespace stats
