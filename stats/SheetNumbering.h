#pragma once
// The page numbers of a run's sheets: every sheet carries one more than the one
// before, and the first sheet of every further unit the start page again. A unit's
// last sub-table may take several sheets: the number starts again only after the
// last of them, so the renderer's note that loading has moved on to the next unit is
// kept from the page that loaded the sub-table until its last page is done.

#include "stats/PageLayoutState.h"

namespace stats {

class SheetNumbering {
 public:
  // Before a page is made: whether it loads a new sub-table.
  void BeforePage(const PageLayoutState& state) { loading_ = state.LoadNext; }
  // After the page: a page that loaded a sub-table tells whether the unit's tables
  // are done with it.
  void AfterPage(const PageLayoutState& state) {
    if (loading_) lastOfUnit_ = state.UnitChanged;
  }
  // A sheet is finished: the number of the next one.
  void SheetFinished(PageLayoutState& state) const {
    const bool nextUnit = state.LoadNext && lastOfUnit_;
    state.PageNumber = nextUnit ? state.StartPage : state.PageNumber + 1;
  }

 private:
  bool loading_ = false;
  bool lastOfUnit_ = false;
};

}  // namespace stats
