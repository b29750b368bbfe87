#include "stats/DatawhLayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "stats/DatawhCaption.h"
#include "stats/DatawhText.h"
#include "stats/EntryButtonLayout.h"

using namespace stats;
using platform::Gbk;

namespace {

// Results are GBK while the expected literals are UTF-8; converting the result also keeps failure
// messages readable.
std::string Shown(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

// A sub-table as its .BDY text gives it: a 10-byte corner head over two columns and
// two stubs with a rule between them.
SubTableLook TwoColumnTable(bool withStubs) {
  SubTableLook table;
  table.number = 3;
  table.title = Gbk("离退休人员情况");
  table.rows = 2;
  table.columns = 2;
  if (withStubs) {
    // Each line is 30 bytes: 10 for the corner, 2 for a bar, 8 for a column, a bar and 8 more. The
    // bars must stand at the same byte offset in every line, or the split at the corner and the
    // segments would not line up.
    table.heads = Gbk("━━━━━┯━━━━┯━━━━\r\n  项  目  │  合计  │  男    \r\n    甲    │   1    │   2    ");
    // The heavy rule on top is missing from the expected stubs, which begin with the first name. A
    // name line is 12 bytes with its bar, the same as the corner above it.
    table.stubs = Gbk("━━━━━━\r\n  总  计  │\r\n──────\r\n  离  休  │");
  } else {
    // Here the corner is 4 bytes and a bar, 36 pixels in all. The stubs stay empty, which is what
    // makes the layout number the rows.
    table.heads = Gbk("━━┯━━━━┯━━━━\r\n  行│  合计  │  男    ");
  }
  return table;
}

TEST(DatawhLayoutTest, HeadsAndStubsOfASubTableWithStubs) {
  const DatawhLayout layout = LayOutSubTable(TwoColumnTable(true), LayoutSettings{});
  // The left part runs up to and including the corner's bar. The last line of both parts is not in
  // the source heads: it is a light rule drawn from the line above, with a cross under each bar.
  EXPECT_EQ(Shown(layout.leftHead), "━━━━━┯\r\n  项  目  │\r\n    甲    │\r\n─────┼");
  EXPECT_EQ(Shown(layout.rightHead), "━━━━┯━━━━\r\n  合计  │  男    \r\n   1    │   2    \r\n────┼────");
  EXPECT_EQ(Shown(layout.headRule), "────┼────");
  EXPECT_EQ(Shown(layout.stubsShown), "  总  计  │\r\n──────\r\n  离  休  │");
  EXPECT_EQ(layout.headText, "  \r\n" + layout.rightHead);
  EXPECT_EQ(layout.stubText, layout.stubsShown);
  // A column is its text plus the bar behind it: 8 bytes are 48 pixels, and the bar adds 12. The
  // last column has no bar and gets 6 instead, giving 54.
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{60, 54}));
  EXPECT_EQ(layout.stubsWidth, 72);
  EXPECT_EQ(layout.rightHeadX, 72);
  // The head starts at y 30 and has four lines, three from the table and the closing rule, so the
  // stubs start at 78.
  EXPECT_EQ(layout.stubsY, 30 + 4 * 12);
  // The grid overlaps the head's last line and the stubs' right edge by 6 pixels and
  // ends with the stubs.
  EXPECT_EQ(layout.gridX, 66);
  EXPECT_EQ(layout.gridY, 30 + 48 - 6);
  // Three stub lines end at 78 + 36 = 114. From the grid's top at 72 that is 42, and 6 more make
  // 48, which is two rows of 24 pixels.
  EXPECT_EQ(layout.gridHeight, 78 + 36 - 72 + 6);
  EXPECT_EQ(layout.gridWidth, 114);
  EXPECT_FALSE(layout.aquaLabels);
}

TEST(DatawhLayoutTest, ASubTableWithoutStubsShowsRowNumbers) {
  const DatawhLayout layout = LayOutSubTable(TwoColumnTable(false), LayoutSettings{});
  // The left-hand head's rule closes the numbers at the top: no corner line.
  EXPECT_EQ(Shown(layout.stubsShown), "   1│\r\n    │\r\n   2│");
  // Without a scrolled-off remainder, the full text and the shown text are equal; they part only
  // when there are many rows, as in the 60-row test.
  EXPECT_EQ(layout.stubText, layout.stubsShown);
  EXPECT_EQ(layout.stubsWidth, 36);
  EXPECT_EQ(Shown(layout.leftHead), "━━┯\r\n  行│\r\n──┼");
  EXPECT_EQ(Shown(layout.rightHead), "━━━━┯━━━━\r\n  合计  │  男    \r\n────┼────");
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{60, 54}));
}

// Sixty rows give 60 number lines with 59 separator lines between them, 119 in all. The shown text
// is cut to 87 lines, while stubText keeps every line so that later rows can still be scrolled to.
TEST(DatawhLayoutTest, GeneratedRowNumbersShowTheFirst88Lines) {
  SubTableLook table = TwoColumnTable(false);
  table.rows = 60;
  const DatawhLayout layout = LayOutSubTable(table, LayoutSettings{});
  EXPECT_EQ(LinesOf(layout.stubsShown), 87);
  EXPECT_EQ(LinesOf(layout.stubText), 2 * 60 - 1);
}

TEST(DatawhLayoutTest, NumberedView) {
  LayoutSettings settings;
  settings.numberedView = true;
  const DatawhLayout layout = LayOutSubTable(TwoColumnTable(true), settings);
  // The table's own head gives way to column numbers over a plain rule, and its stubs to row
  // numbers, although the table has both.
  EXPECT_EQ(Shown(layout.rightHead), "   1         2    \r\n──────────");
  EXPECT_EQ(Shown(layout.stubsShown), "   ┌\r\n  1│\r\n   │\r\n  2│");
  // Three characters and a two-byte bar make 5 bytes, hence 30 pixels.
  EXPECT_EQ(layout.stubsWidth, 30);
  EXPECT_EQ(layout.rightHeadX, 30);
  EXPECT_TRUE(layout.aquaLabels);
  // No left-hand head: six blanks, and the corner beside the head's rule line.
  EXPECT_EQ(layout.leftHead, std::string(6, ' '));
  // The two head lines end at 54, but the stub text begins one line higher because its first line
  // is the corner. The number 1 therefore still falls on the first grid row.
  EXPECT_EQ(layout.stubsY, 30 + 24 - 12);
  EXPECT_EQ(layout.stubText, layout.stubsShown);
}

TEST(DatawhLayoutTest, AHeadWiderThan256BytesIsShownCutPerLine) {
  SubTableLook table = TwoColumnTable(false);
  std::string top = "━━┯", names = "  行│";
  // Each pass adds 12 bytes to both lines. The extra blank for one-digit numbers keeps the bars
  // aligned, and 24 columns make 288 bytes, over the limit of 256.
  for (int column = 0; column < 24; ++column) {
    top += "━━━━━┯";
    names += "  列" + std::string(column < 9 ? 1 : 0, ' ') + std::to_string(column + 1) + "    │";
  }
  table.heads = Gbk(top + "\r\n" + names);
  table.columns = 24;
  const DatawhLayout layout = LayOutSubTable(table, LayoutSettings{});
  // The first 4 bytes of headText are its leading line of two blanks with CR LF. Behind them the
  // head is still uncut.
  ASSERT_GT(firstline(layout.headText.substr(4)).size(), 256u);
  for (const std::string& line : SplitCrLfLines(layout.rightHead)) EXPECT_EQ(line.size(), 256u);
  // The widths come from the uncut head, so columns beyond byte 256 are measured too. Here the
  // last column also ends in a bar and gets 12 rather than 6.
  EXPECT_EQ(layout.columnWidths, std::vector<int>(24, 12 * 5 + 12));
  // Wider than the screen allows: the grid takes the screen beside the stubs.
  EXPECT_EQ(layout.gridWidth, 1024 - 36);
}

TEST(DatawhLayoutTest, ScrollingOneColumnShiftsTheHeadOneSegment) {
  const DatawhLayout layout = LayOutSubTable(TwoColumnTable(true), LayoutSettings{});
  EXPECT_EQ(ScrolledHead(layout, 0), layout.rightHead);
  // One step removes the first column with its bar, 10 bytes, from each of the four lines, the
  // rules included, so they stay aligned.
  EXPECT_EQ(Shown(ScrolledHead(layout, 1)), "━━━━\r\n  男    \r\n   2    \r\n────");
  // Past the last cross the head stays at the last segment.
  EXPECT_EQ(ScrolledHead(layout, 5), ScrolledHead(layout, 1));
  // Two stub lines per row: the second row's stub starts the text.
  EXPECT_EQ(Shown(ScrolledStubs(layout, 1, 24)), "  离  休  │");
}

TEST(DatawhLayoutTest, QueryByRowPutsTheUnitsUnderAUnitHead) {
  LayoutSettings settings;
  settings.mode = 2;
  settings.query.unitStubs = UnitStubLines(Gbk("甲单位")) + UnitStubLines(Gbk("乙单位"));
  const DatawhLayout layout = LayOutSubTable(TwoColumnTable(true), settings);
  // The unit corner is 15 characters and a bar, 32 bytes, which gives the 192 pixels at which the
  // right-hand head starts.
  EXPECT_EQ(Shown(layout.leftHead), "━━━━━━━━━━━━━━━┯\r\n" + std::string(30, ' ') + "│\r\n" +
                                        std::string(30, ' ') + "│\r\n         单      位           │\r\n"
                                        "───────────────┼");
  EXPECT_GE(LinesOf(layout.leftHead), LinesOf(layout.rightHead));
  EXPECT_EQ(layout.rightHeadX, 192);
  EXPECT_EQ(layout.stubsShown, settings.query.unitStubs);
  EXPECT_EQ(layout.stubText, settings.query.unitStubs);
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{60, 54}));
}

TEST(DatawhLayoutTest, QueryByColumnPutsTheUnitsOverTheGrid) {
  LayoutSettings settings;
  settings.mode = 3;
  // Four lines of names, then a filler line that may be repeated, then two lines of numbers. All
  // must share the same bar positions, because the head is stacked from them.
  settings.query.headBlock = Gbk("━━━━━━\r\n    │    \r\n    │    \r\n 甲 │ 乙 ");
  settings.query.filler = Gbk("    │    ");
  settings.query.numberBlock = Gbk("──┼──\r\n  1 │  2 ");
  settings.query.units = 2;
  SubTableLook table = TwoColumnTable(true);
  // A left-hand head of eight lines (96 pixels): two filler lines bring the head to
  // 72, and the left-hand head gets a blank line to end where the right-hand one ends.
  table.heads = Gbk("━━━━━┯\r\n  项  目  │\r\n          │\r\n          │\r\n          │\r\n          │\r\n    甲    │");
  const DatawhLayout layout = LayOutSubTable(table, settings);
  ASSERT_EQ(LinesOf(layout.leftHead), 8 + 1);
  // Four name lines, two fillers, two number lines and the closing rule make nine lines. The
  // left-hand head has seven lines and a rule, so one blank line brings it level.
  EXPECT_EQ(Shown(layout.rightHead), "━━━━━━\r\n    │    \r\n    │    \r\n 甲 │ 乙 \r\n    │    \r\n    │    \r\n──┼──\r\n  1 │  2 \r\n──┼──");
  EXPECT_EQ(LinesOf(layout.leftHead), LinesOf(layout.rightHead));
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{12 * 2 + 12, 12 * 2 + 6}));
}

// The query by column shows one grid column per unit, whatever the sub-table's own
// column count.
TEST(DatawhLayoutTest, QueryByColumnHasOneColumnPerUnit) {
  LayoutSettings settings;
  settings.mode = 3;
  settings.query.headBlock = Gbk("━━━━━┯━━━━━┯━━━━━━\r\n\r\n\r\n  甲   │  乙   │  丙   ");
  settings.query.filler = Gbk("      │      │      ");
  settings.query.numberBlock = Gbk("───┼───┼───\r\n  1   │  2   │  3   ");
  settings.query.units = 3;
  SubTableLook table = TwoColumnTable(true);
  // Eight columns of its own against three units: the widths below must number three, so this
  // value must not reach the grid.
  table.columns = 8;
  const DatawhLayout layout = LayOutSubTable(table, settings);
  // Six bytes per unit are 36 pixels, plus 12 for a bar or 6 at the end.
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{12 * 3 + 12, 12 * 3 + 12, 12 * 3 + 6}));
  EXPECT_EQ(layout.columnWidthSum, 48 + 48 + 42);
  EXPECT_EQ(layout.gridWidth, layout.columnWidthSum);
}

// Wherever the heads and stubs come from, each row's stub (its name, its number or
// its unit) lies across the middle of its grid row, also after scrolling: both heads
// end where the grid starts.
TEST(DatawhLayoutTest, EveryStubIsLevelWithItsRow) {
  // Yields one line more than asked: the top rule, lines - 1 blank lines and the names. So head(2)
  // has three lines and becomes four with the closing rule.
  const auto head = [](int lines) {
    std::string text = "━━━━━┯━━━━┯━━━━";
    for (int line = 1; line < lines; ++line) text += "\r\n          │        │        ";
    return Gbk(text + "\r\n  项  目  │  合计  │  男    ");
  };
  const std::string ownStubs = Gbk("━━━━━━\r\n  行1     │\r\n──────\r\n  行2     │\r\n──────\r\n  行3     │");
  const std::string blankLeft = Gbk("━━━━━┯━━━━┯━━━━\r\n          │  合计  │  男    ");
  struct Case {
    const char* name;
    std::string heads, stubs;
    int mode = 0;
    bool numbered = false;
    int queryHeadLines = 0;  // the query by column: name lines between its top and numbers
  };
  // The heads are shorter than, taller than or level with what stands beside them, so that padding
  // is needed on either side or not at all.
  const Case cases[] = {
      {"own stubs", head(2), ownStubs},
      {"own stubs under a tall head", head(6), ownStubs},
      {"row numbers under a left-hand head", Gbk("━━┯━━━━┯━━━━\r\n  行│  合计  │  男    "), ""},
      {"row numbers without a left-hand head", Gbk("━━━━━━━━━━━\r\n      合计  │  男    "), ""},
      {"own stubs without a left-hand head", blankLeft, ownStubs},
      {"the numbered view", head(2), ownStubs, 0, true},
      {"the numbered view without stubs", head(2), "", 0, true},
      {"the query by row under a short head", head(1), ownStubs, 2},
      {"the query by row under a tall head", head(7), ownStubs, 2},
      {"the query by column under a short left head", head(1), ownStubs, 3, false, 3},
      {"the query by column under a tall left head", head(9), ownStubs, 3, false, 3},
      {"the query by column, head level", head(4), ownStubs, 3, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubTableLook table;
    table.heads = c.heads;
    table.stubs = c.stubs;
    table.rows = 3;
    table.columns = 2;
    LayoutSettings settings;
    settings.mode = c.mode;
    settings.numberedView = c.numbered;
    // Buttons this far down leave room for the tallest head and three full rows, so the grid's
    // height does not interfere.
    settings.buttonsTop = 2000;
    std::vector<std::string> labels = {Gbk("行1"), Gbk("行2"), Gbk("行3")};
    // Generated numbers are looked up with their bar, so the digit is matched only at the stub's
    // right edge.
    if (c.stubs.empty() || c.numbered) labels = {"1" + Gbk("│"), "2" + Gbk("│"), "3" + Gbk("│")};
    if (c.mode == 2) {
      labels = {Gbk("甲单位"), Gbk("乙单位"), Gbk("丙单位")};
      for (const std::string& unit : labels) settings.query.unitStubs += UnitStubLines(unit);
    }
    if (c.mode == 3) {
      settings.query.headBlock = Gbk("━━━━━┯━━━━━━");
      for (int line = 0; line < c.queryHeadLines; ++line) settings.query.headBlock += Gbk("\r\n  甲   │  乙   ");
      settings.query.filler = Gbk("      │      ");
      settings.query.numberBlock = Gbk("───┼───\r\n  1   │  2   ");
      settings.query.units = 2;
    }
    const DatawhLayout layout = LayOutSubTable(table, settings);
    // The line of a row's label in a stub text, and its middle on the screen.
    const auto middleOf = [&](const std::string& stubs, const std::string& label) {
      // Splitting at LF alone leaves a CR at the line ends, which does not disturb the search for
      // a label.
      const std::vector<std::string> lines = SplitOn(stubs, "\n");
      for (size_t line = 0; line < lines.size(); ++line)
        if (lines[line].find(label) != std::string::npos)
          return layout.stubsY + static_cast<int>(line) * DatawhLayout::kPixelsPerLine + DatawhLayout::kPixelsPerLine / 2;
      ADD_FAILURE() << Shown(label) << " not in " << Shown(stubs);
      // A lambda that returns a value cannot use ASSERT macros, so the failure is recorded and an
      // impossible position returned.
      return -1;
    };
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(middleOf(layout.stubsShown, labels[row]), layout.gridY + 24 * row + 12);
      // Scrolled so that this row is the grid's first visible one.
      EXPECT_EQ(middleOf(ScrolledStubs(layout, row, 72), labels[row]), layout.gridY + 12);
    }
    // A left-hand head of blanks only has no rule to meet the grid.
    if (layout.leftHead.find_first_not_of(" \r\n") == std::string::npos) continue;
    EXPECT_EQ(LinesOf(layout.leftHead), LinesOf(layout.rightHead)) << Shown(layout.leftHead) << "\n"
                                                                   << Shown(layout.rightHead);
  }
}

// The appendix block holds its value row as the screen draws it: never lower than the
// form asks, and the grid ends above it.
TEST(DatawhLayoutTest, TheAppendixBlockHoldsItsValueRow) {
  SubTableLook table = TwoColumnTable(false);
  // Forty rows need 960 pixels, more than the space above the buttons at 600, so the grid's end is
  // set by the appendix and not by the rows.
  table.rows = 40;
  table.notes = Gbk("补充资料：人数");
  table.appendixColumns = 2;
  for (const int least : {0, 40, 90}) {
    SCOPED_TRACE(least);
    LayoutSettings settings;
    settings.buttonsTop = 600;
    settings.appendixMinHeight = least;
    const DatawhLayout layout = LayOutSubTable(table, settings);
    // One line of notes takes 12 + 45 = 57, so a minimum of 0 or 40 changes nothing and 90
    // prevails. The grid then ends 8 pixels above the block, at 535 or 502.
    EXPECT_EQ(layout.appendix.height, std::max(12 + 45, least));
    EXPECT_EQ(layout.gridY + layout.gridHeight, 600 - layout.appendix.height - 8);
  }
}

TEST(DatawhLayoutTest, ColumnWidthsOfAHeadLine) {
  // Segments of 2, 4 and 0 bytes: 12 + 12, 24 + 12, and 0 + 6 for the empty end. Columns the line
  // has no segment for get 50, as in the last case.
  EXPECT_EQ(ColumnWidthsOfHeadLine(Gbk("  │    │"), 3), (std::vector<int>{24, 36, 6}));
  EXPECT_EQ(ColumnWidthsOfHeadLine(Gbk("  │    │"), 1), (std::vector<int>{24}));
  EXPECT_EQ(ColumnWidthsOfHeadLine(Gbk("  "), 3), (std::vector<int>{18, 50, 50}));
}

TEST(DatawhLayoutTest, AppendixBlockNeedsOneOfItsWords) {
  struct Case {
    const char* name;
    const char* notes;
    int appendixColumns;
    bool showSupplement;
    bool shown;
    const char* text;
    int height;
  };
  // The order of the words counts, not their place: in the first case 说明 comes earlier in the
  // notes, yet the text starts at 补充资料. Nine lines give 9 * 12 + 42 = 150.
  const Case cases[] = {
      {"补充资料 from the word on", "本表说明\r\n补充资料：人数", 2, true, true, "补充资料：人数", 12 + 45},
      {"注", "填表注意", 1, true, true, "注意", 12 + 45},
      {"说明", "见说明", 1, true, true, "说明", 12 + 45},
      {"none of the words", "另附", 1, true, false, "", 0},
      {"no appendix cells", "补充资料", 0, true, false, "", 0},
      {"supplement off", "补充资料", 1, false, true, "", 42},
      {"a tall text", "注\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8", 1, true, true, nullptr, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubTableLook table;
    table.notes = Gbk(c.notes);
    table.appendixColumns = c.appendixColumns;
    const AppendixBlock block = AppendixBlockOf(table, c.showSupplement);
    EXPECT_EQ(block.shown, c.shown);
    // A null text means that only the visibility and height are compared.
    if (c.text) {
      EXPECT_EQ(Shown(block.text), c.text);
    }
    EXPECT_EQ(block.height, c.height);
  }
}

TEST(DatawhCaptionTest, CaptionsWithTheirBlanks) {
  const CaptionUnit named{12, Gbk("市老干局"), Gbk("张三"), "5551234"};
  const CaptionUnit unnamed{12, Gbk("市老干局"), "", ""};
  const std::string mode = Gbk("录改"), direction = Gbk("行方式");
  struct Case {
    const char* name;
    CaptionUnit unit;
    CaptionSource source;
    const char* expected;
  };
  // The blanks differ by source: nine and three, eight and three, or eight and four. The first and
  // last therefore look alike although they are put together differently.
  const Case cases[] = {
      {"reporter and telephone", named, CaptionSource::Layout, "录改  [行方式]  12.市老干局  联系人:张三（电话:5551234）   第3表"},
      {"layout without reporter: nine blanks", unnamed, CaptionSource::Layout, "录改  [行方式]  12.市老干局  联系人:            第3表"},
      {"direction switch: eight blanks", unnamed, CaptionSource::DirectionSwitch, "录改  [行方式]  12.市老干局  联系人:           第3表"},
      {"previous unit: four blanks before 第", unnamed, CaptionSource::PreviousUnit, "录改  [行方式]  12.市老干局  联系人:            第3表"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(EntryCaption(mode, direction, c.unit, 3, c.source)), c.expected);
  }
  EXPECT_EQ(Shown(QueryCaption(Gbk("按行查询"), 3, 2, 15, false)), "按行查询   第3表（第2行，总共有15行）");
  EXPECT_EQ(Shown(QueryCaption(Gbk("按列查询"), 3, 4, 6, true)), "按列查询   第3表（第4列，总共有6列）");
}

TEST(EntryButtonLayoutTest, ButtonsSpreadOverTheScreen) {
  // A width of 800 gets no layout at all, while 640 and 801 do, so callers must handle the empty
  // result.
  EXPECT_FALSE(LayOutEntryButtons(800).has_value());
  struct Case {
    int screenWidth, fontSize, gap;
  };
  // v = width div 66 (at most 12); gap = (width - 55 v - 8) / 11, rounded.
  const Case cases[] = {{1024, 12, 32}, {1920, 12, 114}, {640, 9, 12}, {801, 12, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenWidth);
    const auto layout = LayOutEntryButtons(c.screenWidth);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->fontSize, c.fontSize);
    // Widths in units of the font size. They add up to the 55 of the formula, and eleven gaps
    // surround the ten buttons. For 1024 this is (1024 - 660 - 8) / 11 = 32.4, rounded to 32.
    const std::vector<int> units = {8, 5, 5, 5, 5, 6, 6, 5, 5, 5};
    int x = c.gap;
    for (size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(layout->places[i].x, x) << "button " << i;
      EXPECT_EQ(layout->places[i].width, units[i] * c.fontSize);
      x += units[i] * c.fontSize + c.gap;
    }
    // The last button ends inside the screen.
    EXPECT_LE(layout->places[9].x + layout->places[9].width, c.screenWidth);
  }
}

}  // namespace
