#include "stats/PageTableTexts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace stats;
using platform::Gbk;

namespace {

// A column's cell: 6 pixels a byte after the 12 of its bars; a narrower column holds
// nothing, never a negative width.
TEST(PageTableTextsTest, CellBytesOfColumnWidths) {
  const std::pair<int, int> cases[] = {{60, 8}, {54, 7}, {18, 1}, {17, 0}, {12, 0}, {11, 0}, {6, 0}, {0, 0}};
  for (const auto& [pixels, bytes] : cases) {
    EXPECT_EQ(CellBytes(pixels), bytes) << pixels;
    EXPECT_EQ(ColumnBytes(pixels), bytes + 2) << pixels;
  }
}

TEST(PageTableTextsTest, StubMarksAndAnalysisStubs) {
  const std::string stubs = Gbk("  行1 │1 │\r\n──┼──┼\r\n  行2 │2 │\r\n  ─┼──┤\r\n  行3 │3 │\r\n ──────┤\r\n  行4 │4 │");
  EXPECT_EQ(BlankAfterRows(stubs), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(SecondBarFromRight(Gbk("  行1 │1 │")), 6u);
  EXPECT_EQ(SecondBarFromRight(Gbk("  行1 │")), std::string::npos);
  // Rules ending in "┤" are cut before the last stub column: "┤" where they cross a
  // column, "│" where they do not; a cut never splits a character.
  EXPECT_EQ(platform::GbkToUtf8(AnalysisStubs(stubs)),
            "  行1 │1 │\r\n──┼──┼\r\n  行2 │2 │\r\n  ─┼┤\r\n  行3 │3 │\r\n ── │\r\n  行4 │4 │");
}

}  // namespace
