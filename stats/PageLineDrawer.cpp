#include "stats/PageLineDrawer.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "platform/text/Gbk.h"
#include "stats/GbkLineColumns.h"
#include "stats/PageText.h"

namespace stats {
namespace {

using platform::Gbk;

int Trunc(double value) { return static_cast<int>(value); }

enum class Glyph {
  LightRule, HeavyRule, Bar, Cross, TopTee, HeavyTopTee, LeftTee, BottomTee, HeavyBottomTee, TopLeft, RightTee,
  DoubleBar, DoubleLeftTee, DoubleRightTee, DoubleCross, DoubleTop, DoubleBottom, DoubleBottomEnd, TopRight,
  BottomRight
};

// The box-drawing characters the page drawing strokes; every other two-byte
// character is drawn as text.
const std::map<std::string, Glyph>& Glyphs() {
  static const std::map<std::string, Glyph> glyphs = {
      {Gbk("─"), Glyph::LightRule},     {Gbk("━"), Glyph::HeavyRule},      {Gbk("│"), Glyph::Bar},
      {Gbk("┼"), Glyph::Cross},         {Gbk("┬"), Glyph::TopTee},         {Gbk("┯"), Glyph::HeavyTopTee},
      {Gbk("├"), Glyph::LeftTee},       {Gbk("┴"), Glyph::BottomTee},      {Gbk("┷"), Glyph::HeavyBottomTee},
      {Gbk("┌"), Glyph::TopLeft},       {Gbk("┤"), Glyph::RightTee},       {Gbk("║"), Glyph::DoubleBar},
      {Gbk("╟"), Glyph::DoubleLeftTee}, {Gbk("╢"), Glyph::DoubleRightTee}, {Gbk("╫"), Glyph::DoubleCross},
      {Gbk("╥"), Glyph::DoubleTop},     {Gbk("╨"), Glyph::DoubleBottom},   {Gbk("╜"), Glyph::DoubleBottomEnd},
      {Gbk("┑"), Glyph::TopRight},      {Gbk("┙"), Glyph::BottomRight}};
  return glyphs;
}

// The drawing of one page: the metrics in device pixels and the counters that tell
// head, body and notes apart as the lines go by.
class PageDrawer {
 public:
  PageDrawer(PageLayoutState& state, PageCanvas& canvas, const std::string& text, int left)
      : s_(state), canvas_(canvas), text_(text), left_(left) {
    const double scale = s_.PageScale;
    heavyPen_ = std::max(1, Trunc(2 * scale / 1.1));
    lightPen_ = std::max(1, Trunc(scale));
  }

  void DrawLines(int headCount, int bodyCount);

 private:
  void DrawGlyph(std::string_view character, int column);
  void DrawRun(int end);
  void EndLine(size_t lineStart, size_t lineEnd);
  void SqueezeOrAdvance();
  void UseNotesMetrics();
  void Stroke(double x0, double y0, double x1, double y1, bool heavy = false) {
    canvas_.Line(Trunc(x0), Trunc(y0), Trunc(x1), Trunc(y1), heavy ? heavyPen_ : lightPen_);
  }
  double ColumnX(double column) const { return column * hw_ + left_; }

  PageLayoutState& s_;
  PageCanvas& canvas_;
  const std::string& text_;
  int left_;
  int heavyPen_ = 1, lightPen_ = 1;
  double g_ = 0, h_ = 0, r_ = 0, hw_ = 0, o_ = 0, previousHeight_ = 0;
  CanvasFont font_;
  int headLeft_ = 0, bodyLeft_ = 0, headLines_ = 0, lineIndex_ = 0;
  bool headRuleSpacing_ = false;
  std::string run_;     // single-byte characters not drawn yet
  int runColumn_ = 0;   // the byte column the run starts at
  bool runAfterText_ = false;  // the run goes on from a Chinese character before it
};

void PageDrawer::DrawLines(int headCount, int bodyCount) {
  static const std::string song = Gbk("宋体");
  const double scale = s_.PageScale;
  g_ = s_.RowGap * scale;
  h_ = s_.CharWidth * scale;
  r_ = h_;
  hw_ = r_ / 2;
  s_.CurY += r_;
  font_ = {song, std::min(Trunc(r_), Trunc(18 * scale))};
  o_ = (g_ + h_ - font_.height) / 2;
  if (g_ > 0) r_ = g_ + h_;
  headLeft_ = headLines_ = headCount;
  bodyLeft_ = bodyCount;

  // A byte column per byte. A two-byte character starts only at a GBK lead byte
  // followed by a trail byte: letters (P..Z, a..z included) are single characters,
  // so a head such as "GDP总值" keeps its Chinese characters whole.
  // Single-byte characters next to each other (a figure, a word) are drawn as one
  // text in their columns: right-aligned as figures are, or from their left end when
  // they go on from a Chinese character ("行1").
  int column = 0;
  size_t lineStart = 0;
  bool afterText = false;  // the last character was a Chinese character (no rule)
  for (size_t i = 0; i < text_.size();) {
    const unsigned char byte = static_cast<unsigned char>(text_[i]);
    if (byte == '\r') {
      DrawRun(column);
      afterText = false;
      EndLine(lineStart, i);
      i += (i + 1 < text_.size() && text_[i + 1] == '\n') ? 2 : 1;
      lineStart = i;
      column = 0;
    } else if (GbkCharWidthAt(text_, i) == 2) {
      DrawRun(column);
      afterText = Glyphs().count(text_.substr(i, 2)) == 0;
      DrawGlyph(std::string_view(text_).substr(i, 2), column);
      column += 2;
      i += 2;
    } else {
      if (byte == ' ') {
        DrawRun(column);
        afterText = false;
      } else {
        if (run_.empty()) {
          runColumn_ = column;
          runAfterText_ = afterText;
        }
        run_ += static_cast<char>(byte);
      }
      column += 1;
      i += 1;
    }
  }
  DrawRun(column);
}

// The run of single-byte characters that ends before byte column `end`.
void PageDrawer::DrawRun(int end) {
  if (run_.empty()) return;
  canvas_.TextInColumns(font_, Trunc(ColumnX(runColumn_)), Trunc(ColumnX(end)), Trunc(s_.CurY + o_), run_,
                        runAfterText_);
  run_.clear();
}

void PageDrawer::DrawGlyph(std::string_view character, int column) {
  const auto found = Glyphs().find(std::string(character));
  const double top = s_.CurY, mid = s_.CurY + r_ / 2, down = top + previousHeight_, cellBottom = top + r_;
  const double x0 = ColumnX(column), xHalf = ColumnX(column + 1), x1 = ColumnX(column + 2), x07 = ColumnX(column + 0.7);
  if (found == Glyphs().end()) {
    canvas_.Text(font_, Trunc(x0), Trunc(s_.CurY + o_), character);
    return;
  }
  switch (found->second) {
    case Glyph::LightRule:
    case Glyph::HeavyRule:
      Stroke(x0, mid, x1, mid, found->second == Glyph::HeavyRule);
      break;
    case Glyph::Bar:
      if (headLeft_ > 0)
        Stroke(xHalf, top, xHalf, down);
      else
        Stroke(xHalf, s_.CurY - previousHeight_ / 2, xHalf, s_.CurY + (g_ + h_) * 1.5);
      break;
    case Glyph::Cross:
      Stroke(xHalf, top, xHalf, down);
      Stroke(x0, mid, x1, mid);
      break;
    case Glyph::TopTee:
    case Glyph::HeavyTopTee:
      Stroke(x0, mid, x1, mid, found->second == Glyph::HeavyTopTee);
      Stroke(xHalf, mid, xHalf, cellBottom);
      break;
    case Glyph::LeftTee:
      Stroke(xHalf, top, xHalf, down);
      Stroke(xHalf, mid, x1, mid);
      break;
    case Glyph::BottomTee:
    case Glyph::HeavyBottomTee:
      Stroke(xHalf, top, xHalf, mid);
      Stroke(x0, mid, x1, mid, found->second == Glyph::HeavyBottomTee);
      break;
    case Glyph::TopLeft:
      Stroke(xHalf, mid, xHalf, down);
      Stroke(xHalf, mid, x1, mid);
      break;
    case Glyph::RightTee:
      Stroke(x0, mid, xHalf, mid);
      Stroke(xHalf, top, xHalf, down);
      break;
    case Glyph::DoubleBar:
    case Glyph::DoubleLeftTee:
    case Glyph::DoubleRightTee:
    case Glyph::DoubleCross:
      Stroke(x07, top, x07, down);
      Stroke(xHalf, top, xHalf, down);
      if (found->second == Glyph::DoubleCross || found->second == Glyph::DoubleRightTee) Stroke(x0, mid, x07, mid);
      if (found->second == Glyph::DoubleCross || found->second == Glyph::DoubleLeftTee) Stroke(xHalf, mid, x1, mid);
      break;
    case Glyph::DoubleTop:
      Stroke(x0, mid, x1, mid, true);
      Stroke(x07, mid, x07, cellBottom);
      Stroke(xHalf, mid, xHalf, cellBottom);
      break;
    case Glyph::DoubleBottom:
    case Glyph::DoubleBottomEnd:
      Stroke(x07, top, x07, mid);
      Stroke(xHalf, top, xHalf, mid);
      Stroke(x0, mid, found->second == Glyph::DoubleBottom ? x1 : xHalf, mid, true);
      break;
    case Glyph::TopRight:
      Stroke(x0, mid, xHalf, mid, true);
      Stroke(xHalf, mid, xHalf, cellBottom);
      break;
    case Glyph::BottomRight:
      Stroke(xHalf, top, xHalf, mid);
      Stroke(x0, mid, xHalf, mid, true);
      break;
  }
}

void PageDrawer::EndLine(size_t lineStart, size_t lineEnd) {
  static const std::string lightRule = Gbk("─"), heavyRule = Gbk("━");
  const std::string_view line = std::string_view(text_).substr(lineStart, lineEnd - lineStart);
  const bool endsWithRule = line.size() >= 2 && (line.substr(line.size() - 2) == lightRule ||
                                                 line.substr(line.size() - 2) == heavyRule);
  // A head ruled off in its lower lines gets the gap under every line from there on.
  if (headLeft_ >= 2 && g_ > 0 && (s_.Facing || headRuleSpacing_ || endsWithRule)) {
    s_.CurY += g_;
    headRuleSpacing_ = true;
  }
  if (headLines_ == 0)
    s_.CurY += h_;
  else if (s_.AnalysisSystem ? headLeft_ > 0 : headLeft_ >= 2)
    SqueezeOrAdvance();
  else
    s_.CurY += h_;
  r_ = g_ + h_;
  previousHeight_ = g_ > 0 ? g_ + h_ : h_;

  if (headLeft_ > 0) {
    if (--headLeft_ == 0) o_ = (g_ + h_ - font_.height) / 2;
  } else if (bodyLeft_ > 0) {
    s_.CurY += g_;
    // Lines drawn closer together only where their Chinese characters keep apart.
    if (g_ < 0 && !LinesClearOfHanzi(text_, lineIndex_)) s_.CurY -= g_;
    if (--bodyLeft_ == 0) {
      s_.CurY -= 0.6 * g_;
      UseNotesMetrics();
    }
  }
  ++lineIndex_;
}

// A head line whose characters keep clear of the next line's is drawn closer to it.
void PageDrawer::SqueezeOrAdvance() {
  if (lineIndex_ > 0 && s_.PrintKind != 2 && !s_.Portrait && headLeft_ > 4 &&
      LinesClearOfHanzi(text_, headLines_ - headLeft_)) {
    s_.CurY += h_ / 1.65;
    o_ = (h_ / 1.65 * 2 + g_ - font_.height) / 2;
  } else {
    s_.CurY += h_;
  }
}

void PageDrawer::UseNotesMetrics() {
  const double scale = s_.PageScale;
  double fontHeight = 14, halfWidth = 7, gap = 1, height = 16;
  if (s_.PrintKind == 2) {
    fontHeight = 15, halfWidth = 7.5, gap = 1, height = 21;
  } else if (s_.PrintKind == 1 || s_.Portrait) {
    fontHeight = 17, halfWidth = 8.5, gap = 1, height = 23;
  }
  font_.height = Trunc(fontHeight * scale);
  hw_ = halfWidth * scale;
  g_ = gap * scale;
  h_ = height * scale;
  r_ = g_ + h_;
  o_ = (g_ + h_ - font_.height) / 2;
}

}  // namespace

void DrawPageLines(PageLayoutState& state, PageCanvas& canvas, const std::string& text, int left, int headCount,
                   int bodyCount) {
  PageDrawer(state, canvas, text, left).DrawLines(headCount, bodyCount);
}

}  // namespace stats
