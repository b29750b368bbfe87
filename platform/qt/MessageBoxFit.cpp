#include "platform/qt/MessageBoxFit.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

#include "platform/qt/ScreenFit.h"

namespace platform {
namespace {

// Room the window manager's title bar takes beside the title: its icon and three
// buttons, with their padding.
constexpr int kTitleBarRoom = 160;
// Height of what a box shows besides its text: the title bar, the button row, the
// margins and the details area once opened.
constexpr int kBoxRoom = 300;
// The narrowest a wrapped text stands in a box on a screen of that width: the box
// wraps a long text at half the screen (500 pixels at most), its icon and margins
// beside it.
int WrappedTextWidth(int screenWidth) { return std::min(screenWidth / 2, 500) - 120; }

int WrappedHeight(const QFontMetrics& metrics, int width, const QString& text) {
  const QRect area(0, 0, width, 1 << 24);
  return std::max(metrics.boundingRect(area, Qt::TextWordWrap, text).height(),
                  metrics.boundingRect(area, Qt::TextWrapAnywhere, text).height());
}

// The text with a break opportunity (an invisible zero-width space) in each run of
// more than kRun characters without a blank: after each path separator and after
// every kRun characters without one, so that a long path wraps inside the box
// instead of running past its edge. Shorter runs stay as they are.
QString Breakable(const QString& text) {
  constexpr qsizetype kRun = 40;
  static const QChar kBreak(0x200B);
  QString out;
  qsizetype wordStart = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text[i].isSpace()) continue;
    const QString word = text.mid(wordStart, i - wordStart);
    if (word.size() <= kRun) {
      out += word;
    } else {
      qsizetype sinceBreak = 0;
      for (qsizetype k = 0; k < word.size(); ++k) {
        out += word[k];
        ++sinceBreak;
        const bool separator = word[k] == '/' || word[k] == '\\';
        if ((separator || sinceBreak >= kRun) && k + 1 < word.size()) {
          out += kBreak;
          sinceBreak = 0;
        }
      }
    }
    if (i < text.size()) out += text[i];
    wordStart = i + 1;
  }
  return out;
}

// The longest start of `text` that, with the mark of a cut, fits `height`.
QString CutToHeight(const QFontMetrics& metrics, int width, int height, const QString& text) {
  static const QString kCut = QStringLiteral("\n……");
  qsizetype low = 0, high = text.size();
  while (low < high) {
    const qsizetype middle = (low + high + 1) / 2;
    if (WrappedHeight(metrics, width, text.left(middle) + kCut) <= height)
      low = middle;
    else
      high = middle - 1;
  }
  return text.left(low) + kCut;
}

void KeepTitleWhole(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  const int width = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                grid->columnCount());
}

}  // namespace

void SetFittedMessage(QMessageBox& box, const QString& text) {
  const QRect screen = AvailableScreenArea(box.parentWidget() ? box.parentWidget() : &box);
  const QFontMetrics metrics(box.font());
  const int width = WrappedTextWidth(screen.width());
  const int height = screen.height() - kBoxRoom;
  const QString breakable = Breakable(text);
  if (WrappedHeight(metrics, width, breakable) > height) {
    box.setText(CutToHeight(metrics, width, height, breakable));
    box.setDetailedText(text);
  } else {
    box.setText(breakable);
  }
  KeepTitleWhole(box);
}

}  // namespace platform
