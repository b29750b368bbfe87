// The papers of the print selection, the page's height in both orientations, and
// margins fitted to a new paper.
#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "stats/PrintPaper.h"

using namespace stats;
using platform::Gbk;

TEST(PrintPaperTest, TheListHoldsTwelvePapersAndAnEmptyItem) {
  const std::vector<PrintPaper>& papers = PrintPapers();
  ASSERT_EQ(papers.size(), 13u);
  EXPECT_EQ(papers[kDefaultPaperIndex].item, Gbk("A4 "));
  EXPECT_EQ(papers[7].item, Gbk("A4 纵向 "));
  EXPECT_TRUE(papers[12].Empty());
  EXPECT_TRUE(PrintPaperAt(-1).Empty());
  EXPECT_TRUE(PrintPaperAt(13).Empty());

  struct Case {
    int index;
    int sheetWidth, sheetLength;
    double height;
  };
  const Case cases[] = {
      {1, 210, 297, 297 / 1.4142857},  // A4 landscape: 297 across, 210 high
      {0, 297, 420, 420 / 1.4142857},  // A3
      {7, 210, 297, 297},              // A4 纵向: the whole A4 sheet, not 210 × 148
      {8, 148, 209, 209},              // A5 纵向
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const PrintPaper& paper = PrintPaperAt(c.index);
    EXPECT_EQ(paper.SheetWidthMm(), c.sheetWidth);
    EXPECT_EQ(paper.SheetLengthMm(), c.sheetLength);
    EXPECT_DOUBLE_EQ(paper.Height(), c.height);
  }
}

TEST(PrintPaperTest, NearestRoundsHalvesToEven) {
  const std::pair<double, int> cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {32.525, 33}, {1e300, 0}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(Nearest(value), expected) << value;
}

TEST(PrintPaperTest, MarginsFollowThePaperWidth) {
  // A4 31/23 to A3 and back.
  EXPECT_EQ(RescaleMargin(31, 297, 420), 44);
  EXPECT_EQ(RescaleMargin(23, 297, 420), 33);
  EXPECT_EQ(RescaleMargin(44, 420, 297), 31);
  EXPECT_EQ(RescaleMargin(33, 420, 297), 23);
  EXPECT_EQ(RescaleMargin(31, 0, 420), 31);  // no paper before: unchanged
}

TEST(PrintPaperTest, EditsThatHoldNoNumberTakeTheirFallback) {
  EXPECT_EQ(EditNumber("31", 0), 31);
  EXPECT_EQ(EditNumber(" 7 ", 0), 7);
  EXPECT_EQ(EditNumber("3l", 0), 0);
  EXPECT_EQ(EditNumber("", 1), 1);
  EXPECT_EQ(EditNumber("99999999999", 1), 1);
}
