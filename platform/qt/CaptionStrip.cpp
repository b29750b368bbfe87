/*
 * Turns left-button drags on the strip into moves of the panel, held within the panel's parent.
 */
#include "platform/qt/CaptionStrip.h"

#include <QMouseEvent>

#include <algorithm>

namespace platform {

CaptionStrip::CaptionStrip(QWidget* panel, QWidget* parent) : QLabel(parent), panel_(panel) {
  setCursor(Qt::SizeAllCursor);
}

void CaptionStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  dragging_ = true;
  // Both points are in the parent's terms: a panel at (100, 50) pressed at (110, 55) gives (-10,
  // -5).
  grab_ = panel_->pos() - panel_->mapToParent(panel_->mapFromGlobal(event->globalPosition().toPoint()));
  event->accept();
}

void CaptionStrip::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || panel_->parentWidget() == nullptr) return QLabel::mouseMoveEvent(event);
  const QWidget* window = panel_->parentWidget();
  QPoint to = window->mapFromGlobal(event->globalPosition().toPoint()) + grab_;
  // The inner max keeps the upper bound from falling below 0 when the panel is wider than the
  // window.
  to.setX(std::clamp(to.x(), 0, std::max(0, window->width() - panel_->width())));
  to.setY(std::clamp(to.y(), 0, std::max(0, window->height() - panel_->height())));
  panel_->move(to);
  event->accept();
}

void CaptionStrip::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QLabel::mouseReleaseEvent(event);
}

}  // namespace platform
