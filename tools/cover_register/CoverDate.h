#pragma once
// The cover's sending date: typed as year 年 month 月 day 日 (or eight digits), stored
// in 封面信息.报出时间 as eight digits and in the statistics program's settings line 6
// as year 年 month 月 day 日. Only a text that splits into four, two and two digits
// naming a day of the calendar, the placeholder or nothing is stored: any other text
// is refused and the stored date stays as it was.

#include <optional>
#include <string>

namespace tools::cover_register {

// What the date edit shows for "no date" ("xxxx年xx月xx日", GBK).
const std::string& CoverDatePlaceholder();

struct CoverDate {
  std::string stored;        // 报出时间: eight digits, eight "x" or empty
  std::string settingsLine;  // line 6 of the settings file
};

// The date to store for the typed text, or nothing when the text is no date.
std::optional<CoverDate> SplitCoverDate(const std::string& typed);

// What the date edit shows for a stored 报出时间.
std::string CoverDateText(const std::string& stored);

}  // namespace tools::cover_register
