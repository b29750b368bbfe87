/*
 * Builds the GBK texts of the statistics table from a unit or sub-table number, converting each
 * fixed word once and keeping it in a function static.
 */
#include "bench/StatsTable.h"

#include <algorithm>

#include "platform/text/Gbk.h"

namespace bench {

TStatsUnit StatsUnitFields(int32_t unit) {
  static const std::string unitWord = platform::Gbk("单位");
  static const std::string reporter = platform::Gbk("张三");
  const std::string number = std::to_string(unit);
  // Zeros pad the number to seven digits, so unit 42 gives "010-60000042"; the min keeps the
  // unsigned subtraction from wrapping for longer numbers.
  return {unitWord + number, reporter, "010-6" + std::string(7 - std::min<size_t>(number.size(), 7), '0') + number};
}

std::string StatsFieldName(const char* utf8Name) { return platform::Gbk(utf8Name); }

std::string StatsTableFieldName(int32_t subTable) {
  static const std::string table = platform::Gbk("表");
  return table + std::to_string(subTable);
}

std::string StatsStatusFieldName(int32_t subTable) {
  static const std::string table = platform::Gbk("表");
  static const std::string status = platform::Gbk("标志");
  return table + std::to_string(subTable) + status;
}

}  // namespace bench
