/*
 * Times the rebuild of a data table whose definitions have gained one entry, and returns the time
 * with a check value. RunEngineRebuild sets up the engine, writes the definitions and the old
 * rows, runs the rebuild and then counts what the new table holds. SubTables supplies both lists
 * of entries, so they differ only in the last one.
 */
#include "bench/rebuild/EngineRebuild.h"

#include <chrono>
#include <vector>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableRebuild.h"
#include "stats/tests/SubTableFixture.h"

namespace bench {
namespace {

// Numbers start at 1, and every fifth entry ends in 3 instead of 0: with a count of 10, entries 5
// and 10.
std::vector<stats::SubTableEntry> SubTables(int32_t count) {
  std::vector<stats::SubTableEntry> rows;
  for (int32_t n = 1; n <= count; ++n) rows.push_back({n, platform::Gbk("子表") + std::to_string(n), n % 5 == 0 ? 3 : 0});
  return rows;
}

// The table must be defined with as many sub-tables as the inner loop fills, so both use
// size.SubTables.
void MakeOldData(const std::string& folder, const TRebuildSize& size) {
  using platform::Gbk;
  korvel::TKORVELTable old;
  old.SetDatabaseName(folder);
  old.SetTableName("data");
  stats::DefineDataTable(old, SubTables(size.SubTables));
  old.CreateTable();
  old.Open();
  for (int32_t unit = 0; unit < size.Units; ++unit) {
    old.Append();
    old.FieldByName(Gbk("编号"))->SetAsInteger(unit);
    old.FieldByName(Gbk("单位"))->SetAsString(UnitName(unit));
    for (int32_t n = 1; n <= size.SubTables; ++n) {
      old.FieldByName(stats::TableTextFieldName(n))->SetAsString(UnitTableText(unit, n));
      old.FieldByName(stats::StatusFieldName(n))->SetAsInteger(9);
    }
    old.FieldByName(Gbk("填报人"))->SetAsString(UnitReporter(unit));
    old.FieldByName(Gbk("电话号码"))->SetAsString(UnitPhone(unit));
    old.Post();
  }
  old.Close();
}

// Adds 1 per unit and the length of each text: two units with 300 and 280 bytes give 582. Needs an
// open table and moves its cursor.
uint64_t CheckOf(korvel::TKORVELTable& data, int32_t subTables) {
  uint64_t check = 0;
  for (data.First(); !data.Eof(); data.Next()) {
    ++check;
    for (int32_t n = 1; n <= subTables; ++n) check += data.FieldByName(stats::TableTextFieldName(n))->AsString().size();
  }
  return check;
}

}  // namespace

TRebuildResult RunEngineRebuild(const std::string& linuxFolder, const TRebuildSize& size) {
  korvel::SetEngineRelease(korvel::EngineRelease::R324);
  korvel::InitializeKORVELTb();
  const std::string exeDir = platform::IncludeTrailingBackslash(platform::LinuxPathToWin(linuxFolder));
  const std::string folder = exeDir + "data\\1\\";
  TRebuildResult result;
  {
    // The block destroys these tables before FinalizeKORVELTb runs.
    korvel::TKORVELTable zb, data, tmp;
    data.SetTableName("data.dat");
    tmp.SetTableName("tmp");
    stats::fixtures::MakeSubTables(zb, exeDir, "1", SubTables(size.SubTables + 1));
    MakeOldData(folder, size);
    stats::DataTableRebuild rebuild(folder, zb, data, tmp);
    const auto start = std::chrono::steady_clock::now();
    rebuild.Run();
    result.Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Passes the old count, so the added sub-table is not looked up.
    result.Check = CheckOf(data, size.SubTables);
    data.Close();
    zb.Close();
  }
  korvel::FinalizeKORVELTb();
  return result;
}

}  // namespace bench
