#pragma once
// The values a print or a preview gives the page renderer, worked out from the print
// selection form's settings, the paper, the printer's resolution and the current
// report set: the scale from layout units to device pixels, the left offsets of front
// and back pages, the page-number line, the first page number, the print kind, the
// width budget and the usable page height.

#include <string>

#include "stats/PageLayoutState.h"
#include "stats/PrintPaper.h"

namespace stats {

// The print selection form's settings as its controls hold them.
struct PrintFormValues {
  int paperIndex = kDefaultPaperIndex;  // 纸张
  std::string copies = "1";             // 打印份数
  int pageNumberPlace = 4;              // 页码打印: 左边, 右边, 中间, 左右, 不打印
  std::string startPage = "1";          // 起始页码
  std::string frontLeft = "31";         // 正面左距, millimetres
  std::string backLeft = "23";          // 反面左距, millimetres

  int Copies() const { return EditNumber(copies, 1); }
  int StartPage() const { return EditNumber(startPage, 1); }
};

// Where the pages go on the paper.
struct PrintPlacement {
  double pageScale = 1;  // device pixels per layout unit
  int frontLeft = 0;     // device pixels
  int backLeft = 0;
  int footerY = 0;       // the page-number line, 15 mm above the foot of the page
  double sheetBottom = 0;  // the lowest device pixel a table may reach
  int pageNumber = 1;
  int pageNumberPlace = 4;
};

// What the report set asks of the page.
struct PrintBudget {
  int printKind = 0;       // 0 ordinary, 1 an analysis system, 2 report sets 9 and 10
  int widthBudget = 2260;  // bytes of a head line that fix the character width
  int pageHeight = 720;    // usable height in layout units
};

// The layout units across a page.
constexpr double kLayoutUnitsAcross = 1430;
// A portrait page draws the landscape layout this much larger.
constexpr double kPortraitScale = 1.7;
// The preview's page image and its page-number line (15 mm above the foot).
constexpr int kPreviewWidth = 1200;
constexpr int kPreviewHeight = 846;
constexpr int kPreviewFooterY = 786;
// A title this long or longer prints on two lines.
constexpr size_t kLongTitleBytes = 50;

// How much lower a printed sheet's first table stands than on the preview's image.
constexpr int kPrintedTopShift = 50;

// A millimetre length in device pixels.
int MillimetresToPixels(double millimetres, int dotsPerInch);

// The placement on `paper` at `dotsPerInch` (what applying the print settings gives).
PrintPlacement PlacePrint(const PrintFormValues& form, const PrintPaper& paper, int dotsPerInch);

// The print kind of the current report set and system.
int PrintKindOf(const std::string& setNo, const std::string& systemName);
bool IsAnalysisSystem(const std::string& systemName);

// The preview: one pixel per unit on the 1200 × 846 image, numbers as printed.
PrintPlacement PlacePreview(const PrintFormValues& form);
PrintBudget PreviewBudget(const std::string& setNo, const std::string& systemName);

// A printing run: the budget for the set on a portrait or landscape printer. Report
// sets 9 and 10 and portrait paper print with 10 mm margins: they are written into
// `form` (later runs start from them) and `placement` follows them; a portrait page
// scales the placement by 1.7. `firstTitleBytes` is the length of the first chosen
// sub-table's title.
PrintBudget PreparePrintRun(PrintFormValues& form, PrintPlacement& placement, bool portrait, int dotsPerInch,
                            const std::string& setNo, const std::string& systemName, size_t firstTitleBytes);

// The settings' numbers as typed: 打印份数, 起始页码 and 打印机DPI a whole number from
// 1 to kMostPrintCount, the margins whole numbers (a margin below 0 is MarginRefusal's).
inline constexpr int kMostPrintCount = 32767;
struct PrintNumbersRefusal {
  // The first field that holds something else: 0 打印份数, 1 起始页码, 2 正面左距,
  // 3 反面左距, 4 打印机DPI; -1 when every field holds its number.
  int field = -1;
  std::string message;  // naming the field and what it takes
};
PrintNumbersRefusal CheckPrintNumbers(const PrintFormValues& form, const std::string& dpi);

// Why the pages cannot be printed with the form's margins, empty when they can (GBK):
// a margin below 0 puts the tables beyond the paper's edge, and a front margin so wide
// that the width budget (PrintBudget::widthBudget) is not above 0 leaves the
// characters no width (drawn with a width below 0 they would come out mirrored and
// garbled).
std::string MarginRefusal(const PrintFormValues& form, int widthBudget);

// The lowest device pixel a printed table may reach on a sheet whose printable area
// is `printableHeight` pixels high. On landscape paper it is also no lower than the
// preview's page image reaches (its height, and the units a printed sheet's first
// table stands lower), so that the preview and printing end their sheets at the same
// tables.
double PrintSheetBottom(int printableHeight, double pageScale, bool portrait);

// Hands the values to the page renderer's state; the placement's page number is also
// the start page every further unit begins with.
void ApplyPlacement(const PrintPlacement& placement, PageLayoutState& state);
void ApplyBudget(const PrintBudget& budget, PageLayoutState& state);

}  // namespace stats
