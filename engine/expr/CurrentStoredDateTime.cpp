#include "engine/expr/CurrentStoredDateTime.h"

#include "engine/base/EngineDates.h"

namespace korvel {

StoredDateTime CurrentStoredDateTime() {
  const DateTimeParts now = SplitDateTime(NowDateTime());  // one reading of the clock for all three
  StoredDateTime result;
  result.Date = now.dayNumber;
  result.Time = now.milliseconds;
  result.TimeStamp = static_cast<double>(result.Date) * 86400000.0 + result.Time;
  return result;
}

}  // namespace korvel
