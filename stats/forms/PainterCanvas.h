#pragma once
// The page canvas over a QPainter: the preview's page image or the printer's page.
// Fonts are the program's names mapped to the desktop's CJK fonts; a font height is
// the character cell a two-byte character fills.

#include <QPainter>

#include "stats/PageCanvas.h"

namespace stats {

class PainterCanvas : public PageCanvas {
 public:
  // `painter` must be active on its device while the canvas is used.
  explicit PainterCanvas(QPainter& painter) : painter_(painter) {}

  void Text(const CanvasFont& font, int x, int y, std::string_view text) override;
  void TextInColumns(const CanvasFont& font, int left, int right, int y, std::string_view text,
                     bool fromLeft) override;
  void Line(int x0, int y0, int x1, int y1, int penWidth) override;
  void Erase(int left, int top, int right, int bottom) override;

 private:
  void UseFont(const CanvasFont& font);
  // The baseline of a text whose character cell's top is at `y`.
  static int Baseline(const CanvasFont& font, int y);

  QPainter& painter_;
};

}  // namespace stats
