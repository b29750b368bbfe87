/*
 * Turns the rows of `zb` into the field and index definitions of a data table. ReadSubTables
 * yields the entries DefineDataTable walks, and the three name functions fix how a sub-table's
 * fields are spelled. The caller creates and opens the table from these definitions before
 * AppendSummaryUnit can add its row.
 */
#include "stats/DataTableLayout.h"

#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"

namespace stats {

// Moves the cursor of `zb` through all rows and leaves it on the first, so the caller's own
// position is lost; an empty table gives an empty list.
std::vector<SubTableEntry> ReadSubTables(korvel::TKORVELTable& zb) {
  static const std::string kNumber = platform::Gbk("编号");
  static const std::string kTitle = platform::Gbk("表名");
  static const std::string kAppendix = platform::Gbk("附表栏数");
  std::vector<SubTableEntry> entries;
  zb.First();
  while (!zb.Eof()) {
    entries.push_back({static_cast<int>(zb.FieldByName(kNumber)->AsInteger()), zb.FieldByName(kTitle)->AsString(),
                       static_cast<int>(zb.FieldByName(kAppendix)->AsInteger())});
    zb.Next();
  }
  zb.First();
  return entries;
}

std::string TableTextFieldName(int number) {
  static const std::string kTable = platform::Gbk("表");
  return kTable + std::to_string(number);
}

std::string AppendixFieldName(int number) {
  static const std::string kAppendix = platform::Gbk("附表");
  return kAppendix + std::to_string(number);
}

std::string StatusFieldName(int number) {
  static const std::string kMark = platform::Gbk("标志");
  return TableTextFieldName(number) + kMark;
}

const std::string& SummaryUnitName() {
  static const std::string kName = platform::Gbk("统计汇总");
  return kName;
}

void AppendSummaryUnit(korvel::TKORVELTable& table) {
  table.Append();
  table.FieldByName(platform::Gbk("单位"))->SetAsString(SummaryUnitName());
  table.FieldByName(platform::Gbk("编号"))->SetAsInteger(0);
  table.Post();
}

void DefineDataTable(korvel::TKORVELTable& table, const std::vector<SubTableEntry>& subTables) {
  using namespace platform;
  static const std::string kNumber = Gbk("编号");
  table.FieldDefs().Clear();
  table.IndexDefs().Clear();
  table.FieldDefs().Add(kNumber, ftWord);
  table.FieldDefs().Add(Gbk("单位"), ftString, 32);
  for (const SubTableEntry& entry : subTables) {
    table.FieldDefs().Add(TableTextFieldName(entry.number), ftMemo);
    // With a count of 0 the field does not exist, so code using 附表N must check the count or look
    // for the field first.
    if (entry.appendixColumns > 0) table.FieldDefs().Add(AppendixFieldName(entry.number), ftMemo);
    table.FieldDefs().Add(StatusFieldName(entry.number), ftWord);
  }
  table.FieldDefs().Add(Gbk("填报人"), ftString, 8);
  table.FieldDefs().Add(Gbk("电话号码"), ftString, 16);
  table.FieldDefs().Add(Gbk("选择标志"), ftBoolean);
  // Unit numbers must be unique, so the table holds at most one unit 0.
  table.IndexDefs().Add(kNumber, kNumber, ixPrimary | ixUnique);
}

}  // namespace stats
