#pragma once
// PartyImport: takes sub-table values of the party-statistics data file
// public\hzsj.sj into the current set's data table, either the first block into the
// unit the data table stands on, or, when public\dwbm.dbf is there and the operator
// agrees, every block into the units of that list after emptying the set.
//
// The whole file is read and checked before anything changes: a missing or cut
// hzsj.sj, an unreadable dwbm.dbf or two blocks for one unit number leave the set as
// it was. A block that the list gives no unit with a positive code goes to the unit
// numbered by its place in the file, and the first one to the summary unit.

#include <string>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "stats/ExchangeProgress.h"
#include "stats/PartyStatsFile.h"
#include "stats/SelectionLists.h"

namespace stats {

// The zb rows from the first, each with the sub-table item at its position.
std::vector<PartySlot> PartySlotsOf(korvel::TKORVELTable& zb, const std::vector<CheckItem>& subTableItems);

class PartyImport {
 public:
  // `exeDir`: the program folder (with "\"); `data`: the current set's data table,
  // standing on the unit a single import fills.
  PartyImport(std::string exeDir, korvel::TKORVELTable& data, ExchangeProgress& progress);

  void Run(const std::vector<PartySlot>& slots);

 private:
  struct Unit {
    int number = 0;
    std::string name;
    PartyBlock block;
  };

  void ImportCurrentUnit(const PartyStatsFile& file, const std::vector<PartySlot>& slots);
  void ImportAllUnits(const PartyStatsFile& file, const std::vector<PartySlot>& slots);
  // The units of every block, or nothing (said) when the file or the list fails.
  std::optional<std::vector<Unit>> PlanUnits(const PartyStatsFile& file, const std::vector<PartySlot>& slots);
  void ReplaceSet(const std::vector<Unit>& units, int tablesPerUnit);
  // Stores a block's sub-tables into the current row.
  void StoreBlock(const PartyBlock& block, int tablesPerUnit);
  void SayFileError();

  std::string exeDir_;
  korvel::TKORVELTable& data_;
  ExchangeProgress& progress_;
};

}  // namespace stats
