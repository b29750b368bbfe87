/*
 * Builds the "number.name" texts that selection lists show, by walking engine tables or a DBF file
 * from first record to last. The table functions move the cursor of the table they are given, and
 * some change its filter, so callers share that state with them. FindUnitItems works on the pairs
 * UnitItemsOf returns and needs no table.
 */
#include "stats/ExchangeLists.h"

#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "platform/text/NumberText.h"
#include "stats/DbaseReader.h"
#include "stats/UnitNumberRanges.h"

namespace stats {

std::vector<std::pair<int, std::string>> UnitItemsOf(korvel::TKORVELTable& table) {
  static const std::string kNumber = platform::Gbk("编号");
  static const std::string kUnit = platform::Gbk("单位");
  table.SetFiltered(false);
  std::vector<std::pair<int, std::string>> units;
  for (table.First(); !table.Eof(); table.Next())
    units.emplace_back(table.FieldByName(kNumber)->AsInteger(),
                       table.FieldByName(kNumber)->AsString() + "." + table.FieldByName(kUnit)->AsString());
  // Leaves the cursor on the first row instead of at the end.
  table.First();
  return units;
}

std::vector<std::string> SetItemsOfSystem(korvel::TKORVELTable& tb, const std::string& systemNumber) {
  static const std::string kFilter = platform::Gbk("归口=");
  static const std::string kNumber = platform::Gbk("编号");
  static const std::string kName = platform::Gbk("名称");
  std::vector<std::string> items;
  tb.SetFiltered(false);
  tb.Open();
  // Only the parsed integer goes into the filter expression, never the text itself. A text that is
  // no integer gives an empty list, with the table open and unfiltered.
  const std::optional<int64_t> system = platform::TextToInt(systemNumber);
  if (!system) return items;
  tb.SetFilterText(kFilter + std::to_string(*system));
  tb.SetFiltered(true);
  for (tb.First(); !tb.Eof(); tb.Next())
    items.push_back(tb.FieldByName(kNumber)->AsString() + "." + tb.FieldByName(kName)->AsString());
  tb.SetFiltered(false);
  return items;
}

// Unlike UnitItemsOf, this leaves the filter as it finds it, so a filter that is on limits the
// list.
std::vector<std::string> SubTableItemsOf(korvel::TKORVELTable& zb) {
  static const std::string kNumber = platform::Gbk("编号");
  static const std::string kTitle = platform::Gbk("表名");
  std::vector<std::string> items;
  for (zb.First(); !zb.Eof(); zb.Next())
    items.push_back(zb.FieldByName(kNumber)->AsString() + "." + zb.FieldByName(kTitle)->AsString());
  zb.First();
  return items;
}

std::vector<std::string> DosSetItemsOf(const std::string& winPath) {
  static const std::string kFolder = platform::Gbk("目录");
  static const std::string kName = platform::Gbk("表名");
  std::vector<std::string> items;
  DbaseReader reader;
  if (!reader.open_database(winPath)) return items;
  // The count is tested before each read; a failed read ends the list and keeps the items gathered
  // so far.
  for (int64_t i = 0; i < reader.databse_recordcount() && reader.read_database(); ++i)
    items.push_back(reader.fieldbyname(kFolder) + "." + reader.fieldbyname(kName));
  return items;
}

std::vector<std::string> FindUnitItems(const std::vector<std::pair<int, std::string>>& units,
                                       const std::string& input) {
  const std::string expanded(platform::TrimText(searfx(input)));
  const bool byNumbers = !expanded.empty() && expanded.front() >= '0' && expanded.front() <= '9';
  // Commas on both ends make each number match whole: in ",1,12," unit 12 is found by ",12,",
  // while unit 2 is not, as ",2," does not occur.
  const std::string framed = "," + expanded + ",";
  std::vector<std::string> found;
  for (const auto& [number, item] : units) {
    // The name search uses the input as typed, neither expanded nor trimmed.
    const bool match = byNumbers ? framed.find("," + std::to_string(number) + ",") != std::string::npos
                                 : platform::GbkContains(item, input);
    if (match) found.push_back(item);
  }
  return found;
}

}  // namespace stats
