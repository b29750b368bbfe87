#pragma once
// Tfmprint: the cover report: an A4 landscape page per unit of the set's data table
// as it is filtered, printed straight to the program's printer. The texts come from
// CoverPages; the page design (in design pixels, 96 to the inch) is the report's own.

#include <string>

namespace stats {

class TmainData;

class Tfmprint {
 public:
  explicit Tfmprint(TmainData& main);
  // Prints every page; false when nothing was printed (the year of the period is not
  // a number, reported; or the printer could not start).
  bool Print();

 private:
  TmainData& main_;
};

}  // namespace stats
