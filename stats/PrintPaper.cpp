/*
 * Holds the fixed paper list and the rounding and number reading that the print layout shares. The
 * list is built once on first use and then handed out by reference. Sizes follow from one width
 * and one ratio, and input out of range gives a fallback instead of an error.
 */
#include "stats/PrintPaper.h"

#include <cmath>
#include <limits>

#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"

namespace stats {
namespace {

// A page is 1.4142857 times as long as it is wide.
constexpr double kPageRatio = 1.4142857;

std::vector<PrintPaper> MakePapers() {
  struct Entry {
    const char* item;
    int width;
    bool portrait;
  };
  // The order is the list index: kDefaultPaperIndex counts on A4 landscape at 1, and PrintPaperAt
  // on the empty item being last.
  static const Entry kEntries[] = {
      {"A3 ", 420, false},      {"A4 ", 297, false},      {"A5 ", 210, false},    {"B4 ", 364, false},
      {"B5 ", 257, false},      {"16开 ", 260, false},    {"A3 纵向", 297, true}, {"A4 纵向 ", 210, true},
      {"A5 纵向", 148, true},   {"B4 纵向", 257, true},   {"B5 纵向", 182, true}, {"16开 纵向", 184, true},
      {"", 0, false},
  };
  std::vector<PrintPaper> papers;
  for (const Entry& entry : kEntries) papers.push_back({platform::Gbk(entry.item), entry.width, entry.portrait});
  return papers;
}

}  // namespace

double PrintPaper::Height() const {
  // Landscape stays unrounded: A3 is 296.97 high here, while SheetWidthMm gives 297.
  return portrait ? Nearest(width * kPageRatio) : width / kPageRatio;
}

int PrintPaper::SheetWidthMm() const { return portrait ? width : Nearest(width / kPageRatio); }

int PrintPaper::SheetLengthMm() const { return portrait ? Nearest(width * kPageRatio) : width; }

const std::vector<PrintPaper>& PrintPapers() {
  static const std::vector<PrintPaper> papers = MakePapers();
  return papers;
}

const PrintPaper& PrintPaperAt(int index) {
  const std::vector<PrintPaper>& papers = PrintPapers();
  if (index < 0 || index >= static_cast<int>(papers.size())) return papers.back();
  return papers[static_cast<size_t>(index)];
}

int Nearest(double value) {
  const double rounded = std::nearbyint(value);  // the default rounding: half to even
  // Written as a negation so that NaN, which fails both comparisons, also gives 0 and never
  // reaches the cast.
  if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())) return 0;
  return static_cast<int>(rounded);
}

int RescaleMargin(int margin, int fromWidth, int toWidth) {
  // The empty paper has width 0, so the margin is kept. From A4 to A3 landscape, 31 becomes 43.84,
  // so 44.
  if (fromWidth <= 0) return margin;
  return Nearest(static_cast<double>(margin) * toWidth / fromWidth);
}

int EditNumber(const std::string& text, int fallback) {
  const std::optional<int64_t> number = platform::TextToInt(text);
  // The text is read as 64 bits, so a number too large for int gets the fallback instead of being
  // cut.
  if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
    return fallback;
  return static_cast<int>(*number);
}

}  // namespace stats
