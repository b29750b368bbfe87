#include "stats/forms/BoxTextLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "platform/qt/QtText.h"
#include "stats/BoxStrokes.h"
#include "stats/DatawhLayout.h"
#include "stats/DatawhText.h"
#include "stats/GbkLineColumns.h"

namespace stats {
namespace {

// The lines as the screen breaks them: at every LF, a CR before it dropped.
std::vector<std::string> ScreenLines(const std::string& text) {
  std::vector<std::string> lines = SplitOn(text, "\n");
  for (std::string& line : lines)
    if (line.ends_with('\r')) line.pop_back();
  return lines;
}

// A box-drawing character as pen strokes from the cell's middle to each side it
// joins: they meet the strokes of the neighbouring cells and lines without a gap,
// whatever the font's glyphs look like.
void DrawStrokes(QPainter& painter, const QRect& cell, const BoxStrokes& strokes) {
  const int midX = cell.left() + cell.width() / 2, midY = cell.top() + cell.height() / 2;
  const QPoint ends[] = {{midX, cell.top()}, {cell.right() + 1, midY}, {midX, cell.bottom() + 1}, {cell.left(), midY}};
  for (BoxSide side : {BoxSide::Up, BoxSide::Right, BoxSide::Down, BoxSide::Left}) {
    if (strokes[side] == BoxStroke::None) continue;
    const bool heavy = strokes[side] == BoxStroke::Heavy;
    painter.setPen(QPen(painter.pen().color(), heavy ? 2 : 1, Qt::SolidLine, Qt::FlatCap));
    const QPoint& end = ends[static_cast<int>(side)];
    // Horizontal strokes run from the middle through the end pixel; vertical likewise.
    painter.drawLine(QPoint(midX, midY), end);
  }
}

}  // namespace

BoxTextLabel::BoxTextLabel(QWidget* parent) : QWidget(parent) {}

void BoxTextLabel::SetText(const std::string& text) {
  text_ = text;
  const std::vector<std::string> lines = ScreenLines(text);
  size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  resize(static_cast<int>(widest) * DatawhLayout::kPixelsPerByte,
         static_cast<int>(lines.size()) * DatawhLayout::kPixelsPerLine);
  update();
}

void BoxTextLabel::SetBackground(const QColor& color) {
  background_ = color;
  update();
}

void BoxTextLabel::paintEvent(QPaintEvent*) {
  constexpr int byteWidth = DatawhLayout::kPixelsPerByte, lineHeight = DatawhLayout::kPixelsPerLine;
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  // Characters a pixel smaller than the line, their ink centred in it, so that the
  // lines of a head do not run into each other.
  QFont font = painter.font();
  font.setPixelSize(lineHeight - 1);
  painter.setFont(font);
  const QRect ink = QFontMetrics(font).tightBoundingRect(QStringLiteral("\u56FD"));  // 国
  const int baseline = (lineHeight - ink.height()) / 2 - ink.top();
  int y = 0;
  for (const std::string& line : ScreenLines(text_)) {
    for (size_t i = 0; i < line.size();) {
      const size_t width = GbkCharWidthAt(line, i);
      const std::string character = line.substr(i, width);
      const QRect cell(static_cast<int>(i) * byteWidth, y, static_cast<int>(width) * byteWidth, lineHeight);
      const BoxStrokes strokes = width == 2 ? StrokesOf(character) : BoxStrokes{};
      if (strokes.Any()) {
        DrawStrokes(painter, cell, strokes);
      } else {
        const QString shown = platform::ToQString(character);
        const int x = cell.left() + (cell.width() - painter.fontMetrics().horizontalAdvance(shown)) / 2;
        painter.drawText(x, y + baseline, shown);
      }
      i += width;
    }
    y += lineHeight;
  }
}

}  // namespace stats
