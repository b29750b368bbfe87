// The preview window over a scripted sheet source: sheets made one per tick and shown
// as they come, page files in the temporary folder, paging, zoom and scroll bars, 返回
// in the middle of a run, and a page file that cannot be replaced.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <functional>

#include "platform/text/Gbk.h"
#include "stats/forms/tests/PreviewFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// The x of sheet k's mark: a black bar drawn down the sheet.
int MarkX(int sheet) { return 100 * sheet; }

// Sheets of one or more pages; every page records what the window showed when it was
// drawn, and a test may act while a page is drawn.
class ScriptedSheets : public SheetSource {
 public:
  // Each entry is one sheet and its value the number of pages sharing it; an empty list makes
  // Begin return false, so there is nothing to draw.
  explicit ScriptedSheets(std::vector<int> pagesPerSheet) : pagesPerSheet_(std::move(pagesPerSheet)) {}

  bool Begin(const PrintPlacement& placement, const PrintBudget& budget) override {
    began = true;
    this->placement = placement;
    this->budget = budget;
    sheet_ = 0;
    page_ = 0;
    return !pagesPerSheet_.empty();
  }
  bool DrawPage(QImage& sheet, bool firstOfRun) override {
    // Only a sheet's first page clears the image. Later pages draw onto what is there, so the
    // marks of the earlier pages must survive.
    if (page_ == 0) sheet.fill(Qt::white);
    firstFlags.push_back(firstOfRun);
    ++page_;
    ++pagesDrawn;
    // Page n of sheet k leaves a bar from x = 100k and y = 50n, 20 wide and 40 high. The tests
    // probe 10 pixels in, at y = 60 for the first page and y = 110 for the second. The temporary
    // painter ends with the statement, so nothing is painting on the image when the hook runs.
    QPainter(&sheet).fillRect(MarkX(sheet_ + 1), 50 * page_, 20, 40, Qt::black);
    // The hook runs after the page is counted and marked but before the sheet is closed, so a test
    // that clicks or throws here still finds this page in pagesDrawn.
    if (whileDrawing) whileDrawing(sheet_ + 1);
    if (page_ == pagesPerSheet_[static_cast<size_t>(sheet_)]) {
      page_ = 0;
      ++sheet_;
    }
    // True once the last page of the last sheet is drawn; for {2, 1} the three calls return false,
    // false, true.
    return sheet_ == static_cast<int>(pagesPerSheet_.size());
  }
  // DrawPage sets page_ back to 0 when a sheet is full, so a nonzero value means that more pages
  // belong on the same image.
  bool SheetContinues() const override { return page_ != 0; }
  void SheetFinished() override { ++sheetsFinished; }

  bool began = false;
  PrintPlacement placement;
  PrintBudget budget;
  std::vector<bool> firstFlags;
  int pagesDrawn = 0;
  int sheetsFinished = 0;
  std::function<void(int sheet)> whileDrawing;

 private:
  std::vector<int> pagesPerSheet_;
  int sheet_ = 0;
  int page_ = 0;
};

class TprviewTest : public formtests::PreviewFixture {
 protected:
  ScriptedSheets& UseSheets(std::vector<int> pagesPerSheet) {
    auto sheets = std::make_unique<ScriptedSheets>(std::move(pagesPerSheet));
    // The reference is taken before the pointer is moved; moving a unique_ptr leaves the object
    // where it is, so it holds as long as the window keeps this source.
    ScriptedSheets& kept = *sheets;
    prview->SetSheetSource(std::move(sheets));
    return kept;
  }
  // Shows the window at a size and waits until the run has ended or stopped.
  void ShowAndRun(int width, int height) {
    prview->setWindowState(Qt::WindowNoState);
    prview->resize(width, height);
    prview->show();
    // Hiding counts as an end because 返回 closes the window without enabling BitBtn9. A failed wait
    // leaves only this helper, and the test body runs on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prview->BitBtn9->isEnabled() || !prview->isVisible(); }));
  }
  QSize Shown() const { return prview->Image1->size(); }
  // Which sheet's mark the shown page carries.
  int ShownSheet() const {
    // The probe uses page pixels, so it needs the pixmap at its full 1200 pixel width. The limit
    // of 64 instead of 0 leaves room for JPEG loss; 0 is returned when no mark is found.
    const QImage image = prview->Image1->pixmap().toImage();
    for (int sheet = 1; sheet <= 9; ++sheet)
      if (qRed(image.pixel(MarkX(sheet) + 10, 60)) < 64) return sheet;
    return 0;
  }
};

TEST_F(TprviewTest, SheetsShowAsTheyAreMadeAndPageThroughToTheLast) {
  ScriptedSheets& sheets = UseSheets({1, 1, 1});
  std::vector<std::string> labels;
  sheets.whileDrawing = [&](int) { labels.push_back(Label()); };
  ShowAndRun(1024, 768);

  // Each label is read before the sheet being drawn is added: nothing is shown during the first,
  // and one and two sheets are counted during the next two, while sheet 1 stays on view.
  EXPECT_EQ(labels, (std::vector<std::string>{"", "1/1", "1/2"}));
  EXPECT_EQ(Label(), "1/3");
  EXPECT_EQ(sheets.firstFlags, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(sheets.sheetsFinished, 3);
  EXPECT_TRUE(prview->Image1->isVisible());
  EXPECT_EQ(ShownSheet(), 1);
  for (int k = 1; k <= 3; ++k) {
    const platform::testing::Decoded page = PageFile(k);
    EXPECT_EQ(page.width, 1200);
    EXPECT_EQ(page.height, 846);
    EXPECT_EQ(page.components, 3);
    EXPECT_FALSE(page.progressive);
    EXPECT_TRUE(page.baselineFrame);
    EXPECT_LT(platform::testing::Red(page, MarkX(k) + 10, 60), 64) << k;
  }

  struct Step {
    QPushButton* button;
    const char* label;
    int sheet;
  };
  // The steps build on each other from 1/3. The second and the fifth press a button at the end it
  // leads to, which must change nothing and leave the button enabled.
  const Step steps[] = {{prview->BitBtn7, "3/3", 3}, {prview->BitBtn6, "3/3", 3}, {prview->BitBtn5, "2/3", 2},
                        {prview->BitBtn4, "1/3", 1}, {prview->BitBtn5, "1/3", 1}, {prview->BitBtn6, "2/3", 2}};
  for (const Step& step : steps) {
    step.button->click();
    EXPECT_EQ(Label(), step.label);
    EXPECT_EQ(ShownSheet(), step.sheet);
    EXPECT_TRUE(step.button->isEnabled());
  }
  EXPECT_TRUE(dialogs.Questions().empty());
}

TEST_F(TprviewTest, TheRunTakesThePrintSettingsAndShortPagesShareASheet) {
  list6->LabeledEdit2->setText("5");
  list6->ComboBox2->setCurrentIndex(1);
  ScriptedSheets& sheets = UseSheets({2, 1});
  ShowAndRun(1024, 768);
  EXPECT_EQ(sheets.pagesDrawn, 3);
  EXPECT_EQ(Label(), "1/2");
  EXPECT_EQ(sheets.placement.pageScale, 1);
  EXPECT_EQ(sheets.placement.footerY, 786);
  EXPECT_EQ(sheets.placement.pageNumber, 5);
  EXPECT_EQ(sheets.placement.pageNumberPlace, 1);
  EXPECT_EQ(sheets.budget.widthBudget, 2260);
  EXPECT_EQ(sheets.budget.pageHeight, 720);
  // Three pages on two sheets make two files, because a file is written per sheet and not per
  // page.
  EXPECT_FALSE(std::filesystem::exists(temp.Linux("temp3.jpg")));
  const platform::testing::Decoded first = PageFile(1);
  EXPECT_LT(platform::testing::Red(first, MarkX(1) + 10, 60), 64);   // its first page
  EXPECT_LT(platform::testing::Red(first, MarkX(1) + 10, 110), 64);  // and its second
}

TEST_F(TprviewTest, ReturnWhileTheSecondSheetIsDrawnEndsTheRunWithoutSavingIt) {
  ScriptedSheets& sheets = UseSheets({1, 1, 1});
  // The click arrives while DrawPage is still on the stack, so the run has to notice the cancel
  // after the call returns: sheet 2 is drawn but neither counted nor saved.
  sheets.whileDrawing = [&](int sheet) {
    if (sheet == 2) prview->BitBtn10->click();
  };
  ShowAndRun(1024, 768);
  // Handles events still pending, so that a tick left over from the run would show up as a third
  // page.
  QTest::qWait(0);
  EXPECT_FALSE(prview->isVisible());
  EXPECT_TRUE(prview->Cancel);
  EXPECT_FALSE(prview->Running());
  EXPECT_EQ(sheets.pagesDrawn, 2);
  EXPECT_EQ(prview->PageCount, 1);
  EXPECT_TRUE(std::filesystem::exists(temp.Linux("temp1.jpg")));
  EXPECT_FALSE(std::filesystem::exists(temp.Linux("temp2.jpg")));
  EXPECT_FALSE(prview->BitBtn9->isEnabled());
}

TEST_F(TprviewTest, ATableThatCannotBeReadEndsTheRunAndKeepsTheSheetsMade) {
  ScriptedSheets& sheets = UseSheets({1, 1, 1});
  sheets.whileDrawing = [&](int sheet) {
    if (sheet == 2) throw std::runtime_error("table damaged");
  };
  prview->setWindowState(Qt::WindowNoState);
  prview->resize(1024, 768);
  prview->show();
  // ShowAndRun would not do here: after an error BitBtn9 stays disabled and the window stays open,
  // so its condition would not come true.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.ErrorReports().empty(); }));
  QTest::qWait(0);
  EXPECT_EQ(dialogs.ErrorReports().size(), 1u);
  EXPECT_FALSE(prview->Running());
  EXPECT_EQ(sheets.pagesDrawn, 2);
  EXPECT_EQ(Label(), "1/1");
  EXPECT_FALSE(std::filesystem::exists(temp.Linux("temp2.jpg")));
  EXPECT_FALSE(prview->BitBtn9->isEnabled());
  EXPECT_TRUE(prview->isVisible());
}

TEST_F(TprviewTest, ASelectionWithoutPagesLeavesTheWindowEmpty) {
  ScriptedSheets& sheets = UseSheets({});
  prview->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.began; }));
  QTest::qWait(0);
  EXPECT_EQ(sheets.pagesDrawn, 0);
  EXPECT_EQ(prview->PageCount, 0);
  EXPECT_EQ(Label(), "");
  EXPECT_FALSE(prview->Image1->isVisible());
  EXPECT_FALSE(prview->BitBtn9->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(temp.Linux("temp1.jpg")));
}

TEST_F(TprviewTest, APageFileThatCannotBeReplacedIsReportedAndItsSheetStillShows) {
  temp.WriteText("temp1.jpg", "a page of the run before");
  // A directory with an entry in it takes the name of the second page file, so no file can be
  // written there.
  std::filesystem::create_directories(temp.Linux("temp2.jpg/held"));
  UseSheets({1, 1, 1});
  ShowAndRun(1024, 768);
  EXPECT_EQ(Label(), "1/3");
  const std::vector<platform::MessageRequest> messages = dialogs.Messages();
  // One message, for sheet 2 alone; the run goes on and still makes sheet 3.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, Gbk("临时文件创建失败！"));
  EXPECT_EQ(PageFile(1).width, 1200);  // the old file was replaced
  EXPECT_TRUE(std::filesystem::is_directory(temp.Linux("temp2.jpg")));
  prview->BitBtn6->click();
  EXPECT_EQ(Label(), "2/3");
  // temp2.jpg is still a directory, so the sheet on view cannot have been read back from it.
  EXPECT_EQ(ShownSheet(), 2);
}

TEST_F(TprviewTest, ZoomAndScrollBarsFollowTheWindow) {
  UseSheets({1});
  ShowAndRun(1024, 768);
  EXPECT_EQ(Shown(), QSize(1200, 846));
  EXPECT_EQ(prview->Image1->pos(), QPoint(0, 40));
  // The page is larger than the window both ways.
  EXPECT_TRUE(prview->ScrollBar1->isVisible());
  // 1200 - 1024 + 22 = 198 across, and below 846 - 768 + 22 + 18 = 118 down.
  EXPECT_EQ(prview->ScrollBar1->maximum(), 1200 - 1024 + 22);
  EXPECT_TRUE(prview->ScrollBar2->isVisible());
  EXPECT_EQ(prview->ScrollBar2->maximum(), 846 - 768 + 22 + 18);
  EXPECT_EQ(prview->focusWidget(), prview->ScrollBar2);
  prview->ScrollBar1->setValue(100);
  prview->ScrollBar2->setValue(50);
  // The bar values are taken off the resting position (0, 40): 0 - 100 = -100 and 40 - 50 = -10.
  EXPECT_EQ(prview->Image1->pos(), QPoint(-100, -10));

  struct Case {
    QPushButton* button;
    QSize after;
  };
  // Each case starts from the size the one before left. BitBtn2 multiplies by 1.5 and drops
  // fractions (1269 to 1903), and stops growing at 2700. BitBtn3 divides by 1.5 (1903 to 1268),
  // but from 1200 it goes to the fitted size, 1024 - 5 by 768 - 40, instead of 800. From the
  // fitted size BitBtn2 returns to 1200 by 846.
  const Case cases[] = {
      {prview->BitBtn2, {1800, 1269}}, {prview->BitBtn2, {2700, 1903}}, {prview->BitBtn2, {2700, 1903}},
      {prview->BitBtn3, {1800, 1268}}, {prview->BitBtn3, {1200, 845}},  {prview->BitBtn3, {1019, 728}},
      {prview->BitBtn2, {1200, 846}},  {prview->BitBtn3, {1019, 728}},  {prview->BitBtn1, {1019, 728}},
  };
  for (const Case& c : cases) {
    c.button->click();
    EXPECT_EQ(Shown(), c.after) << platform::ToGbk(c.button->text());
    // The first click comes with the page scrolled to (-100, -10), so this also shows that zooming
    // goes back to the top left corner.
    EXPECT_EQ(prview->Image1->pos(), QPoint(0, 40));
    EXPECT_EQ(prview->ScrollBar1->value(), 0);
  }
  // Fitted: no bars.
  EXPECT_FALSE(prview->ScrollBar1->isVisible());
  EXPECT_FALSE(prview->ScrollBar2->isVisible());
}

TEST_F(TprviewTest, ZoomInWideAndNarrowWindows) {
  UseSheets({1});
  ShowAndRun(1300, 900);
  // The page fits the height: the page itself takes the keys.
  EXPECT_FALSE(prview->ScrollBar2->isVisible());
  EXPECT_EQ(prview->focusWidget(), prview->Image1);
  prview->BitBtn1->click();
  // Fitted again means 5 less than the window's width and 40 less than its height: 1300 - 5 and
  // 900 - 40.
  EXPECT_EQ(Shown(), QSize(1295, 860));
  prview->BitBtn2->click();  // wider than 1205: always back to the page's size
  EXPECT_EQ(Shown(), QSize(1200, 846));
  // In the 1024 wide window the same click at this size gave 1800 by 1269; here it must not
  // enlarge.
  prview->BitBtn2->click();
  EXPECT_EQ(Shown(), QSize(1200, 846));

  prview->resize(780, 560);
  // 1200 / 1.5 = 800 and 846 / 1.5 = 564, where fitting to this window would give 775 by 520.
  prview->BitBtn3->click();  // narrower than 805: a third smaller
  EXPECT_EQ(Shown(), QSize(800, 564));
}

}  // namespace
