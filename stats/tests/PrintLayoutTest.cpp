// The values a print or a preview hands the page renderer: scale, offsets, the
// page-number line, the print kind, the width budget and the page height.
#include <gtest/gtest.h>

#include "platform/Gbk.h"
#include "stats/PrintLayout.h"

using namespace stats;
using platform::Gbk;

TEST(PrintLayoutTest, A4LandscapeAt600Dpi) {
  PrintFormValues form;
  form.startPage = "5";
  form.pageNumberPlace = 3;
  const PrintPlacement placement = PlacePrint(form, PrintPaperAt(1), 600);
  EXPECT_NEAR(placement.pageScale, 4.906, 0.0005);
  EXPECT_EQ(placement.footerY, 4606);
  EXPECT_EQ(placement.frontLeft, 732);  // Nearest(31 × 600 / 25.4)
  EXPECT_EQ(placement.backLeft, 543);
  EXPECT_EQ(placement.pageNumber, 5);
  EXPECT_EQ(placement.pageNumberPlace, 3);
}

TEST(PrintLayoutTest, RunBudgetsByReportSetSystemAndOrientation) {
  struct Case {
    const char* setNo;
    const char* systemName;
    bool portrait;
    size_t titleBytes;
    int printKind, widthBudget, pageHeight;
    const char* margins;  // the margin edits afterwards
  };
  const Case cases[] = {
      {"7", "离退休", false, 10, 0, 2260 - 30, 720, "31"},   // (58 − 62) × 7.6 = −30.4
      {"9", "离退休", false, 10, 2, 2899, 820, "10"},        // 2610 + (58 − 20) × 7.6
      {"10", "离退休", false, 60, 2, 2899, 820 - 38, "10"},  // a two-line title
      {"3", "统计分析", false, 10, 1, 2230, 750, "31"},
      {"7", "离退休", true, 10, 0, 1400 + 289, 920, "10"},
      {"3", "统计分析", true, 50, 1, 1689, 920 - 38, "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setNo + std::string(c.portrait ? " portrait" : " landscape"));
    PrintFormValues form;
    const PrintPaper& paper = PrintPaperAt(c.portrait ? 7 : 1);
    PrintPlacement placement = PlacePrint(form, paper, 600);
    const double scale = placement.pageScale;
    const PrintBudget budget =
        PreparePrintRun(form, placement, c.portrait, 600, c.setNo, Gbk(c.systemName), c.titleBytes);
    EXPECT_EQ(budget.printKind, c.printKind);
    EXPECT_EQ(budget.widthBudget, c.widthBudget);
    EXPECT_EQ(budget.pageHeight, c.pageHeight);
    EXPECT_EQ(form.frontLeft, c.margins);
    EXPECT_EQ(form.backLeft, std::string(c.margins) == "10" ? "10" : "23");
    EXPECT_EQ(placement.frontLeft, MillimetresToPixels(std::stoi(c.margins), 600));
    EXPECT_DOUBLE_EQ(placement.pageScale, c.portrait ? scale * kPortraitScale : scale);
  }
}

TEST(PrintLayoutTest, PortraitA4PutsThePageNumber15MmAboveTheFootOfTheWholeSheet) {
  const PrintPlacement placement = PlacePrint(PrintFormValues{}, PrintPaperAt(7), 600);
  EXPECT_EQ(placement.footerY, 6661);  // Nearest((297 − 15) × 600 / 25.4)
}

TEST(PrintLayoutTest, ThePreviewDrawsOnePixelPerUnitWithTheSetsPrintKind) {
  PrintFormValues form;
  form.startPage = "x";
  form.pageNumberPlace = 2;
  const PrintPlacement placement = PlacePreview(form);
  EXPECT_EQ(placement.pageScale, 1);
  EXPECT_EQ(placement.footerY, 786);
  EXPECT_EQ(placement.pageNumber, 1);
  EXPECT_EQ(placement.pageNumberPlace, 2);
  EXPECT_EQ(PreviewBudget("9", Gbk("离退休")).printKind, 2);
  EXPECT_EQ(PreviewBudget("9", Gbk("离退休")).widthBudget, 2260);
  EXPECT_EQ(PreviewBudget("4", Gbk("统计分析")).printKind, 1);
}
