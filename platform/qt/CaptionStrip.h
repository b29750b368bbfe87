#pragma once
// CaptionStrip: the coloured strip along the top of a floating panel, by which the user
// drags the panel around inside its window, as a title bar moves a window. The panel
// stays inside its parent.

#include <QLabel>
#include <QPoint>

namespace platform {

class CaptionStrip : public QLabel {
 public:
  // `panel` is the widget that moves (the strip's parent or an ancestor of it).
  CaptionStrip(QWidget* panel, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* panel_;
  QPoint grab_;  // the panel's top left corner less the press, in the window's terms
  bool dragging_ = false;
};

}  // namespace platform
