#pragma once
// Dates the tool keeps as digits: the cover's sending date (year, month, day) and the
// register's date columns (year and month, or year, month and day). A text is taken
// only when it names a day of the calendar, or a month of it.

#include <string>

namespace tools::cover_register {

// Whether the four, two and two digits name a day of the calendar.
bool IsCalendarDay(const std::string& year, const std::string& month, const std::string& day);

// Why a register date column refuses `text` (GBK), as the user is told; empty when
// the text is taken: nothing, six digits of a month (195501) or eight of a day
// (19550101).
std::string RegisterDateRefusal(const std::string& column, const std::string& text);

}  // namespace tools::cover_register
