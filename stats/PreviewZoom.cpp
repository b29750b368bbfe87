/*
 * Works out page sizes and scroll ranges from the sizes passed in; it keeps no state, so the
 * caller holds the page size from one step to the next.
 */
#include "stats/PreviewZoom.h"

namespace stats {
namespace {

// The window's width less its frame, the width a fitted page takes.
int FittedWidth(PreviewSize window) { return window.width - 5; }

constexpr double kStep = 1.5;
constexpr int kLargestGrowingWidth = 2000;
// A bar's range reaches a little past the page's edge.
constexpr int kScrollSlack = 22;
constexpr int kHorizontalBarHeight = 18;

}  // namespace

PreviewSize PreviewZoom::FullScreen(PreviewSize window) { return {FittedWidth(window), window.height - kTop}; }

// In a window 1000 wide, 1200 × 846 grows to 1800 × 1269, then 2700 × 1903, and stays there.
PreviewSize PreviewZoom::ZoomIn(PreviewSize page, PreviewSize window) {
  if (page.width <= FittedWidth(window)) return kPage;
  if (page.width >= kLargestGrowingWidth) return page;
  return {static_cast<int>(page.width * kStep), static_cast<int>(page.height * kStep)};
}

PreviewSize PreviewZoom::ZoomOut(PreviewSize page, PreviewSize window) {
  if (FittedWidth(window) < page.width / kStep)
    return {static_cast<int>(page.width / kStep), static_cast<int>(page.height / kStep)};
  return FullScreen(window);
}

PreviewScroll PreviewZoom::Scroll(PreviewSize page, PreviewSize window) {
  PreviewScroll scroll;
  // The width is settled first because a horizontal bar lengthens the vertical range: 1200 × 846
  // in 1000 × 800 gives 222 and 46 + 22 + 18 = 86.
  if (page.width > window.width) {
    scroll.horizontal = true;
    scroll.horizontalMax = page.width - window.width + kScrollSlack;
  }
  if (page.height > window.height) {
    scroll.vertical = true;
    scroll.verticalMax = page.height - window.height + kScrollSlack + (scroll.horizontal ? kHorizontalBarHeight : 0);
  }
  return scroll;
}

}  // namespace stats
