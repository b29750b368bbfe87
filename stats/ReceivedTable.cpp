/*
 * Turns one copied table into plain field-name and value pairs, or into a damage code with a GBK
 * line for the operator. ReadReceivedRow lets no engine exception from its reading escape:
 * DamageOfEngineError sorts it into a code. StoreReceivedValues is the second half, run only once
 * the caller has accepted the row, and it does let exceptions through.
 */
#include "stats/ReceivedTable.h"

#include <algorithm>
#include <stdexcept>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"

namespace stats {

const std::string& ReceivedDamageText(ReceivedDamage damage) {
  static const std::string kCut = platform::Gbk("文件不完整或已损坏,可能已被截断!");
  static const std::string kNotATable = platform::Gbk("文件不是套表上报数据表!");
  static const std::string kMismatched = platform::Gbk("文件与同名的索引或备注文件不相符,可能混入了其他套表的文件!");
  static const std::string kForeign = platform::Gbk("文件的数据项与本套表不符,可能是其他套表的上报数据!");
  static const std::string kRows = platform::Gbk("文件不是一个单位的上报数据!");
  static const std::string kUnreadable = platform::Gbk("文件无法读取!");
  static const std::string kNone;
  switch (damage) {
    case ReceivedDamage::Cut: return kCut;
    case ReceivedDamage::NotATable: return kNotATable;
    case ReceivedDamage::Mismatched: return kMismatched;
    case ReceivedDamage::ForeignLayout: return kForeign;
    case ReceivedDamage::RowCount: return kRows;
    case ReceivedDamage::Unreadable: return kUnreadable;
    case ReceivedDamage::None: break;
  }
  return kNone;
}

ReceivedDamage DamageOfEngineError(const std::exception& error) {
  switch (korvel::ErrorCodeOf(error)) {
    case korvel::KORVEL_HEADERCORRUPT: return ReceivedDamage::NotATable;
    case korvel::KORVEL_FILECORRUPT:
    case korvel::KORVEL_READERR: return ReceivedDamage::Cut;
    case korvel::KORVEL_KEYORRECDELETED:
    case korvel::KORVEL_MEMOCORRUPT:
    case korvel::KORVEL_INDEXCORRUPT: return ReceivedDamage::Mismatched;
    default: return ReceivedDamage::Unreadable;
  }
}

ReceivedRow ReadReceivedRow(korvel::TKORVELTable& table, const std::string& folder, const std::string& name,
                            const std::vector<std::string>& localNames, std::optional<int> unitNumber) {
  ReceivedRow row;
  try {
    table.Close();
    table.SetDatabaseName(folder);
    table.SetTableName(name);
    table.Open();
    if (unitNumber) {
      // A missing unit is no damage: the values stay empty and the layout check below is skipped.
      row.unitMissing = !table.FindKey({platform::Variant(static_cast<int32_t>(*unitNumber))});
    } else if (table.RecordCount() != 1) {
      row.damage = ReceivedDamage::RowCount;
    }
    if (row.damage == ReceivedDamage::None && !row.unitMissing) {
      const int last = std::min(static_cast<int>(localNames.size()), table.FieldCount()) - 4;
      // With 12 local names and 10 received fields, last is 10 - 4 = 6, so indexes 2 to 6 are
      // looked up. With fewer than six fields on either side the loop does not run, and the table
      // counts as foreign.
      for (int i = 2; i <= last; ++i)
        if (const platform::TField* source = table.FindField(localNames[static_cast<size_t>(i)]))
          row.values.emplace_back(localNames[static_cast<size_t>(i)], source->AsVariant());
      // A table that opens but holds none of the set's fields belongs elsewhere.
      if (row.values.empty()) row.damage = ReceivedDamage::ForeignLayout;
    }
  } catch (const std::exception& error) {
    row.damage = DamageOfEngineError(error);
    // Drops the values gathered before the error, so a damaged row carries none.
    row.values.clear();
  }
  try {
    table.Close();
  } catch (const std::exception&) {
  }
  return row;
}

// A throw part way leaves the earlier values in the record being edited, so the caller must cancel
// that edit.
void StoreReceivedValues(korvel::TKORVELTable& target, const ReceivedValues& values) {
  for (const auto& [fieldName, value] : values) target.FieldByName(fieldName)->SetAsVariant(value);
}

}  // namespace stats
