// The engine side of the summing: the program's summing run over the set's data table,
// every unit but the summary chosen in the selection, every sub-table; only the run is
// timed. The summary is read back from the file afterwards; then the unit checks run
// on the same set.
#include <chrono>
#include <ctime>
#include <optional>

#include "bench/stats/SetWorkload.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableLayout.h"
#include "stats/SelectionLists.h"
#include "stats/SubTableText.h"
#include "stats/TmainData.h"
#include "stats/TotalRun.h"

namespace bench {
namespace {

// Hundredths of a plain decimal text with at most two decimals.
std::optional<int64_t> Hundredths(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  int64_t value = 0;
  // Holds -1 until a point is met, then counts the decimals read. A second point or a third
  // decimal therefore falls through to nullopt.
  int decimals = -1;
  for (char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && decimals < 2) {
      value = value * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  // Brings the value to two decimals: "12.5" arrives as 125 with one decimal and becomes 1250,
  // while "12" arrives as 12 with none and becomes 1200.
  for (int d = decimals < 0 ? 0 : decimals; d < 2; ++d) value *= 10;
  return negative ? -value : value;
}

// Processor time used by the whole process, all its threads together; only the difference between
// two readings is of use.
double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

void ChooseAllButTheSummary(stats::TmainData& main) {
  stats::SelectionLists lists(main);
  lists.Show("");
  // The summary is told by its text beginning with "0."; rfind from position 0 tests just that
  // prefix.
  for (stats::CheckItem& item : lists.units) item.checked = item.text.rfind("0.", 0) != 0;
  for (stats::CheckItem& item : lists.subTables) item.checked = true;
  lists.Confirm();
}

void ReadSummary(korvel::TKORVELTable& table, const TSetSize& size, TSummingResult& result) {
  table.Open();
  // The summary is the record with key 0, and its sub-tables are separate text fields of that one
  // record.
  table.FindKey({platform::Variant(int32_t{0})});
  for (int number = 1; number <= size.SubTables; ++number) {
    const std::string text = table.FieldByName(stats::TableTextFieldName(number))->AsString();
    stats::ScanStoredCells(stats::StoredCells(text), kSetRows, kSetCols, [&](int col, int row, std::string_view cell) {
      // Empty cells get no entry, much as the SQLite side leaves out sums of zero.
      if (cell.empty()) return;
      const std::optional<int64_t> value = Hundredths(cell);
      // One cell that can't be read marks the whole result, yet still enters the sums as 0.
      if (!value) result.Readable = false;
      // The scan counts rows and columns from 0, while the SQLite side's keys count from 1.
      result.Sums[{number, row + 1, col + 1}] = value.value_or(0);
    });
  }
  table.Close();
}

}  // namespace

TEngineSetResult RunEngineSet(const std::string& linuxFolder, const TSetSize& size) {
  korvel::SetEngineRelease(korvel::EngineRelease::R324);
  korvel::InitializeKORVELTb();
  TEngineSetResult set;
  TSummingResult& result = set.Summing;
  {
    stats::TmainData main(platform::IncludeTrailingBackslash(platform::LinuxPathToWin(linuxFolder)), 3);
    MakeBenchSet(main, size);
    ChooseAllButTheSummary(main);
    korvel::TKORVELTable Table1;
    stats::TotalRun run(main, Table1);
    stats::TotalRunHooks hooks;
    // The hooks do nothing and never cancel, so the run is not stopped through them.
    hooks.start = [](int) {};
    hooks.step = [](const std::string&) {};
    hooks.cancelled = [] { return false; };
    // The clocks start only once the set is built and the selection made, and both are read again
    // before the summary is.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMilliseconds();
    run.Run(platform::Gbk("0.统计汇总"), hooks);
    result.CpuMilliseconds = CpuMilliseconds() - cpuStart;
    result.Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ReadSummary(Table1, size, result);
    set.Check = RunUnitChecks(main, size);
    main.CloseTables();
  }
  // The inner block has ended by now, so the table, the run and the main data are destroyed before
  // the engine is finalized.
  korvel::FinalizeKORVELTb();
  return set;
}

}  // namespace bench
