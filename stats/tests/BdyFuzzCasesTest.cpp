// The .BDY definitions that the .BDY fuzzer saved, and those made to show a fault,
// replayed in every build: each is refused for its size or reads back as itself and
// lays out; the sizes a sub-table holds and the order of sections do not change that.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "stats/fuzz/BdyImportReplay.h"

using namespace stats;
using namespace stats::bdy_fuzz;
using platform::Gbk;

namespace {

const std::filesystem::path kCases = std::filesystem::path(BDY_FUZZ_CASES_DIR);

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BdyFuzzCases, SavedDefinitionsAreRefusedOrReadBackAsThemselves) {
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(kCases)) cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  EXPECT_FALSE(cases.empty());
  for (const auto& path : cases) EXPECT_EQ(CheckDefinition(Bytes(path)), "") << path.filename();
}

// The counts come from the definition as it ends, in whatever order its sections
// came: stubs before heads count as after them, a section given twice by its last.
TEST(BdyFuzzCases, CountsDoNotDependOnTheOrderOfSections) {
  const std::optional<BdyRow> stubsFirst = ParseBdyLines(SplitBdyLines(Bytes(kCases / "stubs-before-heads")));
  ASSERT_TRUE(stubsFirst);
  EXPECT_EQ(stubsFirst->dataColumns, 3 + 1 - 2);
  EXPECT_EQ(stubsFirst->dataRows, 1);
  const std::optional<BdyRow> twice = ParseBdyLines(SplitBdyLines(Bytes(kCases / "a-section-given-twice")));
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->dataColumns, 5 + 1 - 1);
  EXPECT_EQ(twice->appendixColumns, 2);
  EXPECT_EQ(twice->Text(BdySection::Heads), Gbk("│a│b│c│d│"));
}

TEST(BdyFuzzCases, TheLargestSubTableIsTakenAndOneMoreRowOrColumnIsNot) {
  BdyRow row;
  row.dataRows = kBdyMostRows;
  row.dataColumns = kBdyMostColumns;
  row.appendixColumns = kBdyMostColumns;
  EXPECT_EQ(BdySizeRefusal(row), "");
  for (int BdyRow::*count : {&BdyRow::dataRows, &BdyRow::dataColumns, &BdyRow::appendixColumns}) {
    BdyRow larger = row;
    ++(larger.*count);
    EXPECT_NE(BdySizeRefusal(larger), "");
  }
  const std::optional<BdyRow> big =
      ParseBdyLines(SplitBdyLines(Bytes(kCases / "a-thousand-columns-and-the-most-page-rows")));
  ASSERT_TRUE(big);
  EXPECT_NE(BdySizeRefusal(*big), "");
}

}  // namespace
