// The box-drawn heads as painted: the text of one line keeps clear of the next, and
// box lines join across cells and lines without gaps.
#include <QImage>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "stats/forms/BoxTextLabel.h"

using namespace stats;
using platform::Gbk;

namespace {

QImage Painted(const std::string& utf8) {
  BoxTextLabel label;
  label.SetText(Gbk(utf8));
  return label.grab().toImage();
}

bool Inked(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 160; }
// Any trace of ink, a faint anti-aliased edge included.
bool Touched(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 250; }

// Two lines of characters (the head's "项 目" over "甲") leave a blank pixel row
// between their ink.
TEST(BoxTextLabelTest, TextLinesDoNotRunIntoEachOther) {
  const QImage image = Painted("项目甲\r\n甲项目\r\n目甲项");
  for (int boundary : {12, 24}) {
    bool blankRow = false;
    for (int y = boundary - 2; y <= boundary + 1 && !blankRow; ++y) {
      bool inked = false;
      for (int x = 0; x < image.width(); ++x) inked = inked || Touched(image, x, y);
      blankRow = !inked;
    }
    EXPECT_TRUE(blankRow) << "between the lines at " << boundary;
  }
}

// Vertical and horizontal box lines are solid through every line and cell.
TEST(BoxTextLabelTest, BoxLinesJoinWithoutGaps) {
  const QImage image = Painted("━┯━\r\n  │  \r\n─┼─\r\n  │  \r\n━┷━");
  ASSERT_EQ(image.height(), 5 * 12);
  const int middleX = 2 * 6 + 6;
  for (int y = 6; y < 4 * 12 + 6; ++y) EXPECT_TRUE(Inked(image, middleX, y)) << "bar at y " << y;
  for (int x = 0; x < image.width(); ++x) EXPECT_TRUE(Inked(image, x, 2 * 12 + 6)) << "rule at x " << x;
}

}  // namespace
