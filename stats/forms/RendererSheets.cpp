/*
 * Adapts the page renderer to the preview's sheet interface. Begin sets up the renderer's shared
 * state and restarts the numbering; DrawPage then makes one page at a time, and SheetContinues and
 * SheetFinished read or update that same state between pages.
 */
#include "stats/forms/RendererSheets.h"

#include <QImage>
#include <QPainter>

#include "stats/PageRenderer.h"
#include "stats/TmainData.h"
#include "stats/forms/PainterCanvas.h"

namespace stats {

bool SelectionHasPages(TmainData& main) { return !main.zb.Eof() && !main.data.Eof(); }

bool RendererSheets::Begin(const PrintPlacement& placement, const PrintBudget& budget) {
  PageLayoutState& state = renderer_.state;
  ApplyPlacement(placement, state);
  ApplyBudget(budget, state);
  state.Portrait = false;  // the page image is a landscape sheet
  // A fresh numbering keeps the counts of an earlier run out of this one.
  numbering_ = SheetNumbering();
  renderer_.BeginRun();
  return SelectionHasPages(main_);
}

bool RendererSheets::DrawPage(QImage& sheet, bool firstOfRun) {
  PageLayoutState& state = renderer_.state;
  state.FirstPreviewPage = firstOfRun;
  // The numbering must bracket NeedData, because both work on the same layout state.
  numbering_.BeforePage(state);
  QPainter painter(&sheet);
  PainterCanvas canvas(painter);
  const bool done = renderer_.NeedData(canvas, true);
  numbering_.AfterPage(state);
  return done;
}

bool RendererSheets::SheetContinues() const { return renderer_.state.ContinueSheet; }

void RendererSheets::SheetFinished() { numbering_.SheetFinished(renderer_.state); }

}  // namespace stats
