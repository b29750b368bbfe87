#pragma once
// PartyUnitTable: the unit list dwbm.dbf of the party-statistics files: for each
// record the unit's code (the last three characters of the trimmed DWBM, the unit's
// 编号 here), its name (DW) and the sequence number of its block in hzsj.sj (XH, a
// trimmed integer, 0 when it is none). Every record is read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stats {

struct PartyUnit {
  std::string code;
  std::string name;
  long long sequence = 0;
};

// The records of the file; nothing when it is no dBase III file or is cut short.
std::optional<std::vector<PartyUnit>> ReadPartyUnits(std::string_view winPath);

}  // namespace stats
