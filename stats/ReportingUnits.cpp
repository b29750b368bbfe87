/*
 * Maintains the unit rows of the current set's data table and fills them from the common unit list
 * in alldw. Both tables belong to TmainData and are shared, so their cursor, filter and edit state
 * outlast each call. CommonUnitItems produces "number.name" texts, and TakeOver parses the same
 * form back and merges it by number.
 */
#include "stats/ReportingUnits.h"

#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "stats/DataTableLayout.h"
#include "stats/TmainData.h"
#include "stats/UnitNumberRanges.h"

namespace stats {
namespace {

using platform::Gbk;

bool Confirmed(const std::string& question) {
  static const std::string kCaption = Gbk("系统提示");
  return platform::Dialogs().MessageBox(question, kCaption, platform::MessageButtons::OkCancel,
                                        platform::MessageIcon::Warning) == platform::MessageAnswer::Ok;
}

// Whether the current unit is one that deleting must leave: numbered below 1 or the
// summary unit.
bool IsKeptUnit(korvel::TKORVELTable& data) {
  // Reads the current record, so both callers test for an empty table first.
  static const std::string kNumber = Gbk("编号");
  static const std::string kName = Gbk("单位");
  return data.FieldByName(kNumber)->AsInteger() < 1 || data.FieldByName(kName)->AsString() == SummaryUnitName();
}

}  // namespace

ReportingUnits::ReportingUnits(TmainData& main) : main_(main) {}

void ReportingUnits::Show() {
  // A selection may have left the table filtered; the form lists, and adds to, all units.
  main_.data.SetFiltered(false);
  main_.data.First();
}

bool ReportingUnits::Editing() const {
  const platform::TDataSetState state = main_.data.State();
  return state == platform::dsEdit || state == platform::dsInsert;
}

void ReportingUnits::Close() {
  korvel::TKORVELTable& data = main_.data;
  if (!data.Active()) return;
  // A pending edit has to be settled before the table can be judged empty.
  data.CheckBrowseMode();
  if (data.IsEmpty()) AppendSummaryUnit(data);
}

bool ReportingUnits::DeleteCurrent() {
  static const std::string kQuestion =
      Gbk("\r\n 删除单位名将引起本套表中该单位数据的丢失   \r\n\r\n           是否继续进行!?");
  korvel::TKORVELTable& data = main_.data;
  // The order matters: the operator is asked only when there is a row that may be deleted.
  if (data.IsEmpty() || IsKeptUnit(data) || !Confirmed(kQuestion)) return false;
  data.Delete();
  return true;
}

bool ReportingUnits::ClearAll() {
  static const std::string kQuestion =
      Gbk("\r\n 删除全部单位名将引起本套表所有数据的丢失  \r\n\r\n            是否继续进行!?\r\n\r\n");
  if (!Confirmed(kQuestion)) return false;
  korvel::TKORVELTable& data = main_.data;
  // Deletes from the end and stops at the first kept unit it meets: of rows 0, 3 and 7 in that
  // order, 7 and 3 go and 0 ends the loop. Last is called again because each delete moves the
  // cursor.
  for (data.Last(); !data.IsEmpty() && !IsKeptUnit(data); data.Last()) data.Delete();
  return true;
}

std::vector<std::string> ReportingUnits::CommonUnitItems() {
  static const std::string kNumber = Gbk("编号");
  static const std::string kName = Gbk("单位");
  korvel::TKORVELTable& alldw = main_.alldw;
  alldw.Open();
  std::vector<std::string> items;
  for (alldw.First(); !alldw.Eof(); alldw.Next()) {
    const int64_t number = alldw.FieldByName(kNumber)->AsInteger();
    if (number > 0) items.push_back(std::to_string(number) + "." + alldw.FieldByName(kName)->AsString());
  }
  return items;
}

// Existing rows are overwritten, not skipped. A number repeated in items finds the row posted just
// before, so the later name wins. Each item is posted by itself, so an error leaves the earlier
// ones stored.
void ReportingUnits::TakeOver(const std::vector<std::string>& items) {
  static const std::string kNumber = Gbk("编号");
  static const std::string kName = Gbk("单位");
  static const std::string kReporter = Gbk("填报人");
  static const std::string kPhone = Gbk("电话号码");
  static const std::string kContact = Gbk("联系人");
  static const std::string kContactPhone = Gbk("联系电话");
  korvel::TKORVELTable& data = main_.data;
  korvel::TKORVELTable& alldw = main_.alldw;
  alldw.Open();
  for (const std::string& item : items) {
    const size_t dot = item.find('.');
    // Skips an item without a dot or with no name after it, such as "5.".
    if (dot == std::string::npos || dot + 1 == item.size()) continue;
    // Text that is no number becomes 0 and is dropped by the range check.
    const int64_t number = platform::TextToInt(item.substr(0, dot)).value_or(0);
    if (number < 1 || number > kHighestUnitNumber) continue;
    const platform::Variant key(static_cast<int>(number));
    if (data.FindKey({key})) {
      data.Edit();
    } else {
      data.Append();
      data.FieldByName(kNumber)->SetAsInteger(number);
    }
    data.FieldByName(kName)->SetAsString(item.substr(dot + 1));
    const bool known = alldw.FindKey({key});
    // A unit absent from the common list gets an empty reporter and telephone, even when its row
    // held some before.
    data.FieldByName(kReporter)->SetAsString(known ? alldw.FieldByName(kContact)->AsString() : std::string());
    data.FieldByName(kPhone)->SetAsString(known ? alldw.FieldByName(kContactPhone)->AsString() : std::string());
    data.Post();
  }
}

}  // namespace stats
