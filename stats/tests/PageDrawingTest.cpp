#include "stats/PageDrawing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "stats/RecordingCanvas.h"

using namespace stats;
using platform::Gbk;

namespace {

const CanvasFont kTable{Gbk("宋体"), 20};  // the line height, below 18 units

// A page at scale 2: two-byte characters 20 pixels wide (hw 10), lines 20 high with a
// gap of 4, the table's top 50 units down (100 pixels). The first line starts at 120.
class PageDrawingTest : public ::testing::Test {
 protected:
  PageDrawingTest() {
    state.PageScale = 2;
    state.CharWidth = 10;
    state.RowGap = 2;
    state.TopY = 50;
    state.PageNumberPlace = 4;
  }

  // Draws `text` on the preview and gives the calls after the title and heading line.
  std::vector<CanvasCall> Draw(const std::string& text, int headCount = 0, int bodyCount = 9) {
    RecordingCanvas canvas;
    p_image(state, canvas, text, headCount, true, bodyCount);
    std::vector<CanvasCall> calls;
    for (const CanvasCall& call : canvas.calls)
      if (call.kind == CanvasCall::Kind::Line || call.font == kTable || call.font.height == 14 * 2) calls.push_back(call);
    return calls;
  }
  std::vector<CanvasCall> Headings(const std::string& text, bool toPreview = true) {
    RecordingCanvas canvas;
    p_image(state, canvas, text, 0, toPreview, 9);
    std::vector<CanvasCall> calls;
    for (const CanvasCall& call : canvas.TextCalls())
      if (!(call.font == kTable)) calls.push_back(call);
    return calls;
  }

  PageLayoutState state;
};

// The strokes of every box-drawing character, drawn at byte column 2 of the second
// line: x0 20, x½ 30, x1 40, x.7 27; top 144, middle 156; the line before was 24 high.
TEST_F(PageDrawingTest, GlyphStrokes) {
  const int light = 2, heavy = 3;  // one scale, and two scales over 1.1
  struct Case {
    const char* glyph;
    std::vector<CanvasCall> strokes;
  };
  const Case cases[] = {
      {"─", {LineCall(20, 156, 40, 156, light)}},
      {"━", {LineCall(20, 156, 40, 156, heavy)}},
      {"│", {LineCall(30, 132, 30, 180, light)}},  // in the body: half a line up, one and a half down
      {"┼", {LineCall(30, 144, 30, 168, light), LineCall(20, 156, 40, 156, light)}},
      {"┬", {LineCall(20, 156, 40, 156, light), LineCall(30, 156, 30, 168, light)}},
      {"┯", {LineCall(20, 156, 40, 156, heavy), LineCall(30, 156, 30, 168, light)}},
      {"├", {LineCall(30, 144, 30, 168, light), LineCall(30, 156, 40, 156, light)}},
      {"┴", {LineCall(30, 144, 30, 156, light), LineCall(20, 156, 40, 156, light)}},
      {"┷", {LineCall(30, 144, 30, 156, light), LineCall(20, 156, 40, 156, heavy)}},
      {"┌", {LineCall(30, 156, 30, 168, light), LineCall(30, 156, 40, 156, light)}},
      {"┤", {LineCall(20, 156, 30, 156, light), LineCall(30, 144, 30, 168, light)}},
      {"║", {LineCall(27, 144, 27, 168, light), LineCall(30, 144, 30, 168, light)}},
      {"╟", {LineCall(27, 144, 27, 168, light), LineCall(30, 144, 30, 168, light), LineCall(30, 156, 40, 156, light)}},
      {"╢", {LineCall(27, 144, 27, 168, light), LineCall(30, 144, 30, 168, light), LineCall(20, 156, 27, 156, light)}},
      {"╫",
       {LineCall(27, 144, 27, 168, light), LineCall(30, 144, 30, 168, light), LineCall(20, 156, 27, 156, light),
        LineCall(30, 156, 40, 156, light)}},
      {"╥", {LineCall(20, 156, 40, 156, heavy), LineCall(27, 156, 27, 168, light), LineCall(30, 156, 30, 168, light)}},
      {"╨", {LineCall(27, 144, 27, 156, light), LineCall(30, 144, 30, 156, light), LineCall(20, 156, 40, 156, heavy)}},
      {"╜", {LineCall(27, 144, 27, 156, light), LineCall(30, 144, 30, 156, light), LineCall(20, 156, 30, 156, heavy)}},
      {"┑", {LineCall(20, 156, 30, 156, heavy), LineCall(30, 156, 30, 168, light)}},
      {"┙", {LineCall(30, 144, 30, 156, light), LineCall(20, 156, 30, 156, heavy)}},
      // Any other character is text, 2 pixels under the line's top: (4 + 20 - 20) / 2.
      {"表", {TextCall(kTable, 20, 146, Gbk("表"))}},
  };
  for (const Case& c : cases) {
    state.CurY = 0;
    EXPECT_EQ(Draw("  \r\n  " + Gbk(c.glyph)), c.strokes) << c.glyph;
  }
}

// In the head a bar reaches from the line's top down by the line before's height.
TEST_F(PageDrawingTest, ABarInTheHead) {
  EXPECT_EQ(Draw(Gbk("  \r\n  │"), 2), (std::vector<CanvasCall>{LineCall(30, 140, 30, 164, 2)}));
}

// On the preview a heavy and a light rule are both one pixel wide.
TEST_F(PageDrawingTest, PreviewPensAreOnePixel) {
  state.PageScale = 1;
  const std::vector<CanvasCall> calls = Draw(Gbk("━─"));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].penWidth, 1);
  EXPECT_EQ(calls[1].penWidth, 1);
}

// A two-byte character starts only at a GBK lead byte: "GDP总值" draws the letters G,
// D and P as one word in their three columns and the two characters after them, each
// at its byte column.
TEST_F(PageDrawingTest, LettersAndChineseCharacters) {
  const int y = 120 + 2;
  EXPECT_EQ(Draw(Gbk("GDP总值")), (std::vector<CanvasCall>{ColumnsCall(kTable, 0, 30, y, "GDP"),
                                                           TextCall(kTable, 30, y, Gbk("总")),
                                                           TextCall(kTable, 50, y, Gbk("值"))}));
  // Lower-case letters too; a blank ends a word and only moves on; digits and the
  // minus sign are text.
  EXPECT_EQ(Draw(Gbk("ab -1")), (std::vector<CanvasCall>{ColumnsCall(kTable, 0, 20, y, "ab"),
                                                         ColumnsCall(kTable, 30, 50, y, "-1")}));
  // A word that goes on from a Chinese character is set from its left end, after a
  // rule from its right end.
  EXPECT_EQ(Draw(Gbk("行12│3")), (std::vector<CanvasCall>{TextCall(kTable, 0, y, Gbk("行")),
                                                          ColumnsCall(kTable, 20, 40, y, "12", true),
                                                          LineCall(50, 120, 50, 156, 2),
                                                          ColumnsCall(kTable, 60, 70, y, "3")}));
}

// A figure is one text in its columns, however much wider the columns are than the
// font's digits: 30 units a line make columns of 15, the font stays at 18 units.
TEST_F(PageDrawingTest, AFigureIsDrawnAsOneTextInItsColumns) {
  state.PageScale = 1;
  state.CharWidth = 30;
  state.RowGap = 0;
  state.TopY = 100;
  RecordingCanvas canvas;
  p_image(state, canvas, Gbk("  │  162.5│-7"), 0, true, 9);
  std::vector<CanvasCall> figures;
  for (const CanvasCall& call : canvas.TextCalls())
    if (call.font.height == 18) figures.push_back(call);
  const int y = 100 + 30 + (30 - 18) / 2;
  EXPECT_EQ(figures, (std::vector<CanvasCall>{ColumnsCall({Gbk("宋体"), 18}, 6 * 15, 11 * 15, y, "162.5"),
                                              ColumnsCall({Gbk("宋体"), 18}, 13 * 15, 15 * 15, y, "-7")}));
}

TEST_F(PageDrawingTest, NothingWithoutWidthOrScale) {
  RecordingCanvas canvas;
  p_image(state, canvas, "\r\n12", 0, true, 3);
  EXPECT_TRUE(canvas.calls.empty());
  state.PageScale = 0;
  p_image(state, canvas, "12", 0, true, 3);
  EXPECT_TRUE(canvas.calls.empty());
}

// After the body the notes are drawn smaller: 14 units high, 7 per byte, on landscape
// paper for ordinary sets.
TEST_F(PageDrawingTest, NotesAfterTheBody) {
  const std::vector<CanvasCall> calls = Draw("1\r\n2\r\n3", 0, 2);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].font.height, 28);
  // Line 2 ended the body: 0.6 of the gap back; the notes' line is 2 + 32 high.
  EXPECT_EQ(calls[1].y0, 144 + 2);
  EXPECT_EQ(calls[2].y0, static_cast<int>(144 + 20 + 4 - 0.6 * 4 + (2 + 32 - 28) / 2.0));
}

// The title's font and place: other systems, analysis systems on landscape paper and
// for report sets 9 and 10, a long analysis title on two lines, facing pages.
TEST_F(PageDrawingTest, TitleCases) {
  const std::string line = std::string(40, ' ');  // 40 bytes: the table is 200 units wide
  state.TableTitle = Gbk("人数情况");            // 8 bytes
  struct Case {
    bool analysis;
    int printKind;
    bool facing, second;
    CanvasCall title;
  };
  const int y = (50 - 42) * 2;
  const Case cases[] = {
      {false, 0, false, false, TextCall({Gbk("黑体"), 52}, (200 - 8 * 13 + 26) / 2 * 2, y, Gbk("人数情况"))},
      {false, 2, false, false, TextCall({Gbk("宋体"), 52}, (200 - 8 * 13 + 26) / 2 * 2, y, Gbk("人数情况"))},
      {true, 0, false, false, TextCall({Gbk("黑体"), 60}, (200 - 8 * 15) / 2 * 2, y, Gbk("人数情况"))},
      {true, 2, false, false, TextCall({Gbk("宋体"), 56}, (200 - 8 * 14) / 2 * 2, y, Gbk("人数情况"))},
      {false, 0, true, false, TextCall({Gbk("黑体"), 56}, (200 - 4 * 14) * 2, y, Gbk("人数"))},
      {false, 0, true, true, TextCall({Gbk("黑体"), 56}, 28 * 2, y, Gbk("情况"))},
  };
  for (const Case& c : cases) {
    state.AnalysisSystem = c.analysis;
    state.PrintKind = c.printKind;
    state.Facing = c.facing;
    state.FacingSecondPage = c.second;
    const std::vector<CanvasCall> calls = Headings(line);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], c.title) << c.analysis << c.printKind << c.facing << c.second;
  }
}

// An analysis system's title of 50 bytes or more goes on two centred lines; the
// table moves down by the second.
TEST_F(PageDrawingTest, TwoLineTitle) {
  state.AnalysisSystem = true;
  state.Portrait = true;
  state.TableTitle = Gbk("一二三四五六七八九十一二三四五六七八九十一二三四五");  // 50 bytes
  const std::vector<CanvasCall> calls = Headings(std::string(200, ' '));
  ASSERT_GE(calls.size(), 2u);
  // Two blanks in front make 52 bytes: 26 and 26, the first framed by single blanks.
  EXPECT_EQ(platform::GbkToUtf8(calls[0].text), " 一二三四五六七八九十一二 ");
  EXPECT_EQ(calls[0].x0, static_cast<int>((1000 - 26 * 14) / 2.0 * 2));
  EXPECT_EQ(calls[0].y0, 16);
  EXPECT_EQ(platform::GbkToUtf8(calls[1].text), "三四五六七八九十一二三四五");
  EXPECT_EQ(calls[1].y0, (50 + 38 - 42) * 2);
  EXPECT_EQ(state.TopY, 88);
}

// The heading line: the unit at the left, the date in the middle, the table number at
// the right; a query prints its page range there instead.
TEST_F(PageDrawingTest, HeadingLine) {
  const CanvasFont song32{Gbk("宋体"), 32};
  state.UnitName = Gbk("甲单位");
  state.DateText = Gbk("2005年");  // 6 bytes
  state.Heading = Gbk("第一表");   // 6 bytes
  const int y = static_cast<int>((50 + 10 - 10) * 2);
  // A table 80 bytes (400 units) wide has room for the three in their places.
  std::vector<CanvasCall> calls = Headings(std::string(80, ' '));
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], TextCall(song32, 0, y, Gbk("填报单位:甲单位")));
  EXPECT_EQ(calls[2], TextCall(song32, (400 - 6 * 8 - 16) * 2, y, Gbk("第一表")));
  EXPECT_EQ(calls[3], TextCall(song32, (400 - 6 * 8) / 2 * 2, y, Gbk(" 2005年")));

  state.EntryMode = 2;
  state.RangeText = Gbk("1－1");
  calls = Headings(std::string(40, ' '));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1], TextCall(song32, (200 - 8 - 16) * 2, y, " "));
  state.RangeText = Gbk("12－3");
  state.DateText = Gbk("数字截止日期:2005年12月31日");  // too long to end before the range
  calls = Headings(std::string(40, ' '));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].text, Gbk("12－3"));

  state.EntryMode = 1;
  state.AnalysisSystem = true;
  calls = Headings(std::string(40, ' '));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], TextCall(song32, (200 - 6 * 8 - 16) * 2, y, Gbk("第一表")));
}

// On a table too narrow for the heading line's places (the unit's 120 units reach past
// the centred date), the date and then the table number move right: each text shows
// a two-byte character's width (16 units) after the one before it, even past the
// table's right edge; nothing is drawn over another text.
TEST_F(PageDrawingTest, HeadingLineOfANarrowTable) {
  state.UnitName = Gbk("甲单位");
  state.Heading = Gbk("第一表");
  struct Case {
    const char* date;  // UTF-8
    int bytes;         // the table's width
    int dateX, numberX;  // units
  };
  const Case cases[] = {
      {"2005年", 40, 120 + 16 - 8, 120 + 16 + 48 + 16},          // 200 units: both move
      {"数字截止时间:2005年12月31日", 80, 128, 128 + 8 + 216 + 16},  // 400 units: the date is too long
      {"", 20, 128, 120 + 16},                                       // no date: the number after the unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    state.DateText = Gbk(c.date);
    const std::vector<CanvasCall> calls = Headings(std::string(c.bytes, ' '));
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].text, Gbk("第一表"));
    EXPECT_EQ(calls[2].x0, c.numberX * 2);
    EXPECT_EQ(calls[3].x0, c.dateX * 2);
    // Drawn extents at 8 units a byte (scale 2): unit, date, number in order, apart.
    struct Extent {
      int from, to;
    };
    auto extent = [](const CanvasCall& call) {
      return Extent{call.x0, call.x0 + static_cast<int>(call.text.size()) * 16};
    };
    const Extent unit = extent(calls[1]), date = extent(calls[3]), number = extent(calls[2]);
    EXPECT_LT(unit.to, date.from + 16);  // the date's blank may stand over the unit's end
    EXPECT_LT(*c.date ? date.to : unit.to, number.from);
  }
}

// Page numbers: "左右" puts even numbers at the left on back pages and odd ones at the
// right on front pages; report sets 9 and 10 frame the number with rules.
TEST_F(PageDrawingTest, PageNumbers) {
  const CanvasFont song32{Gbk("宋体"), 32};
  state.FrontLeft = 300;
  state.BackLeft = 200;
  state.FooterY = 1000;
  state.PageNumberPlace = 3;
  state.PageNumber = 6;
  std::vector<CanvasCall> calls = Headings(std::string(40, ' '), false);
  EXPECT_EQ(calls.back(), TextCall(song32, 200, 1000, ".6 ."));
  state.PageNumber = 7;
  calls = Headings(std::string(40, ' '), false);
  EXPECT_EQ(calls.back(), TextCall(song32, (200 - 8 - 64) * 2 + 300, 1000, ".7 ."));
  state.PageNumberPlace = 2;
  state.PrintKind = 2;
  calls = Headings(std::string(40, ' '), false);
  EXPECT_EQ(calls.back(), TextCall(song32, (200 - 8 - 24) / 2 * 2 + 300, 960, Gbk("─ 7 ─")));
  // A table that goes on a sheet below another has no number of its own.
  state.ContinueSheet = true;
  const size_t withNumber = calls.size();
  EXPECT_EQ(Headings(std::string(40, ' '), false).size(), withNumber - 1);
}

// On the printer a table at the top of a sheet moves from 75 to 125 units down.
TEST_F(PageDrawingTest, PrinterTopOfSheet) {
  state.TopY = 75;
  RecordingCanvas canvas;
  p_image(state, canvas, "12", 0, false, 3);
  EXPECT_EQ(state.TopY, 125);
  EXPECT_EQ(canvas.TextCalls().back().y0, 125 * 2 + 20 + 2);
}

// A table 900 bytes wide at the preview's budget of 2260 units has two-byte characters
// 2260 / 900 units wide and is 1130 units wide.
TEST_F(PageDrawingTest, TableWidthFromTheWidthBudget) {
  state.PageScale = 1;
  state.CharWidth = 2260.0 / 900;
  state.TableTitle = "ab";
  EXPECT_EQ(Headings(std::string(900, ' '))[0].x0, (1130 - 2 * 13 + 26) / 2);
  // 60 bytes at the largest character width of 30 units: 900 units.
  state.CharWidth = 30;
  EXPECT_EQ(Headings(std::string(60, ' '))[0].x0, (900 - 2 * 13 + 26) / 2);
}

// A tall head's upper lines are drawn closer together where their Chinese characters
// keep clear of each other, on landscape paper only.
TEST_F(PageDrawingTest, SqueezedHeadLines) {
  const std::string text = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7";
  std::vector<CanvasCall> calls = Draw(text, 6);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1].y0, 140 + 2);
  // Line 2 took 20 / 1.65 and moved the text down by half the difference.
  EXPECT_EQ(calls[2].y0, static_cast<int>(140 + 20 / 1.65 + (20 / 1.65 * 2 + 4 - 20) / 2));
  state.Portrait = true;
  calls = Draw(text, 6);
  EXPECT_EQ(calls[2].y0, 160 + 2);
}

}  // namespace
