/*
 * Lists units for selection, marks the chosen ones and builds the texts of their cover pages. The
 * three functions work through the state of main's `data` table and build on each other in order:
 * CoverUnitItems drops the filter and clears the marks, ChooseCoverUnits sets marks and filters on
 * them, and CoverPages walks the rows the filter leaves. Texts common to the pages are gathered
 * once, from the settings and the current set's record in `tb`.
 */
#include "stats/CoverUnits.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/text/Gbk.h"
#include "stats/CoverText.h"
#include "stats/TmainData.h"

namespace stats {
namespace {

// The data table's fields the cover uses.
struct DataFields {
  std::string number = platform::Gbk("编号");
  std::string unit = platform::Gbk("单位");
  std::string selected = platform::Gbk("选择标志");
  std::string phone = platform::Gbk("电话号码");
};
const DataFields& F() {
  static const DataFields kFields;
  return kFields;
}

}  // namespace

std::vector<std::string> CoverUnitItems(TmainData& main) {
  korvel::TKORVELTable& data = main.data;
  // With a filter still on, the rows it hides would be neither listed nor reset, and their old
  // marks would join the next choice.
  data.SetFiltered(false);
  data.Open();
  std::vector<std::string> items;
  for (data.First(); !data.Eof(); data.Next()) {
    items.push_back(data.FieldByName(F().number)->AsString() + "." + data.FieldByName(F().unit)->AsString());
    data.Edit();
    data.FieldByName(F().selected)->SetAsBoolean(false);
    data.Post();
  }
  return items;
}

bool ChooseCoverUnits(TmainData& main, const std::vector<std::string>& chosenItems) {
  if (chosenItems.empty()) return false;
  korvel::TKORVELTable& data = main.data;
  for (const std::string& item : chosenItems) {
    // The item "12.Name" gives "12"; only the first dot splits, so the unit's name may contain
    // dots. An item whose number std::stoi rejects or finds out of range is skipped, as is a
    // number no row has.
    const std::string number = item.substr(0, item.find('.'));
    int32_t value = 0;
    try {
      value = std::stoi(number);
    } catch (const std::exception&) {
      continue;
    }
    if (!data.FindKey({platform::Variant(value)})) continue;
    data.Edit();
    data.FieldByName(F().selected)->SetAsBoolean(true);
    data.Post();
  }
  // The filter expression is just the boolean field's name. It goes on after the marking is done,
  // and the result is true even if no item matched a row.
  data.SetFilterText(F().selected);
  data.SetFiltered(true);
  data.First();
  return true;
}

std::vector<CoverPage> CoverPages(TmainData& main, int currentYear, std::string& error) {
  static const std::string kSecret = platform::Gbk("秘密");
  static const std::string kNotAYear = platform::Gbk("起止日期的年份不是数字");
  const platform::Settings& settings = main.settings();
  const std::optional<std::string> year = CoverYearLine(settings.periodTo, currentYear);
  if (!year) {
    error = "'" + settings.periodTo + "' " + kNotAYear;
    return {};
  }
  CoverPage base;
  base.secrecy = kSecret;
  base.year = *year;
  base.coverDate = settings.coverDate;
  base.submitDate = settings.submitDate;
  base.body1Top = 602;
  base.body2Top = 629;
  korvel::TKORVELTable& tb = main.tb;
  // The number becomes part of a filter expression, so it must pass IsSetNumber first. Without
  // such a number or a matching record the pages keep the defaults set above and have no titles or
  // bodies.
  if (IsSetNumber(settings.setNo)) {
    tb.SetFiltered(false);
    tb.Open();
    tb.SetFilterText(F().number + "=" + settings.setNo);
    tb.SetFiltered(true);
    tb.First();
    if (!tb.IsEmpty()) {
      const auto text = [&](const char* name) { return tb.FieldByName(platform::Gbk(name))->AsString(); };
      base.title1 = text("封面标题1");
      base.title2 = text("封面标题2");
      if (!text("套表范围").empty()) base.scope = "(" + text("套表范围") + ")";
      if (!text("密级").empty()) base.secrecy = text("密级");
      const CoverBodies bodies = PlaceCoverBodies(text("制表单位1"), text("制表单位2"), 615);
      base.body1 = bodies.body1;
      base.body2 = bodies.body2;
      base.body1Top = bodies.top1;
      base.body2Top = bodies.top2;
      base.showBody1 = bodies.show1;
      base.showBody2 = bodies.show2;
      base.showMark = bodies.showMark;
      base.markLeft = bodies.markLeft;
    }
  }
  std::vector<CoverPage> pages;
  korvel::TKORVELTable& data = main.data;
  for (data.First(); !data.Eof(); data.Next()) {
    CoverPage page = base;
    page.phone = data.FieldByName(F().phone)->AsString();
    if (page.phone.empty()) page.phone = settings.phone;
    page.unit = CoverUnitLine(data.FieldByName(F().unit)->AsString(), settings.reportUnit);
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace stats
