#pragma once
// The rebuild of a report set's data table after its sub-table definitions changed,
// without the window: the new table gets the structure of `zb` and every unit of the
// old one with the texts of its sub-tables; a set without a data table gets a new one
// holding only the summary unit 0 "统计汇总".
//
// The old table stays whole until the new one is complete: the old files are first
// copied to the `tmp` files, the new table is built and filled under its own name
// beside them, and only then are the old `data` files deleted and the new table
// renamed to `data`. A process ended at any point leaves `data` with every unit: an
// end inside the final swap is finished by the next rebuild.

#include <functional>
#include <string>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "stats/DataTableLayout.h"

namespace stats {

class DataTableRebuild {
 public:
  // `folder`: the set's folder (Windows form, trailing "\"); `zb`, `data` and `tmp`
  // are the main window's tables of the set.
  DataTableRebuild(std::string folder, korvel::TKORVELTable& zb, korvel::TKORVELTable& data,
                   korvel::TKORVELTable& tmp);

  enum class Outcome {
    NoDefinitions,  // zb has no rows: nothing was done
    Created,        // no old table: a new one with the summary unit
    Rebuilt,        // the units of the old table carried over
    CopyFailed,     // the old files could not be copied (reported); nothing changed
  };

  // Runs the rebuild; `data` is open on the new table afterwards (unless nothing was
  // done). Engine errors pass through; the old table is then still `data`.
  Outcome Run();

  // Told before each sub-table of each unit: the unit's name, "《", the title, "》",
  // and the steps done so far (from 1) of `total`.
  std::function<void(const std::string& label, int step, int total)> OnProgress;

  // The name the new table is built under.
  static const char* const kNewTableName;

 private:
  // The groups of fields of the old table, in field order.
  struct OldGroup {
    int number = 0;
    platform::TField* text = nullptr;
    platform::TField* appendix = nullptr;
    platform::TField* status = nullptr;
  };

  // The fields one unit is copied through, looked up once for the whole copy: a
  // data table has a few hundred fields, and finding each by name for every unit
  // took as long as the copy itself.
  struct CopiedGroup {
    const OldGroup* source = nullptr;
    platform::TField* text = nullptr;
    platform::TField* appendix = nullptr;  // only where the sub-table has appendix columns
    platform::TField* status = nullptr;
  };
  struct CopyPlan {
    platform::TField* oldUnit = nullptr;
    platform::TField* oldNumber = nullptr;
    platform::TField* unit = nullptr;
    platform::TField* number = nullptr;
    platform::TField* selected = nullptr;
    std::vector<CopiedGroup> groups;  // one per sub-table, in the sub-tables' order
    std::vector<std::pair<platform::TField*, platform::TField*>> carried;  // old, new
  };

  bool DataFilesComplete() const;
  void FinishInterruptedSwap();
  bool CopyOldFiles();
  void CreateNewTable(korvel::TKORVELTable& table, const std::vector<SubTableEntry>& subTables);
  void CopyUnits(korvel::TKORVELTable& target, const std::vector<SubTableEntry>& subTables);
  std::vector<OldGroup> OldGroups() const;
  // For each sub-table, the old group its texts come from (or none).
  std::vector<const OldGroup*> SourcesOf(const std::vector<SubTableEntry>& subTables,
                                         const std::vector<OldGroup>& groups) const;
  CopyPlan PlanCopy(korvel::TKORVELTable& target, const std::vector<SubTableEntry>& subTables,
                   const std::vector<const OldGroup*>& sources) const;
  void CopyUnit(korvel::TKORVELTable& target, const std::vector<SubTableEntry>& subTables, const CopyPlan& plan,
                int& step, int total);
  // The old field's value as text, read into `copied_`, whose memory serves unit after
  // unit.
  const std::string& OldValue(platform::TField* field);
  void SwapInNewTable(korvel::TKORVELTable& built);

  std::string folder_;
  korvel::TKORVELTable& zb_;
  korvel::TKORVELTable& data_;
  korvel::TKORVELTable& tmp_;
  std::string copied_;
};

}  // namespace stats
