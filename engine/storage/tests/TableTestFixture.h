#pragma once
// A started engine with the fake table files, a fresh folder opened as a database of
// its own session, and a short lock budget, so that a refused table lock fails after a
// few attempts without waiting. Waits between attempts are counted, never slept.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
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

// A byte range held on a file, as the system lists it in /proc/locks.
struct HeldRange {
  uint64_t start, end;
  bool operator==(const HeldRange&) const = default;
};

// Whether a /proc/locks file field ("MAJ:MIN:INODE", device numbers in hex) names the
// file `st` describes. The inode alone is not enough: tests running beside this one
// keep files on other file systems, where the same inode number names another file.
inline bool SameFile(const std::string& field, const struct stat& st) {
  unsigned deviceMajor = 0, deviceMinor = 0;
  unsigned long long inode = 0;
  if (std::sscanf(field.c_str(), "%x:%x:%llu", &deviceMajor, &deviceMinor, &inode) != 3) return false;
  return inode == st.st_ino && deviceMajor == major(st.st_dev) && deviceMinor == minor(st.st_dev);
}

// The byte ranges held on one file as the kernel's lock table lists them.
inline std::vector<HeldRange> ListedLocksOn(const struct stat& st) {
  std::vector<HeldRange> ranges;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos) continue;  // a waiter, not a holder
    std::istringstream in(line);
    std::string id, type, mode, rw, pid, device, start, end;
    in >> id >> type >> mode >> rw >> pid >> device >> start >> end;
    if (type == "FLOCK") continue;  // the share mode of an open file, not a byte range
    if (!SameFile(device, st)) continue;
    ranges.push_back({std::stoull(start), end == "EOF" ? UINT64_MAX : std::stoull(end)});
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const HeldRange& a, const HeldRange& b) { return a.start < b.start; });
  return ranges;
}

// The kernel hands its lock table out a page at a time; while other processes take and
// drop locks between two pages, a line can come twice or not at all. Two readings that
// agree are taken as the ranges locked on the file at `linuxPath`, by any process.
inline std::vector<HeldRange> LocksOn(const std::string& linuxPath) {
  struct stat st;
  if (::stat(linuxPath.c_str(), &st) != 0) return {};
  std::vector<HeldRange> previous = ListedLocksOn(st);
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::vector<HeldRange> ranges = ListedLocksOn(st);
    if (ranges == previous) return ranges;
    previous = std::move(ranges);
  }
  return previous;
}

using korvel::testing::RaisedCode;

}  // namespace korvel::test
