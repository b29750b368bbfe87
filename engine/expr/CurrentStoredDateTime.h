#pragma once
// The current date and time in the stored value forms, for the constants
// CURRENT_DATE, CURRENT_TIME and CURRENT_TIMESTAMP. Kept in its own unit so that it
// can be pointed at the engine's shared date routines.

#include <cstdint>

namespace korvel {

struct StoredDateTime {
  int32_t Date = 0;        // day number, 0001-01-01 being day 1
  int32_t Time = 0;        // milliseconds since midnight
  double TimeStamp = 0.0;  // Date * 86 400 000 + Time
};

// Local date and time now, all three forms taken from one reading of the clock.
StoredDateTime CurrentStoredDateTime();

}  // namespace korvel
