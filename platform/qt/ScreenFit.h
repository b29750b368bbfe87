#pragma once
// ScreenFit: windows that take the whole screen, as the programs' forms were made to,
// take the screen's available area instead (the desktop's panels left free), with
// their title bar and borders inside it, so no button row or value row ends below
// the screen's edge. Content larger than the area scrolls inside the window.
//
// A window's frame is known only once the window manager has framed it. Until then a
// usual frame is assumed; when the real one arrives, the window is fitted again and
// told its new client area.

#include <QMargins>
#include <QRect>
#include <functional>

class QWidget;

namespace platform {

// The client rectangle of a window whose frame has `frame` margins, so that the
// frame fills `available`. An empty rectangle when the frame alone is larger.
QRect ClientAreaInside(const QRect& available, const QMargins& frame);

// The available area of the screen `window` is on (the primary screen while it has
// none); 1024 x 768 from the origin without any screen.
QRect AvailableScreenArea(const QWidget* window);

// The frame margins of `window` as the window manager drew them, or those of a
// usual title bar and border while the window has not been framed yet.
QMargins WindowFrameMargins(const QWidget* window);

// The client area `window` may take: AvailableScreenArea less WindowFrameMargins.
QRect AvailableClientArea(const QWidget* window);

// Makes `window` fill the available area, frame included, now and whenever its frame
// or screen changes while it is shown; `fitted` (may be empty) hears each new client
// area after the window took it, so the form can lay itself out again.
void FillAvailableArea(QWidget* window, std::function<void(const QRect& client)> fitted = {});

// Centres a small dialog on the available area.
void CentreInAvailableArea(QWidget* window);

}  // namespace platform
