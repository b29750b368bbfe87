// Printing the selected sub-tables (打印 of the preview and the main window's
// 报表打印) and the entry form's queries: the print selection's paper, copies and
// margins applied to the program's printer, then the renderer's pages drawn on it,
// one printer job per run with a new page per sheet.
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>

#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/qt/PrintStart.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/text/Gbk.h"
#include "stats/PageRenderer.h"
#include "stats/SheetNumbering.h"
#include "stats/TmainData.h"
#include "stats/forms/PainterCanvas.h"
#include "stats/forms/RendererSheets.h"
#include "stats/forms/Tlist6.h"
#include "stats/forms/Tprview.h"

namespace stats {
namespace {

// The printer's pen at the start of a job: as wide as a layout unit.
void SetPen(platform::SuitePrinter& printer, double pageScale) {
  QPen pen = printer.Canvas().pen();
  pen.setWidth(static_cast<int>(2 * pageScale / 2));
  printer.Canvas().setPen(pen);
}

}  // namespace

bool Tprview::SetPrinterPaper(int length, int width) {
  const PrintFormValues settings = list6_.Values();
  QPrinter& printer = platform::SuitePrinter::Instance().Printer();
  const bool portrait = PrintPaperAt(settings.paperIndex).portrait;
  const bool sized = printer.setPageSize(QPageSize(QSizeF(width, length), QPageSize::Millimeter));
  const bool turned = printer.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  // Copies of each sheet one after the other, as a job per sheet gives them.
  printer.setCollateCopies(false);
  printer.setCopyCount(std::max(settings.Copies(), 1));
  return sized && turned;
}

PrintPlacement Tprview::ApplyPrintSettings() {
  if (list6_.PrinterDpi == 0) list6_.PrinterDpi = Tlist6::PrinterResolution();
  const PrintFormValues settings = list6_.Values();
  if (!PrintPaperAt(settings.paperIndex).Empty()) {
    appliedPaper_ = settings.paperIndex;
    const PrintPaper& paper = PrintPaperAt(appliedPaper_);
    SetPrinterPaper(paper.SheetLengthMm(), paper.SheetWidthMm());
  }
  PageLayoutState& state = renderer_->state;
  const PrintPlacement placement = PlacePrint(settings, PrintPaperAt(appliedPaper_), list6_.PrinterDpi);
  ApplyPlacement(placement, state);
  state.Portrait = platform::SuitePrinter::Instance().Orientation() == QPageLayout::Portrait;
  return placement;
}

void Tprview::BitBtn9Click() {
  if (!platform::Dialogs().PrinterSetup({})) return;
  BitBtn9->setEnabled(false);
  try {
    PrintSelection();
  } catch (...) {
    BitBtn9->setEnabled(true);
    throw;
  }
  BitBtn9->setEnabled(true);
}

void Tprview::PrintSelection() {
  PrintPlacement placement = ApplyPrintSettings();
  PageLayoutState& state = renderer_->state;
  renderer_->BeginRun();
  if (!SelectionHasPages(main_)) return;
  // Report sets 9 and 10 and portrait paper narrow the margins in the form itself.
  PrintFormValues settings = list6_.Values();
  const std::string firstTitle = main_.zb.FieldByName(platform::Gbk("表名"))->AsString();
  const PrintBudget budget = PreparePrintRun(settings, placement, state.Portrait, list6_.PrinterDpi, main_.setNo(),
                                             main_.systemName(), firstTitle.size());
  if (RefusedMargins(settings, budget.widthBudget)) return;
  list6_.SetMargins(settings.frontLeft, settings.backLeft);
  ApplyPlacement(placement, state);
  ApplyBudget(budget, state);
  PrintPages(true);
}

void Tprview::printform(const QueryPrintSource& query) {
  static const std::string kDone = platform::Gbk("报 表 打 印 输 出 档 完 成 !");
  static const std::string kCaption = platform::Gbk("系统对话框");
  ApplyPrintSettings();
  if (RefusedMargins(list6_.Values(), renderer_->state.WidthBudget)) return;
  renderer_->state.LoadNext = false;
  renderer_->state.ContinueSheet = false;
  renderer_->frominit(query);
  // A printer that could not start printed nothing: no report of success.
  if (PrintPages(false))
    platform::Dialogs().MessageBox(kDone, kCaption, platform::MessageButtons::Ok, platform::MessageIcon::Question);
}

bool Tprview::RefusedMargins(const PrintFormValues& settings, int widthBudget) {
  static const std::string kCaption = platform::Gbk("报表打印");
  const std::string refusal = MarginRefusal(settings, widthBudget);
  if (refusal.empty()) return false;
  platform::Dialogs().MessageBox(refusal, kCaption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  return true;
}

bool Tprview::PrintPages(bool numberSheets) {
  static const std::string kTitle = platform::Gbk("报表打印");
  platform::SuitePrinter& printer = platform::SuitePrinter::Instance();
  PageLayoutState& state = renderer_->state;
  state.ContinueSheet = false;
  if (!platform::StartPrint(kTitle)) return false;
  platform::SuitePrintJob job;
  SetPen(printer, state.PageScale);
  const QPrinter& device = printer.Printer();
  state.SheetBottom = PrintSheetBottom(device.pageLayout().paintRectPixels(device.resolution()).height(),
                                       state.PageScale, state.Portrait);
  SheetNumbering numbering;
  bool done = false;
  bool newSheet = false;
  while (!done) {
    if (newSheet) printer.NewPage();
    PainterCanvas canvas(printer.Canvas());
    numbering.BeforePage(state);
    done = renderer_->NeedData(canvas, false);
    numbering.AfterPage(state);
    newSheet = !state.ContinueSheet;
    if (newSheet && numberSheets) numbering.SheetFinished(state);
  }
  return true;
}

}  // namespace stats
