#pragma once
// FloppyQuery: shows a report set of the submission on the floppy in the entry grid's
// query mode without storing anything in the unit data. The set's submission table is
// copied over data\<set>\tmp and the main window's data table points at it while the
// grid shows; afterwards zb and data stand on the current set again, unfiltered,
// whatever happened in between.

#include <functional>
#include <string>

#include "stats/ExchangeNames.h"

namespace stats {

class TmainData;

class FloppyQuery {
 public:
  // `names`: on the medium "a:".
  FloppyQuery(TmainData& main, const ExchangeNames& names);

  // Copies the floppy's manifest into public\; false after its message.
  bool TakeManifest();
  // Copies the set's submission table to data\<set>\tmp, points `data` at it and runs
  // `showEntryGrid`; says so when a file cannot be copied. zb and data return to the
  // current set on every path, an engine error included (which then passes on).
  void Show(int set, const std::function<void()>& showEntryGrid);
  // Points zb and data back at the current set, unfiltered and open.
  void RestoreCurrentSet();

 private:
  bool CopyQueryTable(int set);

  TmainData& main_;
  const ExchangeNames& names_;
};

}  // namespace stats
