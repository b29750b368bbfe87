#include "engine/expr/CurrentStoredDateTime.h"

#include <chrono>
#include <ctime>

namespace korvel {

StoredDateTime CurrentStoredDateTime() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  int milliseconds = static_cast<int>(duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  if (milliseconds < 0) milliseconds += 1000;

  year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                      day{static_cast<unsigned>(local.tm_mday)}};
  constexpr sys_days kDayZero = sys_days{year{1} / January / 1} - days{1};
  StoredDateTime result;
  result.Date = static_cast<int32_t>((sys_days{date} - kDayZero).count());
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  result.Time = ((local.tm_hour * 60 + local.tm_min) * 60 + second) * 1000 + milliseconds;
  result.TimeStamp = static_cast<double>(result.Date) * 86400000.0 + result.Time;
  return result;
}

}  // namespace korvel
