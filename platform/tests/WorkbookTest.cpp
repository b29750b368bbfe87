#include "platform/Workbook.h"

#include <vector>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct MergeCase {
  const char* what;
  std::vector<CellRange> merged;    // merged in this order
  std::vector<CellRange> expected;  // what the sheet then holds
};

TEST(WorkbookTest, OverlappingMergesBecomeTheirUnion) {
  const MergeCase cases[] = {
      {"apart", {{0, 0, 0, 9}, {1, 0, 1, 9}}, {{0, 0, 0, 9}, {1, 0, 1, 9}}},
      {"same range", {{2, 0, 2, 1}, {2, 0, 2, 1}}, {{2, 0, 2, 1}}},
      {"sharing a row", {{3, 0, 3, 1}, {3, 1, 3, 2}}, {{3, 0, 3, 2}}},
      {"inside", {{0, 0, 5, 5}, {1, 1, 2, 2}}, {{0, 0, 5, 5}}},
      // The union reaches a range the new one did not touch.
      {"chained", {{0, 0, 0, 1}, {1, 3, 1, 4}, {0, 1, 1, 3}}, {{0, 0, 1, 4}}},
  };
  for (const MergeCase& c : cases) {
    Sheet sheet;
    for (const CellRange& range : c.merged) sheet.Merge(range);
    EXPECT_EQ(sheet.merges, c.expected) << c.what;
  }
}

TEST(WorkbookTest, ANewCellStartsInItsColumnsFormat) {
  Sheet sheet;
  sheet.columns[2].format.vertical = VerticalAlign::Center;
  EXPECT_EQ(sheet.Cell(5, 2).format.vertical, VerticalAlign::Center);
  EXPECT_EQ(sheet.Cell(5, 3).format.vertical, VerticalAlign::Bottom);
  EXPECT_EQ(sheet.Find(5, 4), nullptr);
}

}  // namespace
