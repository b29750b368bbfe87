#include "engine/base/TMemoryFile.h"

#include <string>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

std::string ReadFrom(TMemoryFile& f, uint32_t handle, int64_t position, int32_t count) {
  std::string s(static_cast<size_t>(count), '?');
  f.Seek(handle, 0, position);
  s.resize(static_cast<size_t>(std::max(0, f.Read(handle, s.data(), count))));
  return s;
}

}  // namespace

TEST(TMemoryFile, EachHandleKeepsItsOwnPosition) {
  TMemoryFile f("m.dat");
  uint32_t a = static_cast<uint32_t>(f.CreateNew());
  uint32_t b = static_cast<uint32_t>(f.Open());
  EXPECT_EQ(f.Write(a, "abcdef", 6), 6);
  EXPECT_EQ(f.Seek(b, 0, 2), 2);
  char c[2];
  EXPECT_EQ(f.Read(b, c, 2), 2);
  EXPECT_EQ(std::string(c, 2), "cd");
  EXPECT_EQ(f.Seek(a, 1, 0), 6);
  EXPECT_EQ(f.Seek(b, 2, 0), 6);
  EXPECT_EQ(f.Read(99, c, 1), 0);
  EXPECT_EQ(f.Write(99, c, 1), -1);
  EXPECT_EQ(f.Seek(99, 0, 0), -1);
  EXPECT_EQ(f.FindHandle(b), 1);
  f.Close(a);
  EXPECT_EQ(f.FindHandle(a), -1);
  EXPECT_EQ(f.FindHandle(b), 0);
  EXPECT_EQ(static_cast<uint32_t>(f.Open()), 3u);  // ids are never reused
}

TEST(TMemoryFile, ReadsStopAtTheEndAndWritesGrowTheFile) {
  TMemoryFile f("m.dat");
  uint32_t h = static_cast<uint32_t>(f.CreateNew());
  std::string data(5000, 'x');
  EXPECT_EQ(f.Write(h, data.data(), 5000), 5000);
  EXPECT_EQ(f.GetSize(), 5000);
  EXPECT_EQ(f.Capacity(), 8192);
  EXPECT_EQ(ReadFrom(f, h, 4998, 10), "xx");
  EXPECT_EQ(ReadFrom(f, h, 5000, 10), "");
  EXPECT_EQ(ReadFrom(f, h, 5001, 10), "");
  EXPECT_EQ(ReadFrom(f, h, -1, 10), "");
  f.Seek(h, 0, -1);
  EXPECT_EQ(f.Write(h, "y", 1), -1);
}

TEST(TMemoryFile, WritingNothingCutsTheFileAndRegrownBytesAreZero) {
  TMemoryFile f("m.dat");
  uint32_t h = static_cast<uint32_t>(f.CreateNew());
  f.Write(h, "0123456789", 10);
  f.Seek(h, 0, 4);
  EXPECT_EQ(f.Write(h, nullptr, 0), 0);
  EXPECT_EQ(f.GetSize(), 4);
  EXPECT_EQ(f.Capacity(), 4096);  // never shrinks
  f.Seek(h, 0, 8);
  f.Write(h, "Z", 1);
  EXPECT_EQ(ReadFrom(f, h, 0, 20), std::string("0123\0\0\0\0Z", 9));
  f.Seek(h, 0, 5000);
  f.Write(h, nullptr, 0);  // cutting beyond the end extends the file
  EXPECT_EQ(f.GetSize(), 5000);
  EXPECT_EQ(ReadFrom(f, h, 4990, 10), std::string(10, '\0'));
  // CreateNew starts again from nothing.
  f.Close(h);
  h = static_cast<uint32_t>(f.CreateNew());
  EXPECT_EQ(f.GetSize(), 0);
  EXPECT_EQ(f.Capacity(), 0);
}

TEST(TMemoryFile, LocksRefuseOverlapsAndUnlockExactRanges) {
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
    if (locked) {
      EXPECT_TRUE(f.UnlockRange(c.length, c.start));
    }
  }
  EXPECT_FALSE(f.UnlockRange(10, 101));
  EXPECT_FALSE(f.UnlockRange(9, 100));
  EXPECT_TRUE(f.UnlockRange(10, 100));
  EXPECT_FALSE(f.UnlockRange(10, 100));
}

TEST(TMemoryFile, LocksGoWithTheLastHandle) {
  TMemoryFile f("m.dat");
  uint32_t h = static_cast<uint32_t>(f.CreateNew());
  ASSERT_TRUE(f.LockRange(1, 0xFFFFFFFF));
  f.Close(h);
  f.Open();
  EXPECT_TRUE(f.LockRange(1, 0xFFFFFFFF));
}
