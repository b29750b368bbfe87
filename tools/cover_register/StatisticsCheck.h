#pragma once
// StatisticsCheck: before a report file is written, the two registers are compared
// with the unit's statistics tables of the statistics program (tables 3, 4 and 5
// against the 离休 register, table 7 against the 退休 register), twenty counts in all.
// The result and the report lines (GBK) are what the check dialog shows.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset/TClientDataSet.h"

namespace tools::cover_register {

// One statistics table: Cell(k, r) is cell k of row r, 0 when missing or no whole number.
class StatisticsGrid {
 public:
  int Cell(size_t k, size_t r) const;
  std::vector<std::vector<std::string>> rows;
};

// Splits a table text at ";" into rows and each row at "," into cells, as the class
// library's delimited text does.
StatisticsGrid ParseTableText(std::string_view text);

struct StatisticsTables {
  StatisticsGrid t3, t4, t5, t7;
};

// Tables 3, 4, 5 and 7 of unit `unit` (its number as text) of the engine table "data"
// in `folder` (Windows form); empty tables when the unit has no row. Engine errors
// reach the caller.
StatisticsTables LoadStatisticsTables(const std::string& folder, const std::string& unit);

// Whether the summary unit "0" of `folder` counts the registers' rows.
bool MatchesStatisticsFolder(const std::string& folder, int lxRows, int txRows);

// The folder and unit number a user chooses; nothing when cancelled.
struct StatisticsChoice {
  std::string folder;
  std::string unit;
};

class StatisticsCheck {
 public:
  using Chooser = std::function<std::optional<StatisticsChoice>()>;
  // `exeDir`: the program folder (Windows form, trailing "\"); `choose` asks for a
  // set and unit when neither data\6 nor data\31 agrees with the registers.
  StatisticsCheck(std::string exeDir, Chooser choose);

  // -1: no statistics chosen; 0: all counts agree; 1: some differ. A year text that is
  // no whole number raises EConvertError. The datasets are left unfiltered.
  int CompareWithStatistics(const std::string& year, platform::TClientDataSet& lx, platform::TClientDataSet& tx);
  // The report lines of the last comparison.
  const std::vector<std::string>& ReportLines() const { return lines_; }
  // The lines joined by CR LF, as the dialog's memo holds them.
  std::string ReportText() const;

 private:
  // The statistics to compare with: the summary unit of data\6 or data\31 when it
  // counts the registers' rows, else the user's choice; nothing when cancelled.
  std::optional<StatisticsChoice> ChooseStatistics(platform::TClientDataSet& lx, platform::TClientDataSet& tx);
  // The sections of the report, in its order; each adds its lines and comparisons.
  void CompareTotal(platform::TClientDataSet& lx, const StatisticsTables& tables);
  void CompareAgeGroups(const std::string& year, platform::TClientDataSet& lx, const StatisticsTables& tables);
  void CompareWorkPeriods(platform::TClientDataSet& lx, const StatisticsTables& tables);
  void ComparePartyMembers(platform::TClientDataSet& lx, const StatisticsTables& tables);
  void CompareRetired(platform::TClientDataSet& tx, const StatisticsTables& tables);
  // One report line, the register's count beside the statistics' count; when they
  // differ its " = " becomes " <> " and the result 1.
  void Compare(const std::string& left, int registered, const std::string& right, int statistics);

  std::string exeDir_;
  Chooser choose_;
  std::vector<std::string> lines_;
  int result_ = 0;
};

}  // namespace tools::cover_register
