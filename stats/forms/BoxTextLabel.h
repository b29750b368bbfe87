#pragma once
// A label for box-drawn heads and stubs: each byte of a GBK line takes 6 pixels and
// each line 12, whatever the font, so the lines and crosses meet the grid's columns
// (12 pixels per two-byte unit) exactly. Box-drawing characters are drawn as strokes
// that join across cells and lines; text keeps inside its line.

#include <QColor>
#include <QWidget>
#include <string>

namespace stats {

class BoxTextLabel : public QWidget {
 public:
  explicit BoxTextLabel(QWidget* parent = nullptr);

  // GBK lines joined by CR LF; the label takes the size they need.
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }
  void SetBackground(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string text_;
  QColor background_ = Qt::white;
};

}  // namespace stats
