#include "stats/forms/PainterCanvas.h"

#include <QFont>
#include <QPen>

#include "platform/Gbk.h"
#include "platform/qt/FontMapping.h"

namespace stats {
namespace {

// Where the baseline lies below the top of a character cell whose height is the
// font's em: the CJK fonts put about 0.88 em above the baseline.
constexpr double kBaselineOfCell = 0.88;

}  // namespace

void PainterCanvas::Text(const CanvasFont& font, int x, int y, std::string_view text) {
  if (font.height <= 0 || text.empty()) return;
  QFont qfont(platform::FontFamily(font.name));
  qfont.setPixelSize(font.height);
  painter_.setFont(qfont);
  painter_.setPen(QPen(Qt::black));
  const int baseline = y + static_cast<int>(font.height * kBaselineOfCell);
  painter_.drawText(x, baseline, QString::fromStdString(platform::GbkToUtf8(text)));
}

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
