/*
 * Turns the form's texts, the paper and the report set into the numbers the renderer draws with.
 * For a print, PlacePrint gives the placement, PreparePrintRun adjusts it and works out the
 * budget, and MarginRefusal judges that budget. A preview takes PlacePreview and PreviewBudget
 * instead. ApplyPlacement and ApplyBudget then copy the results into the renderer's state. Texts
 * that hold no number fall back silently here, so CheckPrintNumbers is what tells the operator
 * about them.
 */
#include "stats/PrintLayout.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace stats {
namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kFooterAboveFootMm = 15;

// The margins report sets 9 and 10 and portrait pages print with.
const char kNarrowMargin[] = "10";

// The bytes a head line may have at a front margin of `frontLeftMm`: wider margins
// leave less of the page.
double MarginShare(int frontLeftMm) { return (58.0 - 2.0 * frontLeftMm) * 7.6; }

}  // namespace

// 297 mm at 300 dots per inch is 3507.87, so 3508 pixels.
int MillimetresToPixels(double millimetres, int dotsPerInch) {
  return Nearest(millimetres * dotsPerInch / kMillimetresPerInch);
}

PrintPlacement PlacePrint(const PrintFormValues& form, const PrintPaper& paper, int dotsPerInch) {
  PrintPlacement placement;
  placement.frontLeft = MillimetresToPixels(EditNumber(form.frontLeft, 0), dotsPerInch);
  placement.backLeft = MillimetresToPixels(EditNumber(form.backLeft, 0), dotsPerInch);
  placement.pageNumber = form.StartPage();
  placement.pageNumberPlace = form.pageNumberPlace;
  placement.footerY = MillimetresToPixels(paper.Height() - kFooterAboveFootMm, dotsPerInch);
  // Left unrounded, since an error here would grow across the page: 297 mm at 300 dots per inch
  // gives 3507.87 / 1430, about 2.453.
  placement.pageScale = paper.width * dotsPerInch / kMillimetresPerInch / kLayoutUnitsAcross;
  placement.sheetBottom = MillimetresToPixels(paper.Height(), dotsPerInch);
  return placement;
}

// The search compares bytes, so systemName must be GBK.
bool IsAnalysisSystem(const std::string& systemName) {
  static const std::string kAnalysis = platform::Gbk("分析");
  return systemName.find(kAnalysis) != std::string::npos;
}

int PrintKindOf(const std::string& setNo, const std::string& systemName) {
  // The set number goes first: set 9 in an analysis system is kind 2, not 1.
  if (setNo == "9" || setNo == "10") return 2;
  return IsAnalysisSystem(systemName) ? 1 : 0;
}

// The scale stays 1 and both left offsets 0, whatever margins the form holds.
PrintPlacement PlacePreview(const PrintFormValues& form) {
  PrintPlacement placement;
  placement.pageNumber = form.StartPage();
  placement.pageNumberPlace = form.pageNumberPlace;
  placement.footerY = kPreviewFooterY;
  placement.sheetBottom = kPreviewHeight;
  return placement;
}

// Width and height keep their defaults, 2260 and 720, for sets 9 and 10 too.
PrintBudget PreviewBudget(const std::string& setNo, const std::string& systemName) {
  PrintBudget budget;
  budget.printKind = PrintKindOf(setNo, systemName);
  return budget;
}

PrintBudget PreparePrintRun(PrintFormValues& form, PrintPlacement& placement, bool portrait, int dotsPerInch,
                            const std::string& setNo, const std::string& systemName, size_t firstTitleBytes) {
  PrintBudget budget;
  budget.printKind = PrintKindOf(setNo, systemName);
  bool narrowMargins = false;
  if (portrait) {
    // Multiplied in place, so each run needs a fresh placement from PlacePrint; a second call on
    // the same one would scale by 1.7 twice.
    placement.pageScale *= kPortraitScale;
    budget.widthBudget = 1400;
    budget.pageHeight = 920;
    narrowMargins = true;
  } else {
    if (budget.printKind == 2) {
      budget.widthBudget = 2610;
      budget.pageHeight = 820;
      narrowMargins = true;
    }
    // Not an else: set 9 in an analysis system gets the width 2610 and then the height 750 in
    // place of 820.
    if (IsAnalysisSystem(systemName)) budget.pageHeight = 750;
  }
  // Must come before the margins are read below, so that offsets and width both follow the 10 mm.
  // The margin share is then 38 × 7.6 = 288.8, which makes a portrait budget 1689.
  if (narrowMargins) form.frontLeft = form.backLeft = kNarrowMargin;
  placement.frontLeft = MillimetresToPixels(EditNumber(form.frontLeft, 0), dotsPerInch);
  placement.backLeft = MillimetresToPixels(EditNumber(form.backLeft, 0), dotsPerInch);
  // A margin so wide that nothing is left gives a budget not above 0 (refused).
  budget.widthBudget = Nearest(budget.widthBudget + MarginShare(EditNumber(form.frontLeft, 0)));
  // A title of 50 bytes takes the default height from 720 to 682; one of 49 leaves it.
  if (firstTitleBytes >= kLongTitleBytes) budget.pageHeight -= 38;
  return budget;
}

double PrintSheetBottom(int printableHeight, double pageScale, bool portrait) {
  const double printable = printableHeight;
  if (portrait) return printable;
  // At scale 2 the limit is (846 + 50) × 2 = 1792 pixels, or the printable height if that is less.
  return std::min(printable, (kPreviewHeight + kPrintedTopShift) * pageScale);
}

namespace {

// A whole number from `low` to `high` in a setting's text.
bool WholeNumberIn(const std::string& text, int low, int high) {
  const std::optional<int64_t> number = platform::TextToInt(text);
  return number && *number >= low && *number <= high;
}

}  // namespace

PrintNumbersRefusal CheckPrintNumbers(const PrintFormValues& form, const std::string& dpi) {
  constexpr int kMost = std::numeric_limits<int>::max();
  // The position in this array is the field number returned, so the order must stay that of
  // PrintNumbersRefusal::field.
  const struct {
    const std::string& text;
    const char* name;
    int low, high;
  } fields[] = {{form.copies, "打印份数", 1, kMostPrintCount},
                {form.startPage, "起始页码", 1, kMostPrintCount},
                {form.frontLeft, "正面左距", -kMost, kMost},
                {form.backLeft, "反面左距", -kMost, kMost},
                {dpi, "打印机DPI", 1, kMostPrintCount}};
  for (int i = 0; i < static_cast<int>(std::size(fields)); ++i) {
    if (WholeNumberIn(fields[i].text, fields[i].low, fields[i].high)) continue;
    const std::string name = platform::Gbk("“") + platform::Gbk(fields[i].name) + platform::Gbk("”");
    // An upper limit of kMost marks the two margins, whose message names millimetres instead of a
    // range.
    if (fields[i].high == kMost) return {i, name + platform::Gbk("应填写整数(毫米)，请改正后再打印!")};
    return {i, name + platform::Gbk("应填写 ") + std::to_string(fields[i].low) + platform::Gbk(" 至 ") +
                   std::to_string(fields[i].high) + platform::Gbk(" 的整数，请改正后再打印!")};
  }
  return {};
}

// widthBudget must be the one PreparePrintRun returned. From a base of 2260, a front margin of 177
// mm still leaves 10, while 178 mm gives -5 and is refused.
std::string MarginRefusal(const PrintFormValues& form, int widthBudget) {
  static const std::string kFrontBelowZero = platform::Gbk("正面左距不能小于0，请改正后再打印!");
  static const std::string kBackBelowZero = platform::Gbk("反面左距不能小于0，请改正后再打印!");
  static const std::string kTooWide = platform::Gbk("正面左距过大，纸上已没有打印表格的宽度，请改小后再打印!");
  if (EditNumber(form.frontLeft, 0) < 0) return kFrontBelowZero;
  if (EditNumber(form.backLeft, 0) < 0) return kBackBelowZero;
  if (widthBudget <= 0) return kTooWide;
  return std::string();
}

void ApplyPlacement(const PrintPlacement& placement, PageLayoutState& state) {
  state.PageScale = placement.pageScale;
  state.SheetBottom = placement.sheetBottom;
  state.FrontLeft = placement.frontLeft;
  state.BackLeft = placement.backLeft;
  state.FooterY = placement.footerY;
  state.PageNumber = state.StartPage = placement.pageNumber;
  state.PageNumberPlace = placement.pageNumberPlace;
}

// Copies the values as they stand, so PreparePrintRun has to be done with them first.
void ApplyBudget(const PrintBudget& budget, PageLayoutState& state) {
  state.PrintKind = budget.printKind;
  state.WidthBudget = budget.widthBudget;
  state.PageHeight = budget.pageHeight;
}

}  // namespace stats
