#pragma once
// Statistics data folders as the statistics program leaves them, for the comparison
// tool's tests: an installation whose data\<set> folders hold the sets' sub-table
// definitions and data tables (made at release 3.24, as that program runs), with the
// summary unit 0 and the units given, their sub-table texts written as stored.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/storage/TDataSession.h"
#include "platform/dataset/Variant.h"
#include "platform/text/Gbk.h"
#include "stats/StatsInstallation.h"
#include "stats/tests/SetDataFixture.h"

namespace tools::compare::fixtures {

struct StatsUnit {
  int number = 0;
  std::string name, reporter, phone;           // GBK
  std::map<int, std::string> tables;           // 表n
  std::map<int, std::string> appendixes;       // 附表n
  std::map<int, int> marks;                    // 表n标志
};

struct StatsSet {
  std::string set;
  int subTables = 0;  // sub-tables 1 to this, each with appendix columns
  std::vector<StatsUnit> units;
};

// Makes the installation `exeDir` (Windows form, trailing "\") with the sets. The
// engine is started at 3.24 and finished again; the caller starts it afterwards.
inline void MakeStatsFolders(const std::string& exeDir, const std::vector<StatsSet>& sets) {
  using platform::Gbk;
  korvel::SetEngineRelease(korvel::EngineRelease::R324);
  korvel::InitializeEngine();
  stats::StatsInstallation(exeDir).Complete();
  korvel::FinalizeEngine();
  korvel::InitializeKORVELTb();
  {
    stats::TmainData main(exeDir, 3);
    for (const StatsSet& set : sets) {
      std::vector<stats::fixtures::SubTableDefinition> definitions;
      for (int n = 1; n <= set.subTables; ++n) definitions.push_back({n, Gbk("表") + std::to_string(n), 2, 2, 1});
      std::vector<stats::fixtures::UnitRow> rows;
      for (const StatsUnit& unit : set.units) rows.push_back({unit.number, unit.name, unit.reporter, unit.phone});
      stats::fixtures::MakeSetData(main, set.set, definitions, rows);
      for (const StatsUnit& unit : set.units) {
        if (!main.data.FindKey({platform::Variant(static_cast<int32_t>(unit.number))})) throw std::runtime_error("unit");
        main.data.Edit();
        for (const auto& [n, text] : unit.tables) main.data.FieldByName(Gbk("表") + std::to_string(n))->SetAsString(text);
        for (const auto& [n, text] : unit.appendixes)
          main.data.FieldByName(Gbk("附表") + std::to_string(n))->SetAsString(text);
        for (const auto& [n, mark] : unit.marks)
          main.data.FieldByName(Gbk("表") + std::to_string(n) + Gbk("标志"))->SetAsInteger(mark);
        main.data.FieldByName(Gbk("选择标志"))->SetAsBoolean(true);
        main.data.Post();
      }
    }
  }
  korvel::FinalizeKORVELTb();
  korvel::SetEngineRelease(korvel::EngineRelease::R312);
}

}  // namespace tools::compare::fixtures
