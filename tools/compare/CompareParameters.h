#pragma once
// CompareParameters: what the comparison parameters ask of the working file and of
// the statistics program's settings, without the windows: the current report set
// (lines 0 and 1 of <exeDir>public\data.dat), the imported years of that set, the
// units of a year and the match of a unit by name between two years.
//
// Set and unit numbers reach a statement only as decimal digits: a settings line or a
// typed text that is anything else counts as none, and nothing is asked for it.

#include <functional>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"

namespace tools::compare {

struct CurrentSet {
  std::string number;   // such as "6"; "" when there is none
  std::string caption;  // such as "中央党群(6.中央离退休表)"
};

class CompareParameters {
 public:
  using ConnectionSource = std::function<platform::access::TADOConnection*()>;

  // `exeDir`: the program folder in Windows form with its trailing "\".
  CompareParameters(std::string exeDir, ConnectionSource connection);

  // Lines 0 (caption) and 1 (number) of data.dat when it has both; none when the file
  // is missing, shorter, or line 1 is no set number.
  CurrentSet LoadCurrentSet() const;
  // Makes `set` the statistics program's current set: data.dat's lines 0 and 1, the
  // other lines as they are. False with the message (GBK) in `error`.
  bool SaveCurrentSet(const CurrentSet& set, std::string& error) const;

  // The imported years of the set, newest first; none without a set.
  std::vector<std::string> Years(const std::string& set) const;
  // The name (单位) of unit `number` in the set's year; "" when there is none.
  std::string UnitName(const std::string& set, const std::string& year, const std::string& number) const;
  // The number (编号) of the unit called `name` in the set's year; "" when none.
  std::string UnitNumberByName(const std::string& set, const std::string& year, const std::string& name) const;

  // The unit chooser's statement: 编号 and 单位 of the year, those whose number begins
  // with `filter` or whose name holds it when it is not empty.
  static std::string UnitListSql(const std::string& set, const std::string& year, const std::string& filter);

 private:
  std::string exeDir_;
  ConnectionSource connection_;
};

// Side A's unit after unit B changed: B's name as year B holds it, then the unit of
// that name in year A (number and name), or none.
struct UnitMatch {
  std::string nameB;
  std::string numberA;
  std::string nameA;
};
UnitMatch MatchUnitA(const CompareParameters& parameters, const std::string& set, const std::string& yearA,
                     const std::string& yearB, const std::string& numberB);

}  // namespace tools::compare
