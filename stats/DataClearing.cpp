/*
 * Empties table texts and appendices in the rows of main's `data` and sets their statuses.
 * ClearChosenSubTables and ClearReportSets both end in ClearUnits, which reads the sub-table list
 * from `zb` once and passes each row to ClearRow. ClearReportSets does this for several sets by
 * making each the current one in turn, then puts the earlier set back.
 */
#include "stats/DataClearing.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableLayout.h"
#include "stats/TmainData.h"

namespace stats {
namespace {

constexpr int kSetClearedStatus = 0;
constexpr int kSubTableClearedStatus = 9;

// Clears the sub-tables of the data table's current row and posts it.
void ClearRow(korvel::TKORVELTable& data, const std::vector<SubTableEntry>& subTables, int status) {
  data.Edit();
  for (const SubTableEntry& sub : subTables) {
    // A sub-table whose field `data` does not have is passed over, and all changes to a row go out
    // in one Post.
    if (platform::TField* text = data.FindField(TableTextFieldName(sub.number)))
      text->SetAsString(ClearedTableText(text->AsString()));
    if (platform::TField* mark = data.FindField(StatusFieldName(sub.number))) mark->SetAsInteger(status);
    if (sub.appendixColumns <= 0) continue;
    if (platform::TField* appendix = data.FindField(AppendixFieldName(sub.number))) appendix->SetAsString("");
  }
  data.Post();
}

}  // namespace

// Drops everything before the first FF FE pair and keeps the pair with all that follows; a text
// without the pair becomes empty. Clearing a second time changes nothing.
std::string ClearedTableText(const std::string& text) {
  const size_t marker = text.find("\xFF\xFE");
  return marker == std::string::npos ? std::string() : text.substr(marker);
}

std::vector<std::string> ReportSetItems(TmainData& main) {
  static const std::string kGroup = platform::Gbk("归口"), kNumber = platform::Gbk("编号"),
                           kName = platform::Gbk("名称");
  std::vector<std::string> items;
  if (!IsSetNumber(main.setNo())) return items;
  korvel::TKORVELTable& tb = main.tb;
  tb.SetFiltered(false);
  tb.Open();
  tb.SetFilterText("(" + kGroup + "<>0) and (" + kNumber + "=" + main.setNo() + ")");
  tb.SetFiltered(true);
  tb.First();
  if (!tb.IsEmpty()) {
    // The group is read while the set's own record is current; the second filter then widens the
    // list to the sets of that group. A set in group 0 fails the first filter and gives no items.
    const std::string system = std::to_string(tb.FieldByName(kGroup)->AsInteger());
    tb.SetFiltered(false);
    tb.SetFilterText(kGroup + "=" + system);
    tb.SetFiltered(true);
    for (tb.First(); !tb.Eof(); tb.Next())
      items.push_back(tb.FieldByName(kNumber)->AsString() + "." + tb.FieldByName(kName)->AsString());
  }
  tb.SetFiltered(false);
  return items;
}

DataClearing::DataClearing(TmainData& main) : main_(main) {}

void DataClearing::ClearUnits(int status) {
  static const std::string kUnit = platform::Gbk("单位");
  korvel::TKORVELTable& data = main_.data;
  const std::vector<SubTableEntry> subTables = ReadSubTables(main_.zb);
  for (data.First(); !data.Eof(); data.Next()) {
    // Units are reported for the sub-table clear only; when whole sets are cleared,
    // ClearReportSets reports each item instead.
    if (status == kSubTableClearedStatus && onProgress) onProgress(data.FieldByName(kUnit)->AsString());
    ClearRow(data, subTables, status);
  }
}

void DataClearing::ClearChosenSubTables() {
  if (main_.data.Active() && main_.zb.Active()) ClearUnits(kSubTableClearedStatus);
}

void DataClearing::ClearReportSets(const std::vector<std::string>& items) {
  const std::string setNo = main_.setNo();
  const std::string caption = main_.setCaption();
  // Runs after the last item and also before an exception is passed on, so a failed clear does not
  // leave another set current. It needs the copies above because the loop overwrites the number
  // and caption.
  const auto restore = [&] {
    main_.settings().setNo = setNo;
    main_.syswrite(caption);
    main_.star_bb();
  };
  try {
    for (const std::string& item : items) {
      const size_t dot = item.find('.');
      // "3.Name" makes "3" the set number, stored before syswrite gets the caption "(3.Name)".
      main_.settings().setNo = dot == std::string::npos ? std::string() : item.substr(0, dot);
      main_.syswrite("(" + item + ")");
      if (onProgress) onProgress(item);
      if (main_.data.Active() && main_.zb.Active()) ClearUnits(kSetClearedStatus);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace stats
