#pragma once
// The preview's zoom and scroll bars: the size the shown page takes in the window
// after 全屏, 放大 and 缩小, and the ranges of the scroll bars that reach the parts of
// a page larger than the window. The page is drawn 40 pixels below the window's top,
// under the button bar.

namespace stats {

struct PreviewSize {
  int width = 0;
  int height = 0;
  bool operator==(const PreviewSize&) const = default;
};

struct PreviewScroll {
  bool horizontal = false;  // the horizontal bar shows
  int horizontalMax = 0;
  bool vertical = false;
  int verticalMax = 0;
  bool operator==(const PreviewScroll&) const = default;
};

class PreviewZoom {
 public:
  static constexpr int kTop = 40;  // the page's top, below the button bar
  static constexpr PreviewSize kPage{1200, 846};

  // 全屏: the page fills the window below the bar.
  static PreviewSize FullScreen(PreviewSize window);
  // 放大: a page that fits the window's width returns to its own size; a larger one
  // grows by half while it is narrower than 2000 pixels.
  static PreviewSize ZoomIn(PreviewSize page, PreviewSize window);
  // 缩小: the page shrinks by a third while that leaves it wider than the window,
  // else it is fitted to the window.
  static PreviewSize ZoomOut(PreviewSize page, PreviewSize window);
  // The bars for a page of that size in the window.
  static PreviewScroll Scroll(PreviewSize page, PreviewSize window);
};

}  // namespace stats
