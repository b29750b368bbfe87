#pragma once
// A started engine with the fake table files, a fresh folder opened as a database of
// its own session, and a short lock budget, so that a refused table lock fails after a
// few attempts without waiting. Waits between attempts are counted, never slept.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/LockAttempts.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TTableDefinition.h"
#include "engine/storage/tests/FakeTableFiles.h"
#include "engine/storage/tests/RaisedCode.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::test {

constexpr int kTestLockAttempts = 4;

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeEngine();
    InstallFakeTableFiles();
    g_newTableBlobFields = 0;
    g_fakeCacheCapacity = 64;
    SetLockAttemptBudget({kTestLockAttempts, 3});
    SetLockWaitFunction([this](uint32_t milliseconds) {
      waits.push_back(milliseconds);
      if (onWait) onWait();
    });
    session = CreateSession();
    directory = session->OpenDirectory("Test", folder.Win(""), false);
  }
  void TearDown() override {
    FreeSession(session);
    ResetLockAttemptBudget();
    SetTableFilesFactory(nullptr);
    FinalizeEngine();
  }

  // Creates a table's files and closes it again.
  void MakeTable(const std::string& name, uint16_t blobFields = 0, TDataDirectory* in = nullptr) {
    TDataDirectory& dir = in ? *in : *directory;
    g_newTableBlobFields = blobFields;
    TDataTable* table = nullptr;
    ASSERT_EQ(dir.CreateTable(name, false, false, TTableDefinition{}, table), 0);
    ASSERT_EQ(dir.CloseTable(table, false, true, false), 0);
  }
  TDataTable* OpenTable(const std::string& name, TDataDirectory* in = nullptr, bool exclusive = false) {
    TDataTable* table = nullptr;
    EXPECT_EQ((in ? in : directory)->OpenTable(name, exclusive, false, false, false, false, false, table), 0);
    return table;
  }
  bool FileExists(const std::string& name) const {
    struct stat st;
    return ::stat(folder.Linux(name).c_str(), &st) == 0;
  }

  platform::TempTestFolder folder;
  TDataSession* session = nullptr;
  TDataDirectory* directory = nullptr;
  std::vector<uint32_t> waits;
  std::function<void()> onWait;
};

// A byte range held on a file by some open file.
struct HeldRange {
  uint64_t start, end;
  bool operator==(const HeldRange&) const = default;
};

// Adds to `ranges` every range held on bytes `low`..`high` of the file behind `probe`.
// The kernel names one held range that a write lock over the bytes would meet; the
// bytes either side of it are asked again, so every held range is found once. Ranges
// of different holders over the same bytes come as one; a range held to the end of the
// file ends at UINT64_MAX.
inline void CollectHeldRanges(int probe, uint64_t low, uint64_t high, std::vector<HeldRange>& ranges) {
  constexpr uint64_t kLastOffset = static_cast<uint64_t>(INT64_MAX);
  if (low > high || low > kLastOffset) return;
  struct flock ask {};
  ask.l_type = F_WRLCK;
  ask.l_whence = SEEK_SET;
  ask.l_start = static_cast<off_t>(low);
  ask.l_len = high >= kLastOffset ? 0 : static_cast<off_t>(high - low + 1);  // 0: to the end
  if (::fcntl(probe, F_OFD_GETLK, &ask) != 0 || ask.l_type == F_UNLCK) return;
  const uint64_t start = static_cast<uint64_t>(ask.l_start);
  const uint64_t end = ask.l_len == 0 ? UINT64_MAX : start + static_cast<uint64_t>(ask.l_len) - 1;
  ranges.push_back({start, end});
  if (start > low) CollectHeldRanges(probe, low, start - 1, ranges);
  if (end < high) CollectHeldRanges(probe, end + 1, high, ranges);
}

// The byte ranges locked on the file at `linuxPath`, by any process or open file,
// ordered by start. A lock of an open file of its own conflicts with every other
// holder's, so asking through a fresh one sees them all; the kernel answers each
// question from the file's own lock list, which other files' locks never disturb.
inline std::vector<HeldRange> LocksOn(const std::string& linuxPath) {
  std::vector<HeldRange> ranges;
  const int probe = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe < 0) return ranges;
  CollectHeldRanges(probe, 0, UINT64_MAX, ranges);
  ::close(probe);
  std::sort(ranges.begin(), ranges.end(),
            [](const HeldRange& a, const HeldRange& b) { return a.start < b.start; });
  return ranges;
}

using korvel::testing::RaisedCode;

}  // namespace korvel::test
