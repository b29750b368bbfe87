#include "stats/PageDrawing.h"

#include <algorithm>
#include <string_view>

#include "platform/text/Gbk.h"
#include "stats/DatawhText.h"
#include "stats/GbkLineColumns.h"
#include "stats/PageLineDrawer.h"

namespace stats {
namespace {

using platform::Gbk;

int Trunc(double value) { return static_cast<int>(value); }

// The byte where a text is cut in two halves: its middle, moved back to the start of
// the character that holds it.
size_t HalfAtCharacter(std::string_view text) { return GbkCharStart(text, text.size() / 2); }

std::string Trimmed(std::string_view text) { return std::string(platform::TrimText(text)); }

// A long title of an analysis system on two centred lines, the sheet's top moved down
// by the second line.
void DrawTwoLineTitle(PageLayoutState& s, PageCanvas& canvas, const CanvasFont& font, int tableWidth, int left) {
  const double scale = s.PageScale;
  auto centredX = [&](const std::string& text) {
    return Trunc((tableWidth - static_cast<double>(text.size()) * 14) / 2 * scale + left);
  };
  std::string title = s.TableTitle;
  if (title.size() % 4 != 0) title = "  " + title;
  const size_t half = HalfAtCharacter(title);
  std::string first = title.substr(0, half);
  if (!first.empty() && first.front() == ' ') first = " " + Trimmed(first) + " ";
  canvas.Text(font, centredX(first), Trunc((s.TopY - 42) * scale), first);
  s.TopY += 38;
  const std::string second = Trimmed(std::string_view(title).substr(half));
  canvas.Text(font, centredX(second), Trunc((s.TopY - 42) * scale), second);
  s.CurY = s.TopY * scale;
}

// The title above the table, in its font and place for the kind of system and page.
void DrawTitle(PageLayoutState& s, PageCanvas& canvas, int tableWidth, int left) {
  static const std::string song = Gbk("宋体"), hei = Gbk("黑体");
  const double scale = s.PageScale;
  const std::string& fontName = s.PrintKind == 2 ? song : hei;
  const int y = Trunc((s.TopY - 42) * scale);
  const int len = static_cast<int>(s.TableTitle.size());
  auto centred = [&](const std::string& text, double unitsPerByte) {
    return Trunc((tableWidth - static_cast<double>(text.size()) * unitsPerByte) / 2 * scale + left);
  };
  if (s.Facing) {
    const CanvasFont font{fontName, Trunc(28 * scale)};
    // The first half ends at the inner edge of the first page; the second half starts
    // the second page. The cut never splits a character.
    const size_t half = HalfAtCharacter(s.TableTitle);
    if (!s.FacingSecondPage) {
      const std::string first = s.TableTitle.substr(0, half);
      canvas.Text(font, Trunc((tableWidth - static_cast<double>(first.size()) * 14) * scale + left), y, first);
    } else {
      canvas.Text(font, Trunc(28 * scale + left), y, s.TableTitle.substr(half));
    }
    return;
  }
  if (s.AnalysisSystem && (s.PrintKind == 2 || s.Portrait)) {
    const CanvasFont font{fontName, Trunc(28 * scale)};
    if (len < 50) {
      canvas.Text(font, centred(s.TableTitle, 14), y, s.TableTitle);
      return;
    }
    DrawTwoLineTitle(s, canvas, font, tableWidth, left);
    return;
  }
  if (s.AnalysisSystem) {
    canvas.Text({fontName, Trunc(30 * scale)}, centred(s.TableTitle, 15), y, s.TableTitle);
    return;
  }
  canvas.Text({fontName, Trunc(26 * scale)}, Trunc((tableWidth - len * 13.0 + 26) / 2 * scale + left), y, s.TableTitle);
}


// Where the entry heading line's texts start, layout units from the table's left
// edge: the date (drawn after a blank) and the table number; the unit starts at 0.
struct HeadingPlaces {
  double date = 0, number = 0;
};

// A wide table has the date centred and the number right-aligned. On a narrower one
// those places would put a text over the one before it: the date, then the number,
// move right until each shows a two-byte character's width after the text before it
// ends; the number may then reach past the table's right edge.
HeadingPlaces PlaceHeadingTexts(double tableWidth, size_t unitBytes, size_t dateBytes, size_t numberBytes) {
  constexpr double kPerByte = 8, kGap = 2 * kPerByte;
  const double unitEnd = static_cast<double>(unitBytes) * kPerByte;
  const double dateWidth = static_cast<double>(dateBytes) * kPerByte;
  HeadingPlaces places;
  places.date = (tableWidth - dateWidth) / 2;
  places.number = tableWidth - static_cast<double>(numberBytes) * kPerByte - 16;
  // The date's blank stands in front of it: its text shows one byte later.
  places.date = std::max(places.date, unitEnd + kGap - kPerByte);
  const double before = dateBytes > 0 ? places.date + kPerByte + dateWidth : unitEnd;
  places.number = std::max(places.number, before + kGap);
  return places;
}

// The line under the title: the unit, the date and the table number (analysis
// systems: the number only; a query: the page range in its place).
void DrawHeadingLine(const PageLayoutState& s, PageCanvas& canvas, int tableWidth, int left) {
  static const std::string song = Gbk("宋体"), unitLabel = Gbk("填报单位:"), singlePage = Gbk("1－1");
  const double scale = s.PageScale;
  const CanvasFont font{song, Trunc(16 * scale)};
  const int y = Trunc((s.TopY + s.CharWidth - 10) * scale);
  auto at = [&](double units) { return Trunc(units * scale + left); };
  auto rightAligned = [&](const std::string& text) {
    return at(tableWidth - static_cast<double>(text.size()) * 8 - 16);
  };
  const std::string date = " " + s.DateText;
  if (s.AnalysisSystem) {
    canvas.Text(font, rightAligned(s.Heading), y, s.Heading);
  } else if (s.EntryMode <= 1) {
    const std::string unit = unitLabel + s.UnitName;
    const HeadingPlaces places = PlaceHeadingTexts(tableWidth, unit.size(), s.DateText.size(), s.Heading.size());
    canvas.Text(font, left, y, unit);
    canvas.Text(font, at(places.number), y, s.Heading);
    canvas.Text(font, at(places.date), y, date);
  } else {
    const int dateX = at((tableWidth - static_cast<double>(s.DateText.size()) * 8) / 2);
    const std::string range = s.RangeText == singlePage ? " " : s.RangeText;
    const int rangeX = rightAligned(range);
    canvas.Text(font, rangeX, y, range);
    if (dateX + date.size() * 8 * scale < rangeX) canvas.Text(font, dateX, y, date);
  }
}

// The page number at the foot of a sheet, only for a table that starts the sheet.
void DrawPageNumber(const PageLayoutState& s, PageCanvas& canvas, int tableWidth, int left) {
  static const std::string song = Gbk("宋体"), dashBefore = Gbk("─ "), dashAfter = Gbk(" ─");
  if (s.ContinueSheet || s.PageNumberPlace < 0 || s.PageNumberPlace > 3) return;
  const double scale = s.PageScale;
  const std::string digits = std::to_string(s.PageNumber);
  const std::string number = s.PrintKind == 2 ? dashBefore + digits + dashAfter : "." + digits + " .";
  const double footer = PageNumberY(s);
  const double len = static_cast<double>(digits.size());
  const int rightX = Trunc((tableWidth - len * 8 - 64) * scale + left);
  int x = left;
  switch (s.PageNumberPlace) {
    case 1: x = rightX; break;
    case 2: x = Trunc((tableWidth - len * 8 - 24) / 2 * scale + left); break;
    case 3: x = s.PageNumber % 2 != 0 ? rightX : left; break;
    default: break;
  }
  canvas.Text({song, Trunc(16 * scale)}, x, Trunc(footer), number);
}

// Keeps the lowest point of what is drawn on it.
class LowestPointCanvas : public PageCanvas {
 public:
  void Text(const CanvasFont& font, int, int y, std::string_view text) override {
    if (!text.empty()) Reach(y + font.height);
  }
  void TextInColumns(const CanvasFont& font, int, int, int y, std::string_view text, bool) override {
    Text(font, 0, y, text);
  }
  void Line(int, int y0, int, int y1, int penWidth) override { Reach(std::max(y0, y1) + penWidth / 2.0); }
  void Erase(int, int, int, int) override {}
  double lowest = 0;

 private:
  void Reach(double y) { lowest = std::max(lowest, y); }
};

}  // namespace

double PageNumberY(const PageLayoutState& s) {
  return s.PrintKind == 2 ? s.FooterY * 0.96 : s.AnalysisSystem ? s.FooterY * 0.97 : s.FooterY;
}

double PageTextBottom(const PageLayoutState& state, const std::string& text, int headCount, bool toPreview,
                      int bodyCount) {
  PageLayoutState trial = state;
  LowestPointCanvas canvas;
  p_image(trial, canvas, text, headCount, toPreview, bodyCount);
  return canvas.lowest;
}

void p_image(PageLayoutState& state, PageCanvas& canvas, const std::string& text, int headCount, bool toPreview,
             int bodyCount) {
  const int tableWidth = Trunc(static_cast<double>(firstline(text).size()) * state.CharWidth / 2);
  if (tableWidth == 0 || !(state.PageScale > 0)) return;
  int left = 0;
  if (!toPreview) {
    const bool back = state.PageNumberPlace == 1 || (state.PageNumberPlace == 3 && state.PageNumber % 2 == 0);
    left = back ? state.BackLeft : state.FrontLeft;
    if (state.TopY == 75) state.TopY = 125;
  }
  state.CurY = state.TopY * state.PageScale;
  DrawTitle(state, canvas, tableWidth, left);
  DrawHeadingLine(state, canvas, tableWidth, left);
  DrawPageNumber(state, canvas, tableWidth, left);
  DrawPageLines(state, canvas, text, left, headCount, bodyCount);
}

}  // namespace stats
