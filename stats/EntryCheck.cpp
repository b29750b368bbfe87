#include "stats/EntryCheck.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "platform/text/WholeNumber.h"
#include "stats/CalcCache.h"
#include "stats/CalcEngine.h"
#include "stats/CheckRules.h"
#include "stats/DataTableLayout.h"
#include "stats/DatawheState.h"
#include "stats/FormulaText.h"
#include "stats/SubTableRecord.h"
#include "stats/TmainData.h"

namespace stats {

namespace {

// The rule texts of zb, by kind.
const std::string& RuleFieldName(int kind) {
  static const std::string names[] = {platform::Gbk("行校核"), platform::Gbk("列校核"), platform::Gbk("行列校"),
                                      platform::Gbk("表间校")};
  return names[kind];
}

// "\r\n《表名》, 第N表\r\n": the heading of a sub-table in the reports.
std::string SubTableHeading(korvel::TKORVELTable& zb) {
  static const std::string title = platform::Gbk("表名"), number = platform::Gbk("编号"),
                           open = platform::Gbk("《"), close = platform::Gbk("》, 第"), table = platform::Gbk("表");
  return "\r\n" + open + zb.FieldByName(title)->AsString() + close + zb.FieldByName(number)->AsString() + table +
         "\r\n";
}

}  // namespace

const std::string& SoftFailuresNote() {
  static const std::string note =
      platform::Gbk("(注:以下校核式一般情况下要成立,如有特殊情况请在录改中单击鼠标右键填写说明)\r\n");
  return note;
}

void EntryCheck::LendLoadedSubTable(int number) {
  static const std::string kNumber = platform::Gbk("编号");
  korvel::TKORVELTable& data = main_.data;
  // A record being edited may differ from what the file holds.
  if (data.State() != platform::dsBrowse) return;
  const auto set = platform::WholeNumber(main_.setNo());
  if (!set) return;
  cache_.Lend(static_cast<int32_t>(*set), number, dataFields_.Field(data, kNumber)->AsInteger(), data.DatabaseName(),
              grids_);
}

void EntryCheck::SetCancel(std::function<bool()> cancelled) { engine_.SetCancel(std::move(cancelled)); }

bool EntryCheck::Cancelled() const { return engine_.Cancelled(); }

void EntryCheck::KeepRuleTexts(bool keep) {
  runRules_.reset();
  if (keep) runRules_.emplace();
}

const EntryCheck::RuleTextLines& EntryCheck::RuleLines(bool ofRun, int number, int kind, RuleTextLines& read) {
  korvel::TKORVELTable& zb = main_.zb;
  const auto readLines = [this, &zb](int k) {
    const std::string text = zbFields_.Field(zb, RuleFieldName(k))->AsString();
    return text.empty() ? RuleTextLines() : RuleTextLines(CheckRules::RuleLines(text));
  };
  if (!ofRun || !runRules_) return read = readLines(kind);
  auto [found, added] = runRules_->try_emplace(number);
  if (added)
    for (int k = 0; k < 4; ++k) found->second[k] = readLines(k);
  return found->second[kind];
}

void EntryCheck::StartUnit() {
  unitStatuses_.clear();
  holdingUnitStatuses_ = true;
}

void EntryCheck::WriteUnitStatuses() {
  holdingUnitStatuses_ = false;
  std::vector<HeldStatus> statuses;
  statuses.swap(unitStatuses_);
  WriteStatuses(statuses);
}

void EntryCheck::WriteStatuses(const std::vector<HeldStatus>& statuses) {
  if (statuses.empty()) return;
  korvel::TKORVELTable& data = main_.data;
  // A record edited already may hold changes of its own that the post takes along.
  const bool browsing = data.State() == platform::dsBrowse;
  data.Edit();
  try {
    // The edit has read the record again under its lock: a status it holds already
    // needs no write, and with none to write the cancel gives the lock back as the
    // post would.
    bool changed = !browsing;
    for (const auto& [field, status] : statuses) {
      if (!field->IsNull() && field->AsInteger() == status) continue;
      field->SetAsInteger(status);
      changed = true;
    }
    if (changed) data.Post();
    else data.Cancel();
  } catch (...) {
    data.Cancel();  // the record is not left in edit for the next move or close
    throw;
  }
}

CheckOutcome EntryCheck::Button4Click(CheckSender sender, bool entryMode) {
  static const std::string kNumber = platform::Gbk("编号"), kClean = platform::Gbk("表内校核正确！\r\n");
  korvel::TKORVELTable& data = main_.data;
  korvel::TKORVELTable& zb = main_.zb;
  if (sender == CheckSender::CheckButton) my_svld(data, zb, true, grids_);
  const int number = zbFields_.Field(zb, kNumber)->AsInteger();
  if (sender == CheckSender::None) {
    // The check of all tables empties the cache once per unit: the unit's sub-tables,
    // each loaded once here, serve the inter-table rules of its later sub-tables. The
    // one checked is lent to the cache in the grids; the load goes aside first, so
    // that a failed one leaves the grids and the cache as they were.
    LoadSubTable(data, number, ReadSubTableSize(zb, zbFields_), loading_, dataFields_);
    cache_.TakeLent();
    std::swap(grids_, loading_);
    LendLoadedSubTable(number);
  } else {
    cache_.initcache();
  }
  engine_.SetGrids(grids_);
  CheckRules rules(engine_, grids_, &plans_);
  rules.HoldListing();
  std::string hard, soft;
  // Evaluates one kind into the reports; true when no hard rule of it failed.
  const auto checkKind = [&](int kind) {
    RuleTextLines read;
    const RuleTextLines& lines = RuleLines(sender == CheckSender::None, number, kind, read);
    if (!lines) return true;
    const RuleFailures failures = rules.CheckRuleLines(*lines, kind);
    if (!failures.hard.empty()) hard += RuleKindLabel(kind) + failures.hard;
    if (!failures.soft.empty()) soft += RuleKindLabel(kind) + failures.soft;
    return failures.hard.empty();
  };
  for (int kind : {kRowRules, kColumnRules, kCellRules}) checkKind(kind);
  CheckOutcome outcome;
  outcome.status = hard.empty() ? 1 : 0;
  const bool interTableRulesHold = sender != CheckSender::None || checkKind(kInterTableRules);
  rules.MakeHeldListing();  // the engine's listing after a check is what it always was
  if (sender == CheckSender::None) {
    if (interTableRulesHold) outcome.status += 2;
    main_.tb.SetFiltered(false);
  }
  // A check cancelled inside its rules found not all failures: its status stays.
  if (engine_.Cancelled()) {
    cache_.CloseLookupTables();
    return {};
  }
  if (outcome.status == 0) outcome.status = 9;
  if (sender == CheckSender::None && holdingUnitStatuses_ && data.State() == platform::dsBrowse) {
    // The field is found now: one the data table lacks stops the run at this sub-table,
    // as its own write would, and those held before it are written as the unit ends.
    unitStatuses_.emplace_back(dataFields_.Field(data, StatusFieldName(number)), outcome.status);
  } else {
    WriteStatuses({{dataFields_.Field(data, StatusFieldName(number)), outcome.status}});
  }

  outcome.hardRuleFailed = !hard.empty();
  datawhe().lastCheckClean = hard.empty();
  if (entryMode && sender == CheckSender::CheckButton && hard.empty()) hard = kClean;
  if (!hard.empty()) {
    if (sender == CheckSender::None) {
      runReport += SubTableHeading(zb) + hard;
    } else {
      outcome.reportText = hard + (soft.empty() ? std::string() : SoftFailuresNote() + soft);
      outcome.showReport = sender == CheckSender::CheckButton;
    }
  } else if (!soft.empty()) {
    soft = SubTableHeading(zb) + soft;
  }
  softReport += soft;
  cache_.CloseLookupTables();
  return outcome;
}

}  // namespace stats
