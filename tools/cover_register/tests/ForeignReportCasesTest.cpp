// The report files that the foreign-report fuzzer saved, and those made to show a
// fault, replayed in every build: each is read, received or refused with an error
// box, and a cover that is not the program's own cover table is refused.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "tools/cover_register/fuzz/ForeignReportReplay.h"

using namespace tools;
using namespace tools::cover_register;
using namespace tools::cover_register::foreign_fuzz;

namespace {

const std::filesystem::path kCases = std::filesystem::path(FOREIGN_REPORT_CASES_DIR);

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ForeignReportCases, SavedReportFilesAreReadReceivedOrRefused) {
  TReceiver receiver;
  EXPECT_EQ(receiver.Run(""), "") << "the blank itself";
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(kCases)) cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  EXPECT_FALSE(cases.empty());
  for (const auto& path : cases) EXPECT_EQ(receiver.Run(Bytes(path)), "") << path.filename();
}

// A view, however endless its query, and a cover table of other columns are refused
// with one error box before anything of them is read.
TEST(ForeignReportCases, ACoverThatIsNoCoverTableIsRefused) {
  TReceiver receiver;
  for (const char* name : {"cover-a-view-over-an-endless-query", "cover-of-another-shape"}) {
    SCOPED_TRACE(name);
    const std::string report = receiver.MakeReport(Bytes(kCases / name), "report.dat");
    platform::ScriptedDialogService dialogs;
    platform::ScopedDialogService use(dialogs);
    EXPECT_FALSE(ReportFile(report).ReceiveCover(receiver.Own()));
    EXPECT_EQ(dialogs.Messages().size(), 1u);
  }
}

}  // namespace
