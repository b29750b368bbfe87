#include "stats/TotalRun.h"

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/DialogService.h"
#include "platform/Gbk.h"
#include "platform/NumberText.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "stats/DataTableLayout.h"
#include "stats/SubTableRecord.h"
#include "stats/SubTableSum.h"
#include "stats/TmainData.h"
#include "stats/UnitNumberRanges.h"

namespace stats {
namespace {

struct Texts {
  std::string number = platform::Gbk("编号");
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

// One sub-table's summing as one transaction of the set's folder: its save and its
// status are written together or not at all, other writers wait the moment it takes,
// and its thousands of reads need no read lock and no change check each.
class SubTableTransaction {
 public:
  explicit SubTableTransaction(korvel::TKORVELDatabase& database) : database_(database) {
    database_.StartTransaction();
  }
  ~SubTableTransaction() {
    if (database_.InTransaction()) database_.Rollback();
  }
  SubTableTransaction(const SubTableTransaction&) = delete;
  SubTableTransaction& operator=(const SubTableTransaction&) = delete;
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
  main_.zb.First();
  for (; !main_.zb.Eof(); main_.zb.Next()) {
    SubTableTransaction transaction(*Table1_.Database());
    const bool finished = SumSubTable(hooks);
    if (finished) transaction.Commit();
    main_.data.First();
    if (!finished) return Outcome::Cancelled;
  }
  return Outcome::Done;
}

bool TotalRun::SumSubTable(const TotalRunHooks& hooks) {
  korvel::TKORVELTable& data = main_.data;
  korvel::TKORVELTable& zb = main_.zb;
  const int number = zb.FieldByName(T().number)->AsInteger();
  const SubTableSize size = ReadSubTableSize(zb);
  const std::string title = T().open + zb.FieldByName(T().title)->AsString() + T().close;
  platform::TField* unit = data.FieldByName(T().unit);
  platform::TField* table = data.FieldByName(TableTextFieldName(number));
  platform::TField* appendix = size.appendixColumns > 0 ? data.FieldByName(AppendixFieldName(number)) : nullptr;
  platform::TField* status = data.FieldByName(StatusFieldName(number));
  SubTableSum sum(size);
  bool allChecked = true;
  for (; !data.Eof(); data.Next()) {
    if (hooks.cancelled()) return false;
    hooks.step(unit->AsString() + title);
    allChecked = allChecked && status->AsInteger() == 3;
    sum.Add(table->AsString(), appendix ? appendix->AsString() : std::string());
  }
  // The target's own load gives the grids their size and keeps its remark.
  SubTableGrids target;
  my_svld(Table1_, zb, false, target);
  sum.WriteInto(target.StringGrid1, target.StringGrid2);
  // Every source checked: the summary counts as checked too.
  SaveSubTable(Table1_, zb, target, allChecked ? std::optional<int>(3) : std::nullopt);
  return true;
}

}  // namespace stats
