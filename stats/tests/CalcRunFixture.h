#pragma once
// A report set ready for a run over its units (calculation or check): the grids,
// the cache of other sets' cells keyed by the current unit's 编号, the calculation
// engine, the run's recorded hooks and its report.

#include <memory>
#include <string>
#include <vector>

#include "stats/CalcCache.h"
#include "stats/CalcEngine.h"
#include "stats/SubTableRecord.h"
#include "stats/tests/RecordedRun.h"
#include "stats/tests/SetDataFixture.h"

namespace stats::fixtures {

class CalcRunFixture : public SetDataFixture {
 protected:
  void TearDown() override {
    engine.reset();
    cache.reset();
    SetDataFixture::TearDown();
  }

  // Makes the cache and the engine once the set's tables hold what the test needs.
  void MakeCalc() {
    cache = std::make_unique<CalcCache>(Main().exeDir(),
                                        [this] { return data().FieldByName(platform::Gbk("编号"))->AsInteger(); });
    engine = std::make_unique<CalcEngine>(grids, cache.get());
  }

  // The stored status (表<n>标志) of unit `unit`'s sub-table `table`.
  int Status(int unit, int table) {
    GoTo(data(), unit);
    return data().FieldByName(platform::Gbk("表" + std::to_string(table) + "标志"))->AsInteger();
  }

  SubTableGrids grids;
  std::unique_ptr<CalcCache> cache;
  std::unique_ptr<CalcEngine> engine;
  std::string report;
  RecordedRun recorded;
  std::vector<std::string>& labels = recorded.labels;
  int& steps = recorded.steps;
};

}  // namespace stats::fixtures
