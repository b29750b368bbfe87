/*
 * Fills a drop-down with named colours, each entry carrying its value as item data, by which
 * colours are read and selected.
 */
#include "stats/forms/ColorBox.h"

#include <QColor>
#include <QPixmap>

#include "platform/qt/QtText.h"
#include "stats/ColorHex.h"

namespace stats {
namespace {

struct NamedColor {
  const char* name;
  int32_t value;  // 0x00BBGGRR
};

constexpr NamedColor kColors[] = {
    {"黑色", 0x000000}, {"栗色", 0x000080}, {"绿色", 0x008000}, {"橄榄色", 0x008080}, {"藏青", 0x800000},
    {"紫色", 0x800080}, {"蓝绿", 0x808000}, {"灰色", 0x808080}, {"银色", 0xC0C0C0}, {"红色", 0x0000FF},
    {"鲜绿", 0x00FF00}, {"黄色", 0x00FFFF}, {"蓝色", 0xFF0000}, {"洋红", 0xFF00FF}, {"青色", 0xFFFF00},
    {"白色", 0xFFFFFF}, {"天蓝", 14594104}, {"淡黄", 0xE1FFFF}, {"浅绿", 0xC0DCC0}, {"浅灰", 0xE0E0E0},
};

QIcon Swatch(int32_t value) {
  QPixmap swatch(14, 14);
  // Red is the lowest byte: 0x000080 gives QColor(128, 0, 0), the list's 栗色.
  swatch.fill(QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF));
  return QIcon(swatch);
}

}  // namespace

ColorBox::ColorBox(QWidget* parent) : QComboBox(parent) {
  for (const NamedColor& color : kColors)
    addItem(Swatch(color.value), platform::ToQString(platform::Gbk(color.name)), color.value);
}

int32_t ColorBox::Color() const { return currentData().toInt(); }

void ColorBox::SetColor(int32_t color) {
  // findData gives -1 for an unknown value. The new entry goes last, hence count() - 1, and stays,
  // so the same value is found next time instead of being added twice.
  int index = findData(color);
  if (index < 0) {
    addItem(Swatch(color), QString::fromStdString(colorhex(color)), color);
    index = count() - 1;
  }
  setCurrentIndex(index);
}

}  // namespace stats
