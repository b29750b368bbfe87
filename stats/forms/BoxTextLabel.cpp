#include "stats/forms/BoxTextLabel.h"

#include <QPainter>

#include "platform/qt/QtText.h"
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
  QFont font = painter.font();
  font.setPixelSize(lineHeight);
  painter.setFont(font);
  int y = 0;
  for (const std::string& line : ScreenLines(text_)) {
    for (size_t i = 0; i < line.size();) {
      const size_t width = GbkCharWidthAt(line, i);
      const QRect cell(static_cast<int>(i) * byteWidth, y, static_cast<int>(width) * byteWidth, lineHeight);
      painter.drawText(cell, Qt::AlignCenter, platform::ToQString(line.substr(i, width)));
      i += width;
    }
    y += lineHeight;
  }
}

}  // namespace stats
