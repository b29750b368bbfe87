#pragma once
// Engine value texts: the one fixed, locale-free text form in which the engine writes
// and reads dates, times, timestamps, booleans and numbers (SQL and filter constants,
// field values converted to and from strings, default/min/max texts of fields).
//
//   date       "2015-03-05"   (year at least 4 digits, month and day 2)
//   time       "14:05", "14:05:09", "14:05:09.005"; 12-hour form "02:05:09.005 PM"
//   timestamp  date text, a blank, time text
//   boolean    "True" / "False"
//   float      general form, up to 15 significant digits, "." as decimal point
//
// Seconds are written whenever the seconds or the milliseconds are not 0, and the
// milliseconds always with three digits. The reader takes the milliseconds as a plain
// number, so texts written by older versions (".5" for 5 ms) still read back alike.
//
// Conversion failures raise EConvertError with the texts below, %s being the whole
// text that failed.

#include <string>
#include <string_view>

#include "platform/errors/EConvertError.h"
#include "engine/base/EngineDates.h"
#include "engine/base/EngineNumbers.h"

namespace korvel {

std::string DateToEngineText(TDateTime date);
// use24Hour false: hours on a 12-hour clock (0 shown as 12) followed by " AM" / " PM".
std::string TimeToEngineText(TDateTime time, bool use24Hour);
std::string TimeStampToEngineText(TDateTime timeStamp, bool use24Hour);
std::string BooleanToEngineText(bool value);
std::string FloatToEngineText(double value);

// "'%s' is not a valid date": year-month-day, each a whole number, the date must exist.
TDateTime EngineTextToDate(std::string_view text);
// "'%s' is not a valid time": hours ":" minutes [":" seconds ["." milliseconds]],
// optionally with "AM" or "PM" (either case) for the 12-hour clock.
TDateTime EngineTextToTime(std::string_view text);
// "'%s' is not a valid date and time": with a blank, date before it and time after;
// without one, a text holding ":" is a time alone, any other a date alone.
TDateTime EngineTextToTimeStamp(std::string_view text);
// "'%s' is not a valid boolean": "TRUE" or "FALSE", case ignored.
bool EngineTextToBoolean(std::string_view text);
// "'%s' is not a valid floating point value".
double EngineTextToFloat(std::string_view text);
// The value * 10,000 (halves to even); "'%s' is not a valid floating point value" for
// a malformed number or one beyond the currency's range.
Currency EngineTextToCurrency(std::string_view text);

}  // namespace korvel
