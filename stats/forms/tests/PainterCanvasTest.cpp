// The page canvas over a QPainter: lines in their pen width, text inside its character
// cell, a white page; and a whole page of the renderer on the preview's 1200 x 846
// image, saved beside the tests as winzur20-page.png.
#include "stats/forms/PainterCanvas.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/CommandOutput.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/PageDrawing.h"
#include "stats/PageRenderer.h"
#include "stats/tests/PageRendererFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// The rows of `image` between `top` and `bottom` (excluded) that hold a dark pixel
// between `left` and `right`.
int DarkRows(const QImage& image, int left, int right, int top, int bottom) {
  int rows = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (Dark(image, x, y)) {
        ++rows;
        break;
      }
  return rows;
}

QImage WhitePage() {
  QImage image(1200, 846, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

TEST(PainterCanvasTest, LinesTextAndErase) {
  QImage image = WhitePage();
  {
    QPainter painter(&image);
    PainterCanvas canvas(painter);
    canvas.Line(100, 50, 300, 50, 3);
    canvas.Line(400, 100, 400, 200, 1);
    canvas.Text({Gbk("宋体"), 40}, 100, 300, Gbk("表格"));
    canvas.Line(600, 600, 700, 600, 5);
    canvas.Erase(590, 590, 710, 610);
  }
  EXPECT_EQ(DarkRows(image, 100, 300, 40, 60), 3);
  EXPECT_TRUE(Dark(image, 400, 150));
  EXPECT_FALSE(Dark(image, 402, 150));
  // The characters lie inside their cell: below its top, above its bottom, within
  // their 80 pixels.
  EXPECT_GT(DarkRows(image, 100, 180, 300, 340), 25);
  EXPECT_EQ(DarkRows(image, 0, 1200, 260, 300), 0);
  EXPECT_EQ(DarkRows(image, 0, 1200, 342, 400), 0);
  EXPECT_EQ(DarkRows(image, 180, 1200, 300, 340), 0);
  EXPECT_EQ(DarkRows(image, 590, 711, 590, 611), 0);
}

// The widest run of blank pixel columns between the first and the last dark one, in
// the rows from `top` to `bottom` and the columns from `left` on.
int WidestGap(const QImage& image, int left, int top, int bottom) {
  int first = -1, last = -1, widest = 0, gap = 0;
  for (int x = left; x < image.width(); ++x) {
    bool dark = false;
    for (int y = top; y < bottom && !dark; ++y) dark = Dark(image, x, y);
    if (!dark) {
      ++gap;
      continue;
    }
    if (first < 0) first = x;
    else widest = std::max(widest, gap);
    last = x;
    gap = 0;
  }
  return last < 0 ? -1 : widest;
}

// A figure in columns wider than the font's digits (a narrow table: lines 30 units
// high, the font held at 18) reads as one figure, its digits at the font's spacing,
// and ends with its columns; a figure the font sets wider than its columns (lines 18
// high, columns of 9) stays inside them.
TEST(PainterCanvasTest, FiguresAreNotLetterSpaced) {
  const auto draw = [](double lineHeight, const std::string& text) {
    PageLayoutState state;
    state.PageScale = 1;
    state.CharWidth = lineHeight;
    state.TopY = 100;
    state.PageNumberPlace = 4;
    state.EntryMode = 2;  // a query's heading: no unit label at the left
    QImage image = WhitePage();
    QPainter painter(&image);
    PainterCanvas canvas(painter);
    p_image(state, canvas, text, 0, true, 9);
    return image;
  };
  const QImage wide = draw(30, "      162.5");
  wide.copy(0, 100, 300, 80).save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/winzur20-figures.png"));
  // "162.5" in the byte columns 6 to 10: 90 to 165 pixels.
  const int top = 100 + 30, bottom = 100 + 60;
  EXPECT_EQ(DarkRows(wide, 0, 90, top, bottom), 0);
  EXPECT_GT(DarkRows(wide, 155, 166, top, bottom), 5);
  EXPECT_LE(WidestGap(wide, 90, top, bottom), 4);

  const QImage narrow = draw(18, "      88888");
  // Columns 6 to 10 of 9 pixels: 54 to 99.
  EXPECT_EQ(DarkRows(narrow, 0, 54, 118, 136), 0);
  EXPECT_EQ(DarkRows(narrow, 100, 1200, 118, 136), 0);
  EXPECT_GT(DarkRows(narrow, 54, 100, 118, 136), 5);
}

// Texts printed into a PDF read back whole: digits after Latin letters were drawn but
// left out of the file's text, so a copied or searched "A5101" was "A".
TEST(PainterCanvasTest, PrintedLatinAndDigitsReadBackFromAPdf) {
  platform::TempTestFolder folder;
  const std::string pdf = folder.Linux("canvas.pdf");
  {
    QPdfWriter writer(QString::fromStdString(pdf));
    QPainter painter(&writer);
    PainterCanvas canvas(painter);
    canvas.Text({Gbk("宋体"), 120}, 100, 100, Gbk("N1 A5101 合计12 ab34"));
  }
  const std::string text = platform::tests::CommandOutput("pdftotext '" + pdf + "' -");
  if (text.empty()) GTEST_SKIP() << "pdftotext is not installed";
  EXPECT_NE(text.find("N1 A5101"), std::string::npos) << text;
  EXPECT_NE(text.find("ab34"), std::string::npos) << text;
}

class PainterPageTest : public fixtures::PageRendererFixture {};

// One sheet as the preview makes it: the title, the heading line, the page number and
// the table, its rules where the layout puts them.
TEST_F(PainterPageTest, APageOnThePreviewImage) {
  fixtures::PrintedTable table{1, "离退休干部GDP总值情况", 9, 6, 2, 0, 0};
  table.notes = "注:离休<  >人,退休<  >人。";
  table.blankAfterRows = {2};
  MakePrintedSet({table}, {{1, Gbk("甲单位"), "", ""}});
  SelectUnits(Gbk("编号=1"));
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row < 9; ++row) {
    rows.emplace_back();
    for (int column = 0; column < 6; ++column) rows.back().push_back(std::to_string((row + 1) * 100 + column));
  }
  Store(1, 1, {rows, {"35", ""}, ""});
  Main().settings().reportUnit = Gbk("某市老干部局");
  State().FooterY = 786;
  State().PageNumberPlace = 2;
  State().FirstPreviewPage = true;

  QImage image = WhitePage();
  {
    QPainter painter(&image);
    PainterCanvas canvas(painter);
    Renderer().BeginRun();
    EXPECT_TRUE(Renderer().NeedData(canvas, true));
  }
  const std::string path = std::string(TEST_HELPER_DIR) + "/winzur20-page.png";
  EXPECT_TRUE(image.save(QString::fromStdString(path)));

  // The head's top rule: the first line starts one line below the table's top at 75,
  // its middle half a line further down; it spans the table's width.
  const PageLayoutState& s = State();
  const double line = s.CharWidth;
  const int ruleY = static_cast<int>(75 + line + line / 2);
  const int tableWidth = static_cast<int>(firstline(Renderer().LastPage().text).size() * line / 2);
  EXPECT_GT(DarkRows(image, 10, tableWidth - 10, ruleY - 1, ruleY + 2), 0);
  for (int x = 10; x < tableWidth - 10; x += 37) EXPECT_TRUE(Dark(image, x, ruleY)) << x;
  // Nothing right of the table but the heading's text.
  EXPECT_EQ(DarkRows(image, tableWidth + 5, 1200, ruleY - 5, 700), 0);
  // The page number near the footer line.
  EXPECT_GT(DarkRows(image, 0, 1200, 786, 786 + 40), 0);
}

}  // namespace
