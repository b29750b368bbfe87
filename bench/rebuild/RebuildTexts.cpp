/*
 * Derives every text from the unit and sub-table numbers alone, so repeated calls give equal texts
 * and check values can be compared.
 */
#include "bench/rebuild/RebuildTexts.h"

#include "platform/text/Gbk.h"

namespace bench {

std::string UnitName(int32_t unit) {
  static const std::string kUnit = platform::Gbk("离退休干部处");
  return kUnit + std::to_string(unit);
}

std::string UnitReporter(int32_t unit) {
  static const std::string kReporter = platform::Gbk("张三");
  return kReporter + std::to_string(unit % 100);
}

std::string UnitPhone(int32_t unit) { return "010-6" + std::to_string(1000000 + unit); }

// Ten rows end in ';', each with six cells parted by ','. The unsigned arithmetic wraps, and a
// value divisible by 3 leaves its cell empty. Unit 0, sub-table 1 starts with 2248298404, giving
// "3404".
std::string UnitTableText(int32_t unit, int32_t subTable) {
  static const std::string kRemark = std::string("\xFF\xFE", 2) + platform::Gbk("补充资料：无");
  std::string text;
  uint32_t value = static_cast<uint32_t>(unit) * 2654435761u + static_cast<uint32_t>(subTable) * 40503u;
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 6; ++column) {
      if (column > 0) text += ',';
      value = value * 1103515245u + 12345u;
      if (value % 3 != 0) text += std::to_string(value % 5000);
    }
    text += ';';
  }
  if ((unit + subTable) % 4 == 0) text += kRemark;
  return text;
}

}  // namespace bench
