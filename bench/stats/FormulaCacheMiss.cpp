// The table cache's misses on a real report set: the set's zb and data made by the
// rebuild, the lookup tables opened by the first reference, then one miss per unit
// on tables that stay open.
#include <chrono>
#include <filesystem>

#include "bench/stats/FormulaWorkload.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "stats/CalcCache.h"
#include "stats/DataTableRebuild.h"
#include "stats/ZbTable.h"

namespace bench {

namespace {

// Writes one zb row per sub-table, builds data from them through DataTableRebuild, then adds one
// numbered row per unit. No sub-table text is written into those rows.
void MakeSecondSet(const std::string& exeDir, const TFormulaSize& size) {
  using platform::Gbk;
  const std::string setNo = std::to_string(kSecondSet);
  korvel::TKORVELTable zb, data, tmp;
  data.SetTableName("data.dat");
  tmp.SetTableName("tmp");
  stats::CreateZbTable(zb, exeDir, setNo);
  for (int table = 1; table <= size.SubTables; ++table) {
    zb.Append();
    zb.FieldByName(Gbk("编号"))->SetAsInteger(table);
    zb.FieldByName(Gbk("表名"))->SetAsString("T" + std::to_string(table));
    zb.FieldByName(Gbk("表行数"))->SetAsInteger(kFormulaRows);
    zb.FieldByName(Gbk("表栏数"))->SetAsInteger(kFormulaCols);
    zb.Post();
  }
  // The zb rows are posted before this runs. Nothing here opens data, so the Append calls below
  // rely on the state Run leaves it in.
  stats::DataTableRebuild(exeDir + "data\\" + setNo + "\\", zb, data, tmp).Run();
  for (int unit = 1; unit <= size.Units; ++unit) {
    data.Append();
    data.FieldByName(Gbk("编号"))->SetAsInteger(unit);
    data.FieldByName(Gbk("单位"))->SetAsString("U" + std::to_string(unit));
    data.Post();
  }
  // Both tables are closed so that the cache opens them itself and counts those opens.
  data.Close();
  zb.Close();
}

}  // namespace

TCacheMissResult RunCacheMisses(const std::string& linuxFolder, const TFormulaSize& size) {
  korvel::SetEngineRelease(korvel::EngineRelease::R324);
  korvel::InitializeKORVELTb();
  const std::string exeDir = platform::IncludeTrailingBackslash(platform::LinuxPathToWin(linuxFolder));
  MakeSecondSet(exeDir, size);
  TCacheMissResult result;
  {
    // The inner block ends the cache's life before FinalizeKORVELTb is called.
    stats::CalcCache cache(exeDir, [] { return 1; });
    std::string message;
    cache.myload(kSecondSet, 1, 1, message);  // opens the set's tables
    const auto start = std::chrono::steady_clock::now();
    // Table and unit change together, so each call asks for a pair not loaded before. With 30
    // sub-tables unit 1 takes table 2 and unit 30 takes table 1, which avoids the pair (1, 1)
    // already loaded above.
    for (int unit = 1; unit <= size.Units; ++unit)
      if (cache.myload(kSecondSet, unit % size.SubTables + 1, unit, message) != 0) ++result.Loaded;
    result.Milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.TablesOpened = cache.TablesOpened();
  }
  korvel::FinalizeKORVELTb();
  return result;
}

}  // namespace bench
