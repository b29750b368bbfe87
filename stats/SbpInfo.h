#pragma once
// SbpInfo: the submission information sbpinfo.sj of the party-statistics files, a
// text whose line 1 names the local unit to preselect (its digits 1 to 9 in order,
// followed by ".", start that unit's list text) and whose lines 2 and 3 are shown as
// the submitting unit. A missing file reads as the single line "批量接收".

#include <string>
#include <string_view>
#include <vector>

namespace stats {

struct SbpInfo {
  std::vector<std::string> lines;

  static SbpInfo Load(std::string_view winPath);
  // The whole text as loaded (for the invisible text of the choice form).
  std::string Text() const;
  // Line 2 followed by line 3 in parentheses.
  std::string UnitText() const;
  // The digits 1 to 9 of line 1 followed by ".".
  std::string UnitPrefix() const;
};

}  // namespace stats
