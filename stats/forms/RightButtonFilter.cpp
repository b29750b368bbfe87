/*
 * Consumes right-button presses, releases and double clicks, and context menu events, by returning
 * true from the event filter. Other events go on to their target, and `passes` is asked only about
 * the right-button ones.
 */
#include "stats/forms/RightButtonFilter.h"

#include <QMouseEvent>
#include <QWidget>

namespace stats {

RightButtonFilter::RightButtonFilter(QObject* parent, std::function<bool(QWidget*)> passes)
    : QObject(parent), passes_(std::move(passes)) {}

bool RightButtonFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The type is tested before the cast, since only mouse events are QMouseEvent objects.
  const bool rightButton =
      ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick) &&
       static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) ||
      type == QEvent::ContextMenu;
  if (!rightButton) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  return !(widget && passes_ && passes_(widget));
}

}  // namespace stats
