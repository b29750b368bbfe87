/*
 * Turns set, year and unit values into statements on the set's own Data table and hands the
 * answers back as plain text. The connection is asked of the callback for each query, so the
 * object keeps none itself. The set number becomes part of the table name, where quoting cannot
 * help, so the methods that run a statement first check it for digits; years and names go through
 * QuoteText.
 */
#include "tools/compare/CompareParameters.h"

#include <utility>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/files/WholeFile.h"
#include "platform/settings/SettingsFile.h"
#include "platform/text/DecimalDigits.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextLines.h"
#include "tools/compare/CDataOperate.h"

namespace tools::compare {

namespace {

using platform::Gbk;
using platform::access::QuoteText;

// " Where 统计年度='y' and 套表编号='s'" of the set's year table.
std::string YearOfSetSql(const std::string& set, const std::string& year) {
  // The set number is used twice, bare in the table name and quoted as a value: set 6 reads Data6
  // where 套表编号='6'.
  return " From Data" + set + Gbk(" Where 统计年度=") + QuoteText(year) + Gbk(" and 套表编号=") + QuoteText(set);
}

}  // namespace

CompareParameters::CompareParameters(std::string exeDir, ConnectionSource connection)
    : exeDir_(std::move(exeDir)), connection_(std::move(connection)) {}

CurrentSet CompareParameters::LoadCurrentSet() const {
  std::string bytes;
  if (!platform::ReadWholeFile(platform::SettingsFile(exeDir_).DataPath(), bytes)) return {};
  const std::vector<std::string> lines = platform::SplitTextLines(bytes);
  // The size is tested first, so lines[1] is read only when it exists.
  if (lines.size() < 2 || !platform::AllDecimalDigits(lines[1])) return {};
  // The order turns round here: the file has the caption first, CurrentSet the number.
  return {lines[1], lines[0]};
}

bool CompareParameters::SaveCurrentSet(const CurrentSet& set, std::string& error) const {
  platform::Settings settings;
  settings.setCaption = set.caption;
  settings.setNo = set.number;
  return platform::SettingsFile(exeDir_).Rewrite(settings, platform::SettingsPart::CurrentSet, error, 2);
}

std::vector<std::string> CompareParameters::Years(const std::string& set) const {
  std::vector<std::string> years;
  if (!platform::AllDecimalDigits(set)) return years;
  auto query = CDataOperate::OpenQuery(connection_(), Gbk("Select distinct 统计年度 From Data") + set +
                                                          Gbk(" Order By 统计年度 desc"));
  // A query that did not open gives the same empty list as a missing set.
  if (!query) return years;
  for (query->First(); !query->Eof(); query->Next()) years.push_back(query->Fields(0)->AsString());
  return years;
}

std::string CompareParameters::UnitName(const std::string& set, const std::string& year,
                                        const std::string& number) const {
  if (!platform::AllDecimalDigits(set) || !platform::AllDecimalDigits(number)) return std::string();
  // The unit number is compared as a bare number, which is why it had to pass the digit check
  // above.
  return CDataOperate::QueryString(connection_(), Gbk("Select 单位") + YearOfSetSql(set, year) + Gbk(" and 编号=") + number);
}

std::string CompareParameters::UnitNumberByName(const std::string& set, const std::string& year,
                                                const std::string& name) const {
  if (!platform::AllDecimalDigits(set)) return std::string();
  return CDataOperate::QueryString(connection_(), Gbk("Select 编号 From Data") + set + Gbk(" Where 单位=") +
                                                      QuoteText(name) + Gbk(" and 统计年度=") + QuoteText(year) +
                                                      Gbk(" and 套表编号=") + QuoteText(set));
}

std::string CompareParameters::UnitListSql(const std::string& set, const std::string& year,
                                           const std::string& filter) {
  std::string sql = Gbk("Select 编号,单位") + YearOfSetSql(set, year);
  // The parentheses keep the "or" within the year and set conditions; without them a name match
  // would bring in units of other years. The filter 12 finds numbers that begin with 12 and names
  // that contain it.
  if (!filter.empty())
    sql += Gbk(" and (编号 like ") + QuoteText(filter + "%") + Gbk(" or 单位 like ") + QuoteText("%" + filter + "%") + ")";
  return sql + Gbk(" order by 编号");
}

UnitMatch MatchUnitA(const CompareParameters& parameters, const std::string& set, const std::string& yearA,
                     const std::string& yearB, const std::string& numberB) {
  UnitMatch match;
  if (numberB.empty()) return match;
  match.nameB = parameters.UnitName(set, yearB, numberB);
  // Without a name there is nothing to search for in year A, so the match stays empty on that
  // side.
  if (match.nameB.empty()) return match;
  match.numberA = parameters.UnitNumberByName(set, yearA, match.nameB);
  // The search was for exactly this name, so it is copied rather than queried again; when year A
  // has no such unit, both its fields stay empty.
  if (!match.numberA.empty()) match.nameA = match.nameB;
  return match;
}

}  // namespace tools::compare
