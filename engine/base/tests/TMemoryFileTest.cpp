/*
 * Checks a file held in memory: contents shared between handles, reads clipped at the size, writes
 * that grow or cut it, and range locks. CreateNew or Open yields the handle that Read and Write
 * are then given, while LockRange and UnlockRange take no handle, only a length followed by a
 * start. Failures are compared by the code that RaisedCode gets from the raised error.
 */
#include "engine/base/TMemoryFile.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/base/tests/FileLayerFixture.h"

using namespace korvel;

namespace {

using TMemoryFileTest = FileLayerTest;

// Cuts the string to the number of bytes Read reports, so a short read shows in the length, and a
// byte that was counted but not delivered stays '?'.
std::string ReadFrom(TMemoryFile& f, uint32_t handle, int64_t position, int32_t count) {
  std::string s(static_cast<size_t>(count), '?');
  s.resize(static_cast<size_t>(f.Read(handle, position, s.data(), count)));
  return s;
}

void Write(TMemoryFile& f, uint32_t handle, int64_t position, const std::string& data) {
  f.Write(handle, position, data.data(), static_cast<int32_t>(data.size()));
}

}  // namespace

TEST_F(TMemoryFileTest, HandlesShareTheContentsAndUnknownOnesFail) {
  TMemoryFile f("m.dat");
  uint32_t a = static_cast<uint32_t>(f.CreateNew());
  uint32_t b = static_cast<uint32_t>(f.Open());
  Write(f, a, 0, "abcdef");
  EXPECT_EQ(ReadFrom(f, b, 2, 2), "cd");
  char c[2];
  EXPECT_EQ(RaisedCode([&] { f.Read(99, 0, c, 1); }), KORVEL_READERR);
  EXPECT_EQ(RaisedCode([&] { f.Write(99, 0, c, 1); }), KORVEL_WRITEERR);
  // FindHandle gives the place among the open handles, not the id: `b` is at 1 while `a` is open
  // and moves to 0 once `a` is closed.
  EXPECT_EQ(f.FindHandle(b), 1);
  f.Close(a);
  EXPECT_EQ(f.FindHandle(a), -1);
  EXPECT_EQ(f.FindHandle(b), 0);
  EXPECT_EQ(static_cast<uint32_t>(f.Open()), 3u);  // ids are never reused
}

TEST_F(TMemoryFileTest, ReadsStopAtTheEndAndWritesGrowTheFile) {
  TMemoryFile f("m.dat");
  uint32_t h = static_cast<uint32_t>(f.CreateNew());
  Write(f, h, 0, std::string(5000, 'x'));
  EXPECT_EQ(f.GetSize(), 5000);
  EXPECT_EQ(f.Capacity(), 8192);
  // Of the 10 bytes asked for, only those at 4998 and 4999 exist.
  EXPECT_EQ(ReadFrom(f, h, 4998, 10), "xx");
  EXPECT_EQ(ReadFrom(f, h, 5000, 10), "");
  EXPECT_EQ(ReadFrom(f, h, 5001, 10), "");
  // A position before the start is a failed transfer, not an empty one.
  EXPECT_EQ(RaisedCode([&] { ReadFrom(f, h, -1, 10); }), KORVEL_READERR);
  EXPECT_EQ(RaisedCode([&] { Write(f, h, -1, "y"); }), KORVEL_WRITEERR);
  EXPECT_EQ(f.GetSize(), 5000);
}

TEST_F(TMemoryFileTest, WritingNothingCutsTheFileAndRegrownBytesAreZero) {
  TMemoryFile f("m.dat");
  uint32_t h = static_cast<uint32_t>(f.CreateNew());
  Write(f, h, 0, "0123456789");
  f.Write(h, 4, nullptr, 0);
  EXPECT_EQ(f.GetSize(), 4);
  EXPECT_EQ(f.Capacity(), 4096);  // never shrinks
  // The size is 4 here, so this write opens a gap at 4 to 7, where '4' to '7' stood before the
  // cut. Those old bytes must come back as zeros.
  Write(f, h, 8, "Z");
  EXPECT_EQ(ReadFrom(f, h, 0, 20), std::string("0123\0\0\0\0Z", 9));
  f.Write(h, 5000, nullptr, 0);  // cutting beyond the end extends the file
  EXPECT_EQ(f.GetSize(), 5000);
  EXPECT_EQ(ReadFrom(f, h, 4990, 10), std::string(10, '\0'));
  // CreateNew starts again from nothing.
  f.Close(h);
  h = static_cast<uint32_t>(f.CreateNew());
  EXPECT_EQ(f.GetSize(), 0);
  EXPECT_EQ(f.Capacity(), 0);
}

TEST_F(TMemoryFileTest, LocksRefuseOverlapsAndUnlockExactRanges) {
  struct Case {
    int64_t start, length;
    bool locks;
  } cases[] = {
      {100, 10, false},  // the held range
      {105, 1, false},   // inside it
      {95, 6, false},    // ends inside it
      {90, 40, false},   // covers it
      {110, 5, true},    // just after it
      {90, 10, true},    // just before it
  };
  TMemoryFile f("m.dat");
  f.CreateNew();
  ASSERT_TRUE(f.LockRange(10, 100));
  for (const Case& c : cases) {
    bool locked = f.LockRange(c.length, c.start);
    EXPECT_EQ(locked, c.locks) << c.start << "+" << c.length;
    // A lock just granted is released at once, so that each case meets only the held range 100 to
    // 109.
    if (locked) {
      EXPECT_TRUE(f.UnlockRange(c.length, c.start));
    }
  }
  EXPECT_FALSE(f.UnlockRange(10, 101));
  EXPECT_FALSE(f.UnlockRange(9, 100));
  EXPECT_TRUE(f.UnlockRange(10, 100));
  EXPECT_FALSE(f.UnlockRange(10, 100));
}

TEST_F(TMemoryFileTest, LocksGoWithTheLastHandle) {
  TMemoryFile f("m.dat");
  uint32_t h = static_cast<uint32_t>(f.CreateNew());
  ASSERT_TRUE(f.LockRange(1, 0xFFFFFFFF));
  f.Close(h);
  f.Open();
  // This would be refused if the lock had outlived the Close of the only handle.
  EXPECT_TRUE(f.LockRange(1, 0xFFFFFFFF));
}
