#include "stats/forms/PainterCanvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPen>

#include "platform/qt/FontMapping.h"
#include "platform/text/Gbk.h"

namespace stats {
namespace {

// Where the baseline lies below the top of a character cell whose height is the
// font's em: the CJK fonts put about 0.88 em above the baseline.
constexpr double kBaselineOfCell = 0.88;

}  // namespace

void PainterCanvas::Text(const CanvasFont& font, int x, int y, std::string_view text) {
  if (font.height <= 0 || text.empty()) return;
  UseFont(font);
  painter_.drawText(x, Baseline(font, y), QString::fromStdString(platform::GbkToUtf8(text)));
}

void PainterCanvas::TextInColumns(const CanvasFont& font, int left, int right, int y, std::string_view text,
                                  bool fromLeft) {
  if (font.height <= 0 || text.empty() || right <= left) return;
  UseFont(font);
  const QString shown = QString::fromStdString(platform::GbkToUtf8(text));
  const double width = QFontMetricsF(painter_.font(), painter_.device()).horizontalAdvance(shown);
  const double room = right - left;
  if (width <= room) {
    painter_.drawText(QPointF(fromLeft ? left : right - width, Baseline(font, y)), shown);
    return;
  }
  // Wider than its columns: narrowed to them, so it never runs over the rule before.
  painter_.save();
  painter_.translate(left, 0);
  painter_.scale(room / width, 1);
  painter_.drawText(QPointF(0, Baseline(font, y)), shown);
  painter_.restore();
}

void PainterCanvas::UseFont(const CanvasFont& font) {
  QFont qfont(platform::FontFamily(font.name));
  qfont.setPixelSize(font.height);
  // Shaped Latin runs of the CJK faces draw digits with glyphs that a PDF's text map
  // cannot name: a printed "A5101" would read back, copied or searched, as "A".
  qfont.setStyleStrategy(QFont::PreferNoShaping);
  painter_.setFont(qfont);
  painter_.setPen(QPen(Qt::black));
}

int PainterCanvas::Baseline(const CanvasFont& font, int y) { return y + static_cast<int>(font.height * kBaselineOfCell); }

void PainterCanvas::Line(int x0, int y0, int x1, int y1, int penWidth) {
  QPen pen(Qt::black);
  pen.setWidth(penWidth);
  pen.setCapStyle(Qt::FlatCap);
  painter_.setPen(pen);
  painter_.drawLine(x0, y0, x1, y1);
}

void PainterCanvas::Erase(int left, int top, int right, int bottom) {
  painter_.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), Qt::white);
}

}  // namespace stats
