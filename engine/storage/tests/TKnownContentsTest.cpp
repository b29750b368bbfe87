// What is known of a table's files, looked up again after each kind of change: a
// lookup never gives bytes that a later write, cut or forgetting replaced, nor misses a
// range written after an earlier lookup found nothing there.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/TKnownContents.h"

using namespace korvel;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Filled(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes Found(const TKnownContents& known, int file, int64_t offset, size_t count) {
  const std::span<const uint8_t> bytes = known.FindStart(file, offset, count);
  return Bytes(bytes.begin(), bytes.end());
}

TEST(KnownContentsTest, ALookupAfterAnyChangeFindsWhatIsKnownNow) {
  struct Case {
    const char* what;
    std::function<void(TKnownContents&)> change;  // made after page 1 of the index was written and looked up
    Bytes page;                                   // what a lookup of that page finds afterwards
  };
  const std::vector<Case> cases = {
      {"nothing", [](TKnownContents&) {}, Filled(4096, 1)},
      {"the page written again", [](TKnownContents& k) { k.Wrote(1, 4096, Filled(4096, 2)); }, Filled(4096, 2)},
      {"a run over it and its neighbour", [](TKnownContents& k) { k.Wrote(1, 4096, Filled(8192, 3)); }, Filled(8192, 3)},
      {"a run of pages over it and its neighbour", [](TKnownContents& k) { k.WrotePages(1, 4096, Filled(8192, 3), 4096); },
       Filled(4096, 3)},
      {"a write ending inside it", [](TKnownContents& k) { k.Wrote(1, 4000, Filled(200, 4)); }, {}},
      {"the file cut before it", [](TKnownContents& k) { k.Cut(1, 4096); }, {}},
      {"the file cut after it", [](TKnownContents& k) { k.Cut(1, 8192); }, Filled(4096, 1)},
      {"another file written there", [](TKnownContents& k) { k.Wrote(0, 4096, Filled(4096, 5)); }, Filled(4096, 1)},
      {"everything forgotten", [](TKnownContents& k) { k.Clear(); }, {}},
      {"more written than is kept", [](TKnownContents& k) {
         for (int64_t page = 16; page < 16 + 2000; ++page) k.Wrote(1, page * 4096, Filled(4096, 6));
       }, {}},
      {"more records written than are kept", [](TKnownContents& k) {
         for (int64_t record = 0; record < 60000; ++record) k.Wrote(0, record * 70, Filled(70, 6));
       }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKnownContents known;
    known.Wrote(1, 4096, Filled(4096, 1));
    EXPECT_EQ(Found(known, 1, 4096, 8192), Filled(4096, 1));
    EXPECT_TRUE(Found(known, 1, 8192, 4096).empty());  // looked up and found missing
    c.change(known);
    EXPECT_EQ(Found(known, 1, 4096, 8192), c.page);
    EXPECT_EQ(Found(known, 1, 4096, 8192), c.page);  // the same, looked up again
    // A range found missing and written afterwards is found.
    known.Wrote(1, 8192 + 8192, Filled(4096, 7));
    EXPECT_TRUE(Found(known, 1, 8192 + 4096, 4096).empty());
    known.Wrote(1, 8192 + 4096, Filled(4096, 8));
    EXPECT_EQ(Found(known, 1, 8192 + 4096, 4096), Filled(4096, 8));
  }
}

// Thousands of records known at once, lying at uneven distances (as a table's scattered
// records do), then every third written over by a write that straddles it and the next:
// every record left is found with its bytes, none of those written over is, and the
// writes over them are.
TEST(KnownContentsTest, ManyRangesStayFoundAsTheirNeighboursAreWrittenOver) {
  constexpr int kRecords = 3000;
  constexpr size_t kSize = 70;
  std::vector<int64_t> at(kRecords + 1, 1000);
  uint32_t draw = 12345;
  for (int i = 1; i <= kRecords; ++i) {
    draw = draw * 1103515245u + 12345u;
    at[i] = at[i - 1] + static_cast<int64_t>(kSize) + (draw >> 16) % 500;
  }
  TKnownContents known;
  for (int i = 0; i < kRecords; ++i) known.Wrote(0, at[i], Filled(kSize, static_cast<uint8_t>(i)));
  const auto straddling = [&](int i) { return static_cast<size_t>(at[i + 1] - at[i]); };
  for (int i = 0; i < kRecords; i += 3) known.Wrote(0, at[i] + 35, Filled(straddling(i), 0xEE));
  for (int i = 0; i < kRecords; ++i) {
    SCOPED_TRACE(i);
    const bool writtenOver = i % 3 != 2;  // the write from record i % 3 == 0 reaches into the next
    EXPECT_EQ(Found(known, 0, at[i], kSize), writtenOver ? Bytes() : Filled(kSize, static_cast<uint8_t>(i)));
    if (i % 3 == 0) {
      EXPECT_EQ(Found(known, 0, at[i] + 35, straddling(i)), Filled(straddling(i), 0xEE));
    }
  }
  // The same offsets of another file were never written.
  EXPECT_TRUE(Found(known, 1, at[2], kSize).empty());
}
// Reads remembered in two files, far apart, then writes around and over them: a read
// is forgotten by a write over any of its bytes in its own file, and only by such a
// write, whether it lies among the others or at either end of them.
TEST(KnownContentsTest, AReadIsForgottenByAWriteOverAnyOfItsBytesOnly) {
  struct Case {
    const char* what;
    int file;
    int64_t offset;
    size_t count;
    std::vector<int64_t> forgotten;  // the reads of file 1 (by offset) no longer found
  };
  const std::vector<Case> cases = {
      {"just before the first", 1, 4096 - 100, 100, {}},
      {"over the first read's first byte", 1, 4096 - 100, 101, {4096}},
      {"just after the last", 1, 90 * 4096 + 70, 4096, {}},
      {"over the last read's last byte", 1, 90 * 4096 + 69, 1, {90 * 4096}},
      {"between two reads", 1, 20 * 4096 + 4096, 4096, {}},
      {"over the middle read", 1, 20 * 4096 + 10, 10, {20 * 4096}},
      {"over all three", 1, 0, 100 * 4096, {4096, 20 * 4096, 90 * 4096}},
      {"in the other file, over all of them", 0, 0, 100 * 4096, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TKnownContents known;
    known.Read(0, 30 * 4096, Filled(4096, 9));
    known.Read(1, 4096, Filled(4096, 1));
    known.Read(1, 20 * 4096, Filled(4096, 2));
    known.Read(1, 90 * 4096, Filled(70, 3));
    known.Wrote(c.file, c.offset, Filled(c.count, 0xAA));
    const std::vector<std::pair<int64_t, Bytes>> reads = {
        {4096, Filled(4096, 1)}, {20 * 4096, Filled(4096, 2)}, {90 * 4096, Filled(70, 3)}};
    for (const auto& [offset, bytes] : reads) {
      const bool gone = std::find(c.forgotten.begin(), c.forgotten.end(), offset) != c.forgotten.end();
      EXPECT_EQ(Found(known, 1, offset, bytes.size()), gone ? Bytes() : bytes) << offset;
    }
    // A write of file 1 leaves file 0's read as it was.
    if (c.file == 1) {
      EXPECT_EQ(Found(known, 0, 30 * 4096, 4096), Filled(4096, 9));
    }
  }
}
// Reads, writes, runs of pages and cuts in a long random mix over two files, many more
// reads than are remembered at once: whatever a lookup finds is what the file holds at
// that moment, and the read just made is found.
TEST(KnownContentsTest, WhatALookupFindsIsWhatTheFileHoldsThroughAnyMix) {
  constexpr int64_t kFileBytes = 256 * 1024;
  std::array<Bytes, 2> held = {Filled(kFileBytes, 0), Filled(kFileBytes, 0)};
  uint32_t draw = 2024;
  const auto next = [&](uint32_t below) {
    draw = draw * 1103515245u + 12345u;
    return (draw >> 8) % below;
  };
  struct Range {
    int file;
    int64_t offset;
    size_t count;
  };
  std::vector<Range> lookedAt;  // recent ranges read or written, looked up after each change
  TKnownContents known;
  for (int step = 0; step < 20000; ++step) {
    const int file = static_cast<int>(next(2));
    const uint32_t kind = next(100);
    Range range{file, 0, 70};
    if (kind < 60) {  // a record or a page read: it finds what the file holds
      range = next(2) ? Range{file, static_cast<int64_t>(next(3000)) * 70, 70}
                      : Range{file, static_cast<int64_t>(next(60)) * 4096, 4096};
      known.Read(file, range.offset, {held[file].data() + range.offset, range.count});
      EXPECT_EQ(Found(known, file, range.offset, range.count),
                Bytes(held[file].begin() + range.offset, held[file].begin() + range.offset + range.count));
    } else if (kind < 97) {  // a write of a record, a page or a run of pages
      const bool pages = kind >= 90;
      range = pages ? Range{file, static_cast<int64_t>(next(58)) * 4096, 4096 * (1 + next(3))}
                    : Range{file, static_cast<int64_t>(next(kFileBytes - 9000)), 1 + next(8192)};
      const Bytes bytes = Filled(range.count, static_cast<uint8_t>(1 + next(255)));
      std::copy(bytes.begin(), bytes.end(), held[file].begin() + range.offset);
      if (pages) {
        known.WrotePages(file, range.offset, Bytes(bytes), 4096);
      } else {
        known.Wrote(file, range.offset, bytes);
      }
    } else {  // the file cut, and what grows again later is new
      const int64_t length = static_cast<int64_t>(next(kFileBytes));
      known.Cut(file, length);
      std::fill(held[file].begin() + length, held[file].end(), static_cast<uint8_t>(1 + next(255)));
    }
    lookedAt.push_back(range);
    if (lookedAt.size() > 64) lookedAt.erase(lookedAt.begin());
    for (const Range& r : lookedAt) {
      const Bytes found = Found(known, r.file, r.offset, r.count);
      ASSERT_EQ(found, Bytes(held[r.file].begin() + r.offset, held[r.file].begin() + r.offset + found.size()))
          << "step " << step << ", file " << r.file << " at " << r.offset;
    }
  }
}
}  // namespace
