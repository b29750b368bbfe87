#pragma once
// The report-set benchmark's workload: a set of units × sub-tables of 20 rows and 12
// columns as the program keeps it (zb with the four kinds of rules, data with every
// unit's texts). Rows 1-19 of columns 1-10 are typed (values of up to two decimals, some
// cells empty); column 11 is columns 1 + 2, column 12 the row's total and row 20 the
// column totals, so that the rules hold. Both sides of a workload read the same cells.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace stats {
class TmainData;
}

namespace bench {

inline constexpr int kSetRows = 20, kSetCols = 12;

struct TSetSize {
  int32_t Units = 2000;     // besides the summary unit 0
  int32_t SubTables = 30;
};

// A cell's value in hundredths; 0 is an empty cell.
int64_t SetCellHundredths(int unit, int table, int row, int col);
// The cell text of a value in hundredths ("12.5", "-3", "" for 0).
std::string HundredthsText(int64_t hundredths);

// The stored table text (表N) of a unit's sub-table.
std::string SetTableText(int unit, int table);

// Makes set 1 in the program folder `exeDir` (Windows form) and leaves it open in
// `main` (zb and data). Unit 0 is the summary unit, empty.
void MakeBenchSet(stats::TmainData& main, const TSetSize& size);

// Sums by (sub-table, row, column), in hundredths, without the zero ones.
using TCellSums = std::map<std::tuple<int, int, int>, int64_t>;

struct TSummingResult {
  double LoadMilliseconds = 0;  // putting the cells in (SQLite only)
  double Milliseconds = 0;      // the summing itself
  double CpuMilliseconds = 0;   // the process's processor time in it (steadier on a busy machine)
  TCellSums Sums;
  bool Readable = true;         // every summed cell read back as hundredths
};

// The check of one unit (all its sub-tables, the four kinds of rules, statuses written)
// beside loading the same sub-tables, over a spread of units.
struct TUnitCheckResult {
  int Units = 0;             // units checked
  int CleanUnits = 0;        // units whose every sub-table got the status 3
  double CheckMedian = 0, CheckWorst = 0;  // milliseconds per unit
  double LoadMedian = 0, LoadWorst = 0;
};

struct TEngineSetResult {
  TSummingResult Summing;
  TUnitCheckResult Check;
};

// The program's summing of units 1 to Units into unit 0, every sub-table; then the
// check of single units on the same set.
TEngineSetResult RunEngineSet(const std::string& linuxFolder, const TSetSize& size);
// The unit checks of RunEngineSet, on the set `main` holds open.
TUnitCheckResult RunUnitChecks(stats::TmainData& main, const TSetSize& size);
// The same cells as rows of (unit, table, row, column, hundredths) and one GROUP BY.
TSummingResult RunSqliteSumming(const std::string& linuxFolder, const TSetSize& size);

}  // namespace bench
