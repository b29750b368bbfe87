#pragma once
// The preview's sheets from the page renderer: its pages drawn on the preview's page
// image at one pixel per layout unit, numbered as printing numbers them.

#include "stats/SheetNumbering.h"
#include "stats/forms/SheetSource.h"

namespace stats {

class PageRenderer;
class TmainData;

// Whether a run over the selection just begun has pages to make: a sub-table and a
// unit chosen.
bool SelectionHasPages(TmainData& main);

class RendererSheets : public SheetSource {
 public:
  RendererSheets(TmainData& main, PageRenderer& renderer) : main_(main), renderer_(renderer) {}

  bool Begin(const PrintPlacement& placement, const PrintBudget& budget) override;
  bool DrawPage(QImage& sheet, bool firstOfRun) override;
  bool SheetContinues() const override;
  void SheetFinished() override;

 private:
  TmainData& main_;
  PageRenderer& renderer_;
  SheetNumbering numbering_;
};

}  // namespace stats
