// The workbooks that the xlsx fuzzer saved, and those made to show a fault, replayed
// in every build: each is read within the reader's limits or refused, and those
// beyond the limits are refused.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "platform/fuzz/XlsxPackageReplay.h"
#include "platform/tests/TempTestFolder.h"

using namespace platform;
using namespace platform::xlsx_fuzz;

namespace {

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the reader takes the package of a saved input.
bool Read(const TempTestFolder& folder, const std::string& input) {
  EXPECT_TRUE(WritePackageOf(input, folder.Linux("in.xlsx")));
  return ReadXlsx(folder.Win("in.xlsx")).has_value();
}

const std::filesystem::path kCases = std::filesystem::path(XLSX_FUZZ_CASES_DIR);

TEST(XlsxFuzzCases, SavedWorkbooksAreReadWithinTheLimitsOrRefused) {
  TempTestFolder folder;
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(kCases)) cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  EXPECT_FALSE(cases.empty());
  for (const auto& path : cases) {
    ASSERT_TRUE(WritePackageOf(Bytes(path), folder.Linux("in.xlsx"))) << path.filename();
    EXPECT_EQ(CheckPackage(folder.Linux("in.xlsx")), "") << path.filename();
  }
}

TEST(XlsxFuzzCases, SheetsBeyondWhatTheProgramsReadAreRefused) {
  TempTestFolder folder;
  // Column ranges that overlap (each over the whole grid, again and again), and more
  // stored cells than a sheet is read with.
  for (const char* name : {"column-ranges-over-the-whole-sheet-again-and-again",
                           "more-stored-cells-than-a-sheet-is-read-with"})
    EXPECT_FALSE(Read(folder, Bytes(kCases / name))) << name;
  // A cell and a merged range beyond the 256 columns, a row beyond 65,536.
  for (const char* sheet : {R"(<worksheet><sheetData><row><c r="IW1"><v>1</v></c></row></sheetData></worksheet>)",
                            R"(<worksheet><mergeCells><mergeCell ref="A1:IW1"/></mergeCells></worksheet>)",
                            R"(<worksheet><sheetData><row r="65537"/></sheetData></worksheet>)"})
    EXPECT_FALSE(Read(folder, sheet)) << sheet;
}

TEST(XlsxFuzzCases, AColumnRangeToTheGridsEndIsKeptUpToTheColumnsRead) {
  TempTestFolder folder;
  ASSERT_TRUE(WritePackageOf(Bytes(kCases / "column-range-to-the-grids-end"), folder.Linux("in.xlsx")));
  const std::optional<Workbook> book = ReadXlsx(folder.Win("in.xlsx"));
  ASSERT_TRUE(book);
  const Sheet& sheet = book->sheets.at(0);
  ASSERT_EQ(sheet.columns.size(), 256u);
  EXPECT_EQ(sheet.columns.rbegin()->first, 255);
  EXPECT_GT(sheet.columns.at(0).width, sheet.columns.at(255).width);
  EXPECT_EQ(sheet.Find(1, 1)->text, "x");
}

}  // namespace
