// The inputs that the fuzz targets saved as faults, replayed in every build: damaged
// table files must be read or refused with an engine error, and a filter must answer
// alike from the indexes and from the records.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/storage/fuzz/DamagedTableReplay.h"
#include "engine/storage/fuzz/FilterTextReplay.h"
#include "engine/base/EngineErrors.h"

using namespace korvel::fuzz;

namespace {

std::vector<std::filesystem::path> Cases(const char* folder) {
  std::vector<std::filesystem::path> cases;
  const std::filesystem::path root = std::filesystem::path(FUZZ_CASES_DIR) / folder;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().filename() != "README") cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FuzzCases, DamagedTableFilesAreReadOrRefused) {
  TEngineFolder folder;
  const std::array<std::string, 3> seed = MakeSeedTable(folder);
  TDamagedTableWalk walk(folder);
  EXPECT_EQ(walk.Run(ApplyDamage(seed, nullptr, 0)), "") << "the sound table";
  const auto cases = Cases("table-files");
  EXPECT_FALSE(cases.empty());
  for (const auto& path : cases) {
    const std::string input = Bytes(path);
    EXPECT_EQ(walk.Run(ApplyDamage(seed, reinterpret_cast<const uint8_t*>(input.data()), input.size())), "")
        << path.filename();
  }
}

// Numbers no file can hold are damage, reported as such (not as a failed read, nor
// taken as a table of two thousand million pages).
TEST(FuzzCases, NumbersBeyondAnyFileAreReportedAsDamage) {
  TEngineFolder folder;
  const std::array<std::string, 3> seed = MakeSeedTable(folder);
  TDamagedTableWalk walk(folder);
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"memo-reference-highest-number", KORVEL_MEMOCORRUPT},
      {"index-page-counter-lowest", KORVEL_HEADERCORRUPT},
  };
  for (const auto& c : cases) {
    const std::string input = Bytes(std::filesystem::path(FUZZ_CASES_DIR) / "table-files" / c.name);
    EXPECT_EQ(walk.Run(ApplyDamage(seed, reinterpret_cast<const uint8_t*>(input.data()), input.size())), "") << c.name;
    EXPECT_EQ(walk.FirstEngineError(), c.error) << c.name;
  }
}

TEST(FuzzCases, FilterTextsAnswerAlikeFromIndexesAndRecords) {
  TEngineFolder folder;
  TFilterTables tables(folder);
  const auto cases = Cases("filter-text");
  EXPECT_FALSE(cases.empty());
  for (const auto& path : cases) {
    const std::string input = Bytes(path);
    EXPECT_EQ(tables.Check(reinterpret_cast<const uint8_t*>(input.data()), input.size()), "") << path.filename();
  }
}

}  // namespace
