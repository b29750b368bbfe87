#include "stats/TotalRun.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "stats/DataTableLayout.h"
#include "stats/SubTableRecord.h"
#include "stats/SubTableSum.h"
#include "stats/TmainData.h"
#include "stats/UnitNumberRanges.h"

namespace stats {
namespace {

struct Texts {
  std::string unit = platform::Gbk("单位");
  std::string title = platform::Gbk("表名");
  std::string open = platform::Gbk("《");
  std::string close = platform::Gbk("》");
  std::string targetMissing = platform::Gbk("\r\n    汇总单位查找失败!    \r\n");
  std::string caption = platform::Gbk("系统提示");
};
const Texts& T() {
  static const Texts kTexts;
  return kTexts;
}

// The run's table is closed however the run ends.
class TableOpen {
 public:
  TableOpen(korvel::TKORVELTable& table, const korvel::TKORVELTable& like) : table_(table) {
    table_.Close();
    table_.SetDatabaseName(like.DatabaseName());
    table_.SetTableName(like.TableName());
    table_.SetFiltered(false);
    table_.Open();
  }
  ~TableOpen() { table_.Close(); }
  TableOpen(const TableOpen&) = delete;
  TableOpen& operator=(const TableOpen&) = delete;

 private:
  korvel::TKORVELTable& table_;
};

// The summing as one transaction of the set's folder: other writers wait the moment it
// takes, so its tens of thousands of reads need no read lock and no change check each,
// and the sums are written together at its end.
class RunTransaction {
 public:
  explicit RunTransaction(korvel::TKORVELDatabase& database) : database_(database) { database_.StartTransaction(); }
  ~RunTransaction() {
    try {
      if (database_.InTransaction()) database_.Rollback();
    } catch (...) {
      // Only left without a commit on a failure, which is the one the caller hears of.
    }
  }
  RunTransaction(const RunTransaction&) = delete;
  RunTransaction& operator=(const RunTransaction&) = delete;
  void Commit() { database_.Commit(false); }

 private:
  korvel::TKORVELDatabase& database_;
};

bool FindUnit(korvel::TKORVELTable& table, int64_t number) {
  return number >= 0 && number <= kHighestUnitNumber &&
         table.FindKey({platform::Variant(static_cast<int32_t>(number))});
}

}  // namespace

int64_t TotalTargetNumber(const std::string& item) {
  return platform::TextToInt(std::string_view(item).substr(0, item.find('.'))).value_or(0);
}

TotalRun::Outcome TotalRun::Run(const std::string& targetItem, const TotalRunHooks& hooks) {
  TableOpen open(Table1_, main_.data);
  if (!FindUnit(Table1_, TotalTargetNumber(targetItem))) {
    platform::Dialogs().MessageBox(T().targetMissing, T().caption, platform::MessageButtons::Ok);
    return Outcome::TargetMissing;
  }
  hooks.start(main_.zb.RecordCount() * main_.data.RecordCount());
  RunTransaction transaction(*Table1_.Database());
  std::vector<Summed> sums;
  Outcome outcome = Outcome::Done;
  try {
    for (main_.zb.First(); !main_.zb.Eof(); main_.zb.Next()) {
      std::optional<Summed> summed = SumSubTable(hooks);
      main_.data.First();
      if (!summed) {
        outcome = Outcome::Cancelled;
        break;
      }
      sums.push_back(std::move(*summed));
    }
  } catch (...) {
    // The sub-tables finished before the failure stay summed; the failure is what the
    // caller hears of.
    try {
      SaveSums(sums);
      transaction.Commit();
    } catch (...) {
      // The first failure is the one reported; the transaction rolls back.
    }
    throw;
  }
  SaveSums(sums);
  transaction.Commit();
  return outcome;
}

std::optional<TotalRun::Summed> TotalRun::SumSubTable(const TotalRunHooks& hooks) {
  korvel::TKORVELTable& data = main_.data;
  korvel::TKORVELTable& zb = main_.zb;
  Summed summed;
  summed.number = SubTableNumber(zb);
  summed.size = ReadSubTableSize(zb);
  const std::string title = T().open + zb.FieldByName(T().title)->AsString() + T().close;
  platform::TField* unit = data.FieldByName(T().unit);
  platform::TField* table = data.FieldByName(TableTextFieldName(summed.number));
  platform::TField* appendix =
      summed.size.appendixColumns > 0 ? data.FieldByName(AppendixFieldName(summed.number)) : nullptr;
  // Each unit's texts are read into memory kept from one unit to the next.
  std::string tableText, appendixText;
  platform::TField* status = data.FieldByName(StatusFieldName(summed.number));
  SubTableSum sum(summed.size);
  summed.allChecked = true;
  for (; !data.Eof(); data.Next()) {
    if (hooks.cancelled()) return std::nullopt;
    hooks.step(unit->AsString() + title);
    summed.allChecked = summed.allChecked && status->AsInteger() == 3;
    table->ReadValue(tableText);
    if (appendix != nullptr) appendix->ReadValue(appendixText);
    sum.Add(tableText, appendixText);
  }
  // The target's own load gives the grids their size and the target's remark.
  LoadSubTable(Table1_, summed.number, summed.size, summed.grids);
  sum.WriteInto(summed.grids.StringGrid1, summed.grids.StringGrid2);
  return summed;
}

void TotalRun::SaveSums(const std::vector<Summed>& sums) {
  if (sums.empty()) return;
  // One post for every sub-table: the target is one record.
  Table1_.Edit();
  try {
    // Every source checked: the summary counts as checked too.
    for (const Summed& summed : sums)
      PutSubTable(Table1_, summed.number, summed.size, summed.grids,
                  summed.allChecked ? std::optional<int>(3) : std::nullopt);
    Table1_.Post();
  } catch (...) {
    Table1_.Cancel();
    throw;
  }
}

}  // namespace stats
