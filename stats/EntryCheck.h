#pragma once
// The check of one unit's sub-table (the entry form's 校核): evaluates the sub-table's
// rules of the four kinds on the grids, writes its status 表N标志 and builds the hard
// and soft reports. The entry form checks the in-table rules (行校核, 列校核, 行列校)
// and writes 1 or 9; the check of all tables adds the inter-table rules (表间校) and
// writes 3 (all hold), 1 (only the inter-table rules fail), 2 (only the in-table rules
// fail) or 9 (both fail).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "stats/CheckRules.h"
#include "stats/KeptFieldIndex.h"
#include "stats/SubTableGrids.h"

namespace stats {

class CalcCache;
class CalcEngine;
class TmainData;

// Who asks for the check.
enum class CheckSender {
  CheckButton,          // 校核: save first, report shown
  PreviousTableButton,  // the quiet check after the moves' and 存退's own save
  None,                 // the check of all tables: load first, inter-table rules too
};

struct CheckOutcome {
  bool hardRuleFailed = false;
  int status = 0;           // the value written to 表N标志
  std::string reportText;   // with a sender and a hard failure: the report window's text
  bool showReport = false;  // the check button shows reportText
};

class EntryCheck {
 public:
  // `grids`: the entry form's hidden grids, which the engine reads references through.
  EntryCheck(TmainData& main, CalcEngine& engine, CalcCache& cache, SubTableGrids& grids)
      : main_(main), engine_(engine), cache_(cache), grids_(grids) {}

  // Checks the current sub-table (zb) of the current unit (data). `entryMode`: the
  // entry form is in 录改, where a clean check says so.
  CheckOutcome Button4Click(CheckSender sender, bool entryMode = true);

  // The check of all tables' cancel, asked inside long rule lists: a check cancelled
  // there writes no status.
  void SetCancel(std::function<bool()> cancelled);
  bool Cancelled() const;

  // While kept, a check of all tables reads each sub-table's four rule texts once: the
  // definitions do not change while it runs. Turned on or off, what was read is let go,
  // so that the next run checks the rules as they are written then.
  void KeepRuleTexts(bool keep);

  // The check of all tables begins a unit: the statuses of its sub-tables are held
  // until WriteUnitStatuses writes them together, in one edit of the unit's record.
  void StartUnit();
  // Writes the statuses held since StartUnit (those the record holds already are
  // left) and holds no more; the check of all tables calls it however a unit ends.
  void WriteUnitStatuses();

  // The soft failures of the checks so far, each sub-table under its heading; the
  // check of all tables empties it for every unit.
  std::string softReport;
  // The report of the check of all tables: a check without sender appends the
  // sub-table's hard failures under its heading.
  std::string runReport;

 private:
  // The lines of the rule text of `kind` of zb's sub-table `number` (nullopt for an
  // empty text): kept for a check of the run (`ofRun`) while texts are kept, else read
  // into `read`.
  using RuleTextLines = std::optional<std::vector<std::string>>;
  const RuleTextLines& RuleLines(bool ofRun, int number, int kind, RuleTextLines& read);
  // Writes each status to its field (表N标志) of the current record in one
  // edit, leaving those the record holds.
  // A sub-table's status field of the data table and the status to write in it.
  using HeldStatus = std::pair<platform::TField*, int>;
  void WriteStatuses(const std::vector<HeldStatus>& statuses);
  // Lends sub-table `number`, just loaded for the check of all tables, to the cache.
  void LendLoadedSubTable(int number);

  TmainData& main_;
  CalcEngine& engine_;
  CalcCache& cache_;
  SubTableGrids& grids_;
  SubTableGrids loading_;  // a sub-table being loaded for the check of all tables
  RulePlans plans_;  // the rule lines read, kept across checks
  KeptFieldIndex dataFields_, zbFields_;
  // The rule lines of the run, by sub-table number; nullopt when not kept.
  std::optional<std::unordered_map<int, std::array<RuleTextLines, 4>>> runRules_;
  // The statuses of a unit of the check of all tables, held while holdingUnitStatuses_.
  std::vector<HeldStatus> unitStatuses_;
  bool holdingUnitStatuses_ = false;
};

// The note in front of the soft failures: "(注:以下校核式一般情况下要成立,...)" and CR LF.
const std::string& SoftFailuresNote();

}  // namespace stats
