// The values a print or a preview hands the page renderer: scale, offsets, the
// page-number line, the print kind, the width budget and the page height.
#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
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

// Margins in millimetres on A4 landscape for an ordinary set: the width budget they
// leave, or the refusal when there is no width left or a margin lies off the paper.
// Report sets 9 and 10 and portrait paper print with their own narrow margins.
TEST(PrintLayoutTest, MarginsGiveAWidthOrAreRefused) {
  struct Case {
    const char* setNo;
    bool portrait;
    const char *front, *back;
    int widthBudget;       // 0: refused
    const char* refusal;   // UTF-8, the start of the message
  };
  const Case cases[] = {
      {"7", false, "31", "23", 2230, ""},
      {"7", false, "0", "0", 2260 + 441, ""},
      {"7", false, "100", "23", 2260 - 1079, ""},
      {"7", false, "177", "23", 10, ""},             // (58 − 354) × 7.6 = −2249.6
      {"7", false, "178", "23", 0, "正面左距过大"},  // −2264.8: no width left
      {"7", false, "200", "23", 0, "正面左距过大"},
      {"7", false, "2000000000", "23", 0, "正面左距过大"},
      {"7", false, "-5", "23", 0, "正面左距不能小于0"},
      {"7", false, "31", "-1", 0, "反面左距不能小于0"},
      {"9", false, "200", "200", 2899, ""},  // printed with 10 mm margins
      {"7", true, "200", "200", 1689, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.front) + "/" + c.back + (c.portrait ? " portrait" : ""));
    PrintFormValues form;
    form.frontLeft = c.front;
    form.backLeft = c.back;
    PrintPlacement placement = PlacePrint(form, PrintPaperAt(c.portrait ? 7 : 1), 600);
    const PrintBudget budget = PreparePrintRun(form, placement, c.portrait, 600, c.setNo, Gbk("离退休"), 10);
    const std::string refusal = platform::GbkToUtf8(MarginRefusal(form, budget.widthBudget));
    EXPECT_EQ(refusal.substr(0, std::string(c.refusal).size()), c.refusal);
    EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty());
    if (c.widthBudget > 0) {
      EXPECT_EQ(budget.widthBudget, c.widthBudget);
    }
  }
}
