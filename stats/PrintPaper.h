#pragma once
// The papers a report can be printed on, as the print selection form lists them, and
// the arithmetic of paper sizes and margins in millimetres. A paper is named by its
// width W across the print direction; a landscape page is W wide and W / 1.4142857
// high, a portrait page W wide and Nearest(W × 1.4142857) high, so the page's height
// always matches the layout drawn on it (A4 纵向 is 210 × 297).

#include <string>
#include <vector>

namespace stats {

struct PrintPaper {
  std::string item;  // the list's text (GBK), "A4 " or "A4 纵向 "
  int width = 0;     // W in millimetres; 0 for the empty item, which names no paper
  bool portrait = false;

  bool Empty() const { return width == 0; }
  // The page's height in millimetres.
  double Height() const;
  // The sheet the printer is given, in millimetres: its short and its long side.
  int SheetWidthMm() const;
  int SheetLengthMm() const;
};

// The papers in the order of the list, with its 13th, empty item last.
const std::vector<PrintPaper>& PrintPapers();
// The list index of A4 landscape, the paper the form starts with.
constexpr int kDefaultPaperIndex = 1;
// The paper at `index`, or the empty item when the index is outside the list.
const PrintPaper& PrintPaperAt(int index);

// The nearest integer, a half to the even neighbour.
int Nearest(double value);

// A margin fitted to a new paper: Nearest(margin × to / from).
int RescaleMargin(int margin, int fromWidth, int toWidth);

// The integer an edit holds, or `fallback` when it holds no number.
int EditNumber(const std::string& text, int fallback);

}  // namespace stats
