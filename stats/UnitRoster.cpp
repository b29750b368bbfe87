/*
 * Lays the roster out as lists of boxes and texts without drawing anything. RosterPages builds a
 * RosterWriter for one use; its Pages starts a page, sends each record through Row and begins
 * another page when the next row would reach into the bottom margin. y_ carries the top of the
 * next row between these steps. Row and Text append to the last entry of pages_, so StartPage has
 * to add a page before either is called.
 */
#include "stats/UnitRoster.h"

#include <cmath>

#include "platform/text/Gbk.h"

namespace stats {
namespace {

constexpr size_t kTitleBytes = 50;
constexpr int kTitleTop = 400;
constexpr int kTextIndent = 8;

// The page geometry in device pixels.
struct RosterGeometry {
  int left = 0, right = 0, bottom = 0, top = 0;
  int columnScale = 1;
  int rowHeight = 0, textOffset = 0;
};

RosterGeometry GeometryOf(const RosterMetrics& metrics) {
  // The casts cut off the fraction: 600 dpi gives 236 pixels a centimetre, so left is 472, right
  // 236 and top 708.
  const int centimetreX = static_cast<int>(metrics.dpiX / 2.54);
  const int centimetreY = static_cast<int>(metrics.dpiY / 2.54);
  RosterGeometry geometry;
  geometry.left = 2 * centimetreX;
  geometry.right = centimetreX;
  geometry.bottom = centimetreY;
  geometry.top = 3 * centimetreY;
  // A whole factor: 600 dpi over a 96 dpi screen is 6.25 and becomes 6. The max keeps a screenDpi
  // of 0 from dividing by zero.
  geometry.columnScale =
      static_cast<int>(std::lround(static_cast<double>(metrics.dpiX) / std::max(metrics.screenDpi, 1)));
  geometry.rowHeight = static_cast<int>(std::lround(1.72 * metrics.bodyTextHeight));
  geometry.textOffset = static_cast<int>(std::lround(geometry.rowHeight / 2.8));
  return geometry;
}

class RosterWriter {
 public:
  RosterWriter(const std::string& title, const RosterMetrics& metrics, const std::vector<RosterColumn>& columns)
      : title_(PaddedRosterTitle(title)), metrics_(metrics), geometry_(GeometryOf(metrics)), columns_(columns) {}

  std::vector<RosterPage> Pages(const std::vector<std::vector<std::string>>& records) {
    StartPage();
    for (const std::vector<std::string>& record : records) {
      // Tested once per record: the row goes onto the fresh page even when it is too tall for it,
      // so the loop still ends.
      if (y_ + geometry_.rowHeight > metrics_.pageHeight - geometry_.bottom) StartPage();
      Row(record, false);
    }
    return std::move(pages_);
  }

 private:
  void StartPage() {
    static const std::string kTitleFont = platform::Gbk("黑体");
    static const std::string kPage = platform::Gbk("第");
    static const std::string kPageEnd = platform::Gbk("页");
    pages_.emplace_back();
    const int pageNumber = static_cast<int>(pages_.size());
    Text(geometry_.left, kTitleTop + (pageNumber == 1 ? 2 : 3), kTitleFont, 16, false, title_);
    Text((metrics_.pageWidth - geometry_.right) / 2, metrics_.pageHeight - geometry_.bottom, BodyFont(), 13, false,
         kPage + std::to_string(pageNumber) + kPageEnd);
    y_ = geometry_.top;
    std::vector<std::string> titles;
    for (const RosterColumn& column : columns_) titles.push_back(column.title);
    Row(titles, true);
  }

  void Row(const std::vector<std::string>& texts, bool bold) {
    int x = geometry_.left;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const int width = columns_[i].width * geometry_.columnScale;
      // With a page 4800 wide and a right margin of 236 the limit is 4564. Columns of 600 starting
      // at 472 fit six times, up to 4072; the seventh would end at 4672 and is left out.
      if (x + width <= metrics_.pageWidth - geometry_.right) {
        RosterItem box;
        box.kind = RosterItem::Kind::Box;
        box.x = x;
        box.y = y_;
        box.width = width;
        box.height = geometry_.rowHeight;
        pages_.back().push_back(box);
        // A record with fewer texts than columns still gets its box, with an empty text.
        Text(x + kTextIndent, y_ + geometry_.textOffset, BodyFont(), 13, bold, i < texts.size() ? texts[i] : "");
      }
      x += width;
    }
    y_ += geometry_.rowHeight;
  }

  void Text(int x, int y, const std::string& font, int pointSize, bool bold, const std::string& text) {
    RosterItem item;
    item.x = x;
    item.y = y;
    item.fontName = font;
    item.pointSize = pointSize;
    item.bold = bold;
    item.text = text;
    pages_.back().push_back(std::move(item));
  }

  static const std::string& BodyFont() {
    static const std::string kFont = platform::Gbk("宋体");
    return kFont;
  }

  const std::string title_;
  const RosterMetrics metrics_;
  const RosterGeometry geometry_;
  // Held by reference, so the caller's columns must outlive the writer; RosterPages uses it within
  // one expression.
  const std::vector<RosterColumn>& columns_;
  std::vector<RosterPage> pages_;
  int y_ = 0;
};

}  // namespace

// A title of 11 bytes grows by two in each pass and stops at 51.
std::string PaddedRosterTitle(std::string title) {
  while (title.size() < kTitleBytes) title = " " + title + " ";
  return title;
}

std::vector<RosterPage> RosterPages(const std::string& title, const RosterMetrics& metrics,
                                    const std::vector<RosterColumn>& columns,
                                    const std::vector<std::vector<std::string>>& records) {
  if (records.empty()) return {};
  return RosterWriter(title, metrics, columns).Pages(records);
}

}  // namespace stats
