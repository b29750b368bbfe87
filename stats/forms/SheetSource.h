#pragma once
// Where the preview takes its sheets from: the page renderer draws the selected
// units' sub-tables page by page on the preview's page image; a sheet holds one page
// or several short ones.

#include "stats/PrintLayout.h"

class QImage;

namespace stats {

class SheetSource {
 public:
  virtual ~SheetSource() = default;
  // A preview run begins, with the tables on their first selected rows; false when
  // the selection holds no sub-table or no unit, and there is no page to make.
  virtual bool Begin(const PrintPlacement& placement, const PrintBudget& budget) = 0;
  // Draws the next page on `sheet`; a page that starts a sheet, and the run's first
  // page, clears it first. True when that was the run's last page.
  virtual bool DrawPage(QImage& sheet, bool firstOfRun) = 0;
  // Whether the next page goes on the sheet just drawn.
  virtual bool SheetContinues() const = 0;
  // The sheet is finished: the next one carries the next page number (the start page
  // again when it begins another unit).
  virtual void SheetFinished() = 0;
};

}  // namespace stats
