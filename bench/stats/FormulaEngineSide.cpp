// The engine side: each unit's sub-table put in the grids as a load would (not
// timed), its formula text run, the computed cells read back. The second report set's
// sub-tables come from memory, as the cache holds them after their first load.
#include <chrono>
#include <map>

#include "bench/stats/FormulaWorkload.h"
#include "stats/CalcEngine.h"
#include "stats/CellText.h"

namespace bench {

namespace {

stats::SubTableGrids TypedGrids(int set, int unit, int table) {
  stats::SubTableGrids grids;
  grids.StringGrid1.Resize(kFormulaCols, kFormulaRows);
  grids.StringGrid2.Resize(0, 2);
  for (int r = 1; r <= kTypedRows; ++r)
    for (int c = 1; c <= kTypedCols; ++c)
      grids.StringGrid1.Cells(c - 1, r - 1) = std::to_string(FormulaCellValue(set, unit, table, r, c));
  return grids;
}

class SecondSet : public stats::SubTableSource {
 public:
  const stats::SubTableGrids* Load(int32_t set, int32_t table, int32_t unit, std::string&) override {
    if (set != kSecondSet) return nullptr;
    if (unit == -1) unit = current;
    auto key = std::make_pair(table, unit);
    auto found = tables_.find(key);
    if (found == tables_.end()) found = tables_.emplace(key, TypedGrids(set, unit, table)).first;
    return &found->second;
  }
  int32_t current = 0;

 private:
  std::map<std::pair<int32_t, int32_t>, stats::SubTableGrids> tables_;
};

}  // namespace

TFormulaResult RunEngineFormulas(const TFormulaSize& size) {
  using Clock = std::chrono::steady_clock;
  TFormulaResult result;
  SecondSet second;
  // The second set's sub-tables are in memory before the clock starts, as the SQLite
  // side's rows are in its tables.
  std::string error;
  for (int unit = 1; unit <= size.Units; ++unit)
    for (int table = 1; table <= size.SubTables; ++table) second.Load(kSecondSet, table, unit, error);
  stats::SubTableGrids grids;
  stats::CalcEngine engine(grids, &second);
  // Putting a unit's typed cells in the grids stands for loading them, which the SQLite
  // side does before its clock starts: that time is left out here too.
  Clock::duration loading{};
  result.Cells.reserve(static_cast<size_t>(size.Units) * size.SubTables * kComputedCellsPerTable);
  const auto start = Clock::now();
  for (int unit = 1; unit <= size.Units; ++unit) {
    second.current = unit;
    for (int table = 1; table <= size.SubTables; ++table) {
      const auto loadStart = Clock::now();
      grids = TypedGrids(1, unit, table);
      loading += Clock::now() - loadStart;
      engine.RunFormulaText(FormulaTextFor(table));
      for (int r = 1; r <= kFormulaRows; ++r)
        for (int c = 1; c <= kFormulaCols; ++c)
          if (r == kFormulaRows || c > kTypedCols)
            result.Cells.push_back({{unit, table, r, c}, stats::mystrtofloat(grids.StringGrid1.Cells(c - 1, r - 1))});
    }
  }
  result.Milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start - loading).count();
  return result;
}

}  // namespace bench
