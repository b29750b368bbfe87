/*
 * Checks a set of record numbers kept as bits, largely against simpler models of the same set.
 * Fill loads a plain list of flags into a bitmap, and ExpectedNext and ExpectedPrior walk those
 * flags record by record to give the answers the bitmap's own walks must match. Other tests bring
 * two bitmaps to the same state by different calls and compare them. Some tables of operations run
 * on one shared bitmap, so there the order of the rows matters. CodeOf turns a raised engine error
 * into a code that can be compared.
 */
#include "engine/base/TRecordsBitmap.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"

using namespace korvel;

namespace {

// A set built from a plain list of flags, checked against the same flags.
struct Members {
  std::vector<bool> flags;  // flags[n] for record n; flags[0] unused

  // Any number outside the list, negative ones included, is simply not a member, so callers may
  // ask without checking the range first.
  bool Has(int64_t n) const { return n >= 1 && n < static_cast<int64_t>(flags.size()) && flags[n]; }
  int32_t Count() const { return static_cast<int32_t>(std::count(flags.begin(), flags.end(), true)); }
};

// 300 records mixing full words (1-32, 97-128), empty words (33-64, 161-256) and
// scattered members, so that every walk crosses whole and partial words.
Members MixedMembers() {
  Members m;
  m.flags.assign(301, false);
  for (int n = 1; n <= 32; ++n) m.flags[n] = true;
  for (int n : {65, 66, 70, 96}) m.flags[n] = true;
  for (int n = 97; n <= 128; ++n) m.flags[n] = true;
  // The steps of three end on 159, not 160, which makes 159 the last member before the empty
  // words.
  for (int n = 129; n <= 160; n += 3) m.flags[n] = true;
  // 288 and 289 lie on either side of a word boundary, and 300 ends the set inside a word. The set
  // has 32 + 4 + 32 + 11 + 5 = 84 members in all.
  for (int n : {257, 288, 289, 299, 300}) m.flags[n] = true;
  return m;
}

void Fill(TRecordsBitmap& bitmap, const Members& m) {
  // The record count has to come first, as including a record past it is an error. Slot 0 of the
  // flags stands for no record, hence the minus one.
  bitmap.SetRecordCount(static_cast<int32_t>(m.flags.size()) - 1);
  for (size_t n = 1; n < m.flags.size(); ++n)
    if (m.flags[n]) bitmap.IncludeRecord(static_cast<int32_t>(n));
}

// Position and counter move at each member passed, not only on success, so a walk that runs out
// stays on the last member it met. From 250 with 10 wanted it passes 257, 288, 289, 299 and 300,
// and gives {false, 5} with the position at 300.
TRecordsBitmap::FindResult ExpectedNext(const Members& m, int32_t& position, int32_t wanted, int32_t& counter) {
  const int64_t last = static_cast<int64_t>(m.flags.size()) - 1;
  // The sum is made in 64 bits, so a position of INT32_MAX does not overflow here, and the return
  // keeps it from the 32-bit `position + 1` below.
  if (int64_t{position} + 1 > last) return {false, 0};
  int32_t passed = 0;
  for (int64_t n = std::max(position + 1, 1); n <= last; ++n) {
    if (!m.Has(n)) continue;
    position = static_cast<int32_t>(n);
    ++counter;
    if (++passed >= std::max(wanted, 1)) return {true, passed};
  }
  return {false, passed};
}

// The mirror of ExpectedNext: it starts just below the position, so a member at the position
// itself is not counted, and it takes the counter down by one for each member passed.
bool ExpectedPrior(const Members& m, int32_t& position, int32_t wanted, int32_t& counter) {
  int32_t passed = 0;
  for (int64_t n = int64_t{position} - 1; n >= 1; --n) {
    if (!m.Has(n)) continue;
    position = static_cast<int32_t>(n);
    --counter;
    if (++passed >= std::max(wanted, 1)) return true;
  }
  return false;
}

// A result of 0 means that nothing was raised. Exceptions of other types pass through and fail the
// calling test.
uint16_t CodeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const EKORVELEngineError& e) {
    return e.ErrorCode;
  }
  return 0;
}

}  // namespace

TEST(TRecordsBitmap, SizesFollowTheRecordCount) {
  // Records round up to 32-bit words, and words to blocks of 256 bytes. 2049 records need 65
  // words, which are 2080 bits or 260 bytes, and so take 512 bytes.
  struct Case {
    int32_t records;
    uint32_t bits;
    int32_t words;
    int32_t bytes;
  } cases[] = {
      {0, 0, 0, 0}, {1, 32, 1, 256}, {32, 32, 1, 256}, {33, 64, 2, 256}, {2048, 2048, 64, 256}, {2049, 2080, 65, 512},
  };
  for (const Case& c : cases) {
    TRecordsBitmap bitmap;
    bitmap.SetRecordCount(c.records);
    EXPECT_EQ(bitmap.RecordCount(), c.records);
    EXPECT_EQ(bitmap.BitCapacity(), c.bits) << c.records;
    EXPECT_EQ(bitmap.WordCount(), c.words) << c.records;
    EXPECT_EQ(bitmap.BufferSize(), c.bytes) << c.records;
  }
}

TEST(TRecordsBitmap, ResizingKeepsBitsAndNeverShrinksTheBuffer) {
  TRecordsBitmap bitmap;
  bitmap.SetRecordCount(40);
  // SetAll fills the whole 256-byte buffer, not just the 40 records covered. That is why growing
  // to 3000 below uncovers 41 to 2048 as members.
  bitmap.SetAll();
  bitmap.SetRecordCount(3000);
  EXPECT_EQ(bitmap.BufferSize(), 512);
  // The first 256 bytes were all set; the grown bytes start clear.
  EXPECT_TRUE(bitmap.HasRecord(2048));
  EXPECT_FALSE(bitmap.HasRecord(2049));
  EXPECT_EQ(bitmap.CountRecords(), 2048);

  // Shrinking only lowers the limit: the bits above record 10 are still in the buffer, but
  // counting must leave them out.
  bitmap.SetRecordCount(10);
  EXPECT_EQ(bitmap.BufferSize(), 512);
  EXPECT_EQ(bitmap.WordCount(), 1);
  EXPECT_EQ(bitmap.CountRecords(), 10);
  bitmap.SetRecordCount(0);
  EXPECT_EQ(bitmap.BufferSize(), 512);

  // A size given in bytes is rounded up as well: 1000 becomes four blocks of 256.
  bitmap.SetBufferSize(1000);
  EXPECT_EQ(bitmap.BufferSize(), 1024);
  // Freeing the buffer leaves a set that covers nothing, so no record reaches it.
  bitmap.SetRecordCount(100);
  bitmap.SetBufferSize(0);
  EXPECT_EQ(bitmap.BufferSize(), 0);
  EXPECT_EQ(bitmap.RecordCount(), 0);
  EXPECT_EQ(bitmap.WordCount(), 0);
  EXPECT_EQ(CodeOf([&] { bitmap.IncludeRecord(1); }), KORVEL_RECNOTFOUND);
}

TEST(TRecordsBitmap, RecordNIsBitNMinusOneOfLittleEndianWords) {
  // Record 1 is the lowest bit of the first byte; record 33 the lowest bit of word 1.
  TRecordsBitmap bitmap, probe;
  bitmap.SetRecordCount(64);
  probe.SetRecordCount(64);
  bitmap.IncludeRecord(1);
  bitmap.IncludeRecord(10);
  bitmap.IncludeRecord(33);
  // With all of `probe` set, the AndWith leaves in it just the members of `bitmap`, so the loop
  // checks the 61 records that must be out as well as the three that must be in.
  probe.SetAll();
  probe.AndWith(bitmap);
  for (int32_t n = 1; n <= 64; ++n) EXPECT_EQ(probe.HasRecord(n), n == 1 || n == 10 || n == 33) << n;
  // An inverted word keeps its bit order too.
  bitmap.Invert();
  EXPECT_FALSE(bitmap.HasRecord(33));
  EXPECT_TRUE(bitmap.HasRecord(34));
}

TEST(TRecordsBitmap, MembershipAndCountsMatchTheMembers) {
  const Members m = MixedMembers();
  TRecordsBitmap bitmap;
  Fill(bitmap, m);
  EXPECT_EQ(bitmap.CountRecords(), m.Count());
  int32_t before = 0;
  // The loop runs one past the last record, since CountBefore accepts 301 and gives the full count
  // there. HasRecord would raise an error for it, hence the check on 300.
  for (int32_t n = 1; n <= 301; ++n) {
    EXPECT_EQ(bitmap.CountBefore(n), before) << n;
    if (n <= 300) {
      EXPECT_EQ(bitmap.HasRecord(n), m.Has(n)) << n;
      // Added only after the comparison, because CountBefore(n) leaves record n itself out.
      before += m.Has(n) ? 1 : 0;
    }
  }
  bitmap.ExcludeRecord(97);
  bitmap.ExcludeRecord(98);
  bitmap.ExcludeRecord(33);  // not a member: stays out
  EXPECT_EQ(bitmap.CountRecords(), m.Count() - 2);
  EXPECT_FALSE(bitmap.HasRecord(97));
  EXPECT_TRUE(bitmap.HasRecord(99));
}

TEST(TRecordsBitmap, RecordsBelowOneAreNeverMembers) {
  TRecordsBitmap bitmap;
  bitmap.SetRecordCount(10);
  bitmap.SetAll();
  // Numbers below 1 are quietly ignored, while numbers past the record count raise an error.
  // INT32_MIN is included because taking 1 from it to get a bit index would overflow.
  for (int32_t n : {0, -1, INT32_MIN}) {
    EXPECT_FALSE(bitmap.HasRecord(n));
    bitmap.ExcludeRecord(n);
    bitmap.IncludeRecord(n);
    EXPECT_EQ(bitmap.CountBefore(n), 0);
  }
  EXPECT_EQ(bitmap.CountRecords(), 10);
  EXPECT_EQ(bitmap.CountBefore(1), 0);
  EXPECT_EQ(bitmap.CountBefore(11), 10);
}

TEST(TRecordsBitmap, BitsPastTheRecordCountAreNeverCountedOrFound) {
  TRecordsBitmap bitmap;
  bitmap.SetRecordCount(40);
  bitmap.SetAll();
  EXPECT_EQ(bitmap.CountRecords(), 40);
  int32_t position = 0, counter = 0;
  // SetAll also set the bits for 41 to 2048, and asking for 100 members tempts the walk into them.
  // It has to stop after 40 with the position on the last real record.
  TRecordsBitmap::FindResult r = bitmap.FindNext(position, 100, counter);
  EXPECT_FALSE(r.Reached);
  EXPECT_EQ(r.Passed, 40);
  EXPECT_EQ(position, 40);
  EXPECT_EQ(counter, 40);

  bitmap.ClearAll();
  bitmap.IncludeRecord(1);
  bitmap.Invert();  // records 2..40 and the 24 bits past the count
  EXPECT_EQ(bitmap.CountRecords(), 39);
}

// Including the next record one step at a time gives the set that growing to it and
// including it gives, from every kind of start: empty, inside a word, at a word's and a
// buffer block's end, over bits left set past the count, after the buffer was freed.
// Including a run of next records at once gives what as many steps give.
TEST(TRecordsBitmap, IncludingTheNextRecordMatchesGrowingAndIncluding) {
  struct Case {
    const char* what;
    std::function<void(TRecordsBitmap&)> start;
  } cases[] = {
      {"empty", [](TRecordsBitmap&) {}},
      {"inside a word", [](TRecordsBitmap& b) { Fill(b, MixedMembers()), b.SetRecordCount(70); }},
      {"at a word's end", [](TRecordsBitmap& b) { b.SetRecordCount(64), b.IncludeRecord(64); }},
      {"at a block's end", [](TRecordsBitmap& b) { b.SetRecordCount(2047), b.IncludeRecord(5); }},
      {"over bits past the count", [](TRecordsBitmap& b) { b.SetRecordCount(300), b.SetAll(), b.SetRecordCount(10); }},
      {"freed", [](TRecordsBitmap& b) { b.SetRecordCount(100), b.SetBufferSize(0); }},
  };
  for (const Case& c : cases) {
    TRecordsBitmap stepped, grown;
    c.start(stepped);
    c.start(grown);
    // Seventy steps cross at least two word boundaries whatever the starting count, as a word
    // covers 32 records.
    for (int step = 0; step < 70; ++step) {
      const uint64_t before = stepped.ChangeCount();
      stepped.IncludeNextRecord();
      grown.SetRecordCount(grown.RecordCount() + 1);
      // The new record is included explicitly because growing alone may uncover either a clear bit
      // or one left set from before.
      grown.IncludeRecord(grown.RecordCount());
      EXPECT_NE(stepped.ChangeCount(), before) << c.what;
    }
    EXPECT_EQ(stepped.RecordCount(), grown.RecordCount()) << c.what;
    EXPECT_EQ(stepped.BitCapacity(), grown.BitCapacity()) << c.what;
    EXPECT_EQ(stepped.WordCount(), grown.WordCount()) << c.what;
    EXPECT_EQ(stepped.BufferSize(), grown.BufferSize()) << c.what;
    EXPECT_EQ(stepped.CountRecords(), grown.CountRecords()) << c.what;
    for (int32_t n = 1; n <= grown.RecordCount(); ++n) {
      EXPECT_EQ(stepped.HasRecord(n), grown.HasRecord(n)) << c.what << " record " << n;
    }
    // The runs end inside words, at their ends and beyond a buffer block. From 2047 records a run
    // of 1 just fills the block of 2048 bits, and a run of 3 reaches 2050 and needs a second
    // block. A run of 2100 outgrows one block from any start.
    for (int32_t run : {0, 1, 3, 8, 29, 70, 2100}) {
      // A new pair is built for each run, because `stepped` and `grown` have already moved 70
      // records on from the start state.
      TRecordsBitmap steps, atOnce;
      c.start(steps);
      c.start(atOnce);
      for (int32_t step = 0; step < run; ++step) steps.IncludeNextRecord();
      atOnce.IncludeNextRecords(run);
      EXPECT_EQ(atOnce.RecordCount(), steps.RecordCount()) << c.what << " run " << run;
      EXPECT_EQ(atOnce.BufferSize(), steps.BufferSize()) << c.what << " run " << run;
      EXPECT_EQ(atOnce.CountRecords(), steps.CountRecords()) << c.what << " run " << run;
      for (int32_t n = 1; n <= steps.RecordCount(); ++n) {
        ASSERT_EQ(atOnce.HasRecord(n), steps.HasRecord(n)) << c.what << " run " << run << " record " << n;
      }
    }
  }
}

TEST(TRecordsBitmap, FindNextAndPriorCases) {
  // Position and counter go in and come out changed. Forty wanted from 0 take 1 to 32, then 65,
  // 66, 70 and 96, then 97 to 100, so the walk ends on 100 with the counter up by 40. Backwards
  // from 129, 33 wanted take 128 down to 97 and then 96, which leaves the counter at -33.
  struct Case {
    const char* what;
    bool forward;
    int32_t position, wanted, counter;
    bool reached;
    int32_t passed;  // FindNext only
    int32_t positionAfter, counterAfter;
  } cases[] = {
      {"next member", true, 0, 1, 0, true, 1, 1, 1},
      {"over the first full word", true, 0, 40, 0, true, 40, 100, 40},
      {"exactly one full word", true, 0, 32, 5, true, 32, 32, 37},
      {"across the empty word", true, 32, 1, 7, true, 1, 65, 8},
      {"wanted below 1 gives the next", true, 2, 0, 0, true, 1, 3, 1},
      {"negative position starts at 1", true, -5, 1, 0, true, 1, 1, 1},
      {"past the last member", true, 300, 1, 9, false, 0, 300, 9},
      {"position past the end", true, 400, 1, 9, false, 0, 400, 9},
      {"too many wanted ends on the last", true, 250, 10, 0, false, 5, 300, 5},
      {"prior member", false, 300, 1, 10, true, 0, 299, 9},
      {"prior from one past the end", false, 301, 2, 10, true, 0, 299, 8},
      {"prior over the empty words", false, 257, 1, 0, true, 0, 159, -1},
      {"prior over a full word", false, 129, 33, 0, true, 0, 96, -33},
      {"prior from 1 changes nothing", false, 1, 1, 4, false, 0, 1, 4},
      {"prior to the start", false, 40, 100, 0, false, 0, 1, -32},
  };
  const Members m = MixedMembers();
  TRecordsBitmap bitmap;
  Fill(bitmap, m);
  for (const Case& c : cases) {
    // The walks change both through references, so each case works on copies and keeps its inputs
    // intact.
    int32_t position = c.position, counter = c.counter;
    if (c.forward) {
      TRecordsBitmap::FindResult r = bitmap.FindNext(position, c.wanted, counter);
      EXPECT_EQ(r.Reached, c.reached) << c.what;
      EXPECT_EQ(r.Passed, c.passed) << c.what;
    } else {
      EXPECT_EQ(bitmap.FindPrior(position, c.wanted, counter), c.reached) << c.what;
    }
    EXPECT_EQ(position, c.positionAfter) << c.what;
    EXPECT_EQ(counter, c.counterAfter) << c.what;
  }
}

TEST(TRecordsBitmap, WalksMatchTheMembersFromEveryStart) {
  // Whole words are taken at once; the outcome must be that of a record-by-record walk.
  const Members m = MixedMembers();
  TRecordsBitmap bitmap;
  Fill(bitmap, m);
  // The numbers lie just below, at and just above one and two full words, where taking a word
  // whole could go one member too far or stop short. 200 is more than the 84 members, so those
  // walks always run out.
  for (int32_t wanted : {1, 2, 31, 32, 33, 64, 65, 200}) {
    for (int32_t start = 0; start <= 301; ++start) {
      int32_t position = start, counter = 0, expectedPosition = start, expectedCounter = 0;
      // 301, the place just past the last record, is a start for FindPrior only.
      if (start <= 300) {
        TRecordsBitmap::FindResult got = bitmap.FindNext(position, wanted, counter);
        TRecordsBitmap::FindResult expected = ExpectedNext(m, expectedPosition, wanted, expectedCounter);
        ASSERT_EQ(got.Reached, expected.Reached) << "next " << start << " " << wanted;
        ASSERT_EQ(got.Passed, expected.Passed) << "next " << start << " " << wanted;
        ASSERT_EQ(position, expectedPosition) << "next " << start << " " << wanted;
        ASSERT_EQ(counter, expectedCounter) << "next " << start << " " << wanted;
      }
      // The forward walk has moved all four values, so they are put back before the backward walk
      // from the same start.
      position = expectedPosition = start;
      counter = expectedCounter = 0;
      // Each walk has its own position and counter, so it does not matter which argument of the
      // macro is evaluated first.
      ASSERT_EQ(bitmap.FindPrior(position, wanted, counter), ExpectedPrior(m, expectedPosition, wanted, expectedCounter))
          << "prior " << start << " " << wanted;
      ASSERT_EQ(position, expectedPosition) << "prior " << start << " " << wanted;
      ASSERT_EQ(counter, expectedCounter) << "prior " << start << " " << wanted;
    }
  }
}

TEST(TRecordsBitmap, CombiningAndCopyingSets) {
  TRecordsBitmap a, b;
  a.SetRecordCount(70);
  b.SetRecordCount(100);
  for (int32_t n : {1, 5, 40, 70}) a.IncludeRecord(n);
  for (int32_t n : {5, 40, 69, 100}) b.IncludeRecord(n);

  TRecordsBitmap both;
  both.Assign(a);
  EXPECT_EQ(both.RecordCount(), 70);
  EXPECT_EQ(both.BufferSize(), a.BufferSize());
  // The set being changed may be shorter than the other, not longer: 70 records against 100 is
  // accepted, while the reverse would be an error. Of the members only 5 and 40 are in both.
  both.AndWith(b);
  EXPECT_EQ(both.CountRecords(), 2);
  EXPECT_TRUE(both.HasRecord(5) && both.HasRecord(40));

  TRecordsBitmap either;
  either.Assign(a);
  either.OrWith(b);
  // The five are 1, 5, 40, 69 and 70. Record 100 of `b` lies past the 70 records of `either` and
  // does not join.
  EXPECT_EQ(either.CountRecords(), 5);
  EXPECT_TRUE(either.HasRecord(69));

  // Assign takes the other's record count even when smaller, and its bits.
  TRecordsBitmap copy;
  copy.SetRecordCount(3000);
  copy.SetAll();
  copy.Assign(a);
  EXPECT_EQ(copy.RecordCount(), 70);
  // The buffer made for 3000 records is kept although 70 would fit in 256 bytes. The bits set in
  // it earlier must not show, so the count below is the 4 members of `a`.
  EXPECT_EQ(copy.BufferSize(), 512);
  EXPECT_EQ(copy.CountRecords(), 4);
  // From an empty set: nothing covered, nothing left to reach.
  TRecordsBitmap empty;
  copy.Assign(empty);
  EXPECT_EQ(copy.RecordCount(), 0);
  EXPECT_EQ(copy.CountRecords(), 0);
}

TEST(TRecordsBitmap, RecordsPastTheEndAreEngineErrors) {
  TRecordsBitmap bitmap, small;
  bitmap.SetRecordCount(40);
  small.SetRecordCount(32);
  TRecordsBitmap empty;
  int32_t position = 0, counter = 0;
  // Limits follow the record count, not the storage: 40 records occupy two words, so a bit for
  // record 64 exists, yet asking for it is an error. CountBefore and FindPrior allow one place
  // more than the others, so they are tried with 42 rather than 41.
  struct Case {
    const char* what;
    std::function<void()> operation;
  } cases[] = {
      {"HasRecord", [&] { bitmap.HasRecord(41); }},
      {"HasRecord inside the last word", [&] { bitmap.HasRecord(64); }},
      {"HasRecord past the buffer", [&] { bitmap.HasRecord(1'000'000); }},
      {"IncludeRecord", [&] { bitmap.IncludeRecord(41); }},
      {"ExcludeRecord", [&] { bitmap.ExcludeRecord(INT32_MAX); }},
      {"IncludeRecord of an empty set", [&] { empty.IncludeRecord(1); }},
      {"CountBefore", [&] { bitmap.CountBefore(42); }},
      {"FindPrior", [&] { position = 42, bitmap.FindPrior(position, 1, counter); }},
      {"AndWith a shorter set", [&] { bitmap.AndWith(small); }},
      {"OrWith a shorter set", [&] { bitmap.OrWith(small); }},
      {"negative record count", [&] { bitmap.SetRecordCount(-1); }},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.operation), KORVEL_RECNOTFOUND) << c.what;
  // The refused count of -1 must leave the old one in place.
  EXPECT_EQ(bitmap.RecordCount(), 40);

  // The last record and the place just past it are inside.
  bitmap.IncludeRecord(40);
  // A result of 1 also shows that none of the failed calls above left a member behind.
  EXPECT_EQ(bitmap.CountBefore(41), 1);
  position = 41;
  EXPECT_TRUE(bitmap.FindPrior(position, 1, counter));
  EXPECT_EQ(position, 40);
}

// A rank counted in the set is kept while its change count stands still: every
// change of the members or of the size moves it, a read leaves it.
TEST(TRecordsBitmap, EveryChangeMovesTheChangeCount) {
  TRecordsBitmap bitmap, other;
  bitmap.SetRecordCount(64);
  // AndWith and OrWith need a set at least as long as the one they change. `bitmap` has 65 records
  // when those rows run, so 96 is enough.
  other.SetRecordCount(96);
  int32_t position = 0, counter = 0;
  struct Case {
    const char* what;
    std::function<void()> operation;
    bool changes;
  } cases[] = {
      {"SetBufferSize", [&] { bitmap.SetBufferSize(512); }, true},
      {"SetRecordCount", [&] { bitmap.SetRecordCount(70); }, true},
      {"IncludeRecord", [&] { bitmap.IncludeRecord(3); }, true},
      {"IncludeNextRecord inside a word", [&] { bitmap.IncludeNextRecord(); }, true},
      {"IncludeNextRecord into a new word", [&] { bitmap.SetRecordCount(64), bitmap.IncludeNextRecord(); }, true},
      {"ExcludeRecord", [&] { bitmap.ExcludeRecord(3); }, true},
      {"AndWith", [&] { bitmap.AndWith(other); }, true},
      {"OrWith", [&] { bitmap.OrWith(other); }, true},
      {"Invert", [&] { bitmap.Invert(); }, true},
      {"ClearAll", [&] { bitmap.ClearAll(); }, true},
      {"SetAll", [&] { bitmap.SetAll(); }, true},
      {"Assign", [&] { bitmap.Assign(other); }, true},
      {"HasRecord", [&] { bitmap.HasRecord(3); }, false},
      {"CountRecords", [&] { bitmap.CountRecords(); }, false},
      {"CountBefore", [&] { bitmap.CountBefore(10); }, false},
      {"FindNext", [&] { position = 0, bitmap.FindNext(position, 2, counter); }, false},
      {"FindPrior", [&] { position = 20, bitmap.FindPrior(position, 2, counter); }, false},
  };
  // The rows share one bitmap and build on each other: ExcludeRecord takes out the 3 that an
  // earlier row included, and the reads at the end rely on the 96 records Assign brought.
  for (const Case& c : cases) {
    const uint64_t before = bitmap.ChangeCount();
    c.operation();
    // The count may move even if the members stay the same: the OrWith row joins an empty set to
    // one that AndWith has just emptied, and still has to count as a change.
    EXPECT_EQ(bitmap.ChangeCount() != before, c.changes) << c.what;
  }
}

// The listed members of an emptied set are its members exactly while it changes only
// member by member; every other change, or more members than the list holds, ends the
// list, as a user of it would otherwise miss members or take records that left.
TEST(TRecordsBitmap, ListedMembersAreTheMembersOfAnEmptiedSet) {
  TRecordsBitmap other;
  // `other` covers the same 200 records as the bitmaps under test, so AndWith and OrWith accept
  // it.
  other.SetRecordCount(200);
  other.SetAll();
  struct Case {
    const char* what;
    std::function<void(TRecordsBitmap&)> operation;
    bool listed;
  } cases[] = {
      {"emptied", [](TRecordsBitmap&) {}, true},
      {"members included, one twice", [](TRecordsBitmap& b) { for (int32_t n : {70, 3, 70, 200, 0}) b.IncludeRecord(n); }, true},
      {"members excluded", [](TRecordsBitmap& b) { for (int32_t n : {3, 70, 9}) b.IncludeRecord(n); b.ExcludeRecord(3), b.ExcludeRecord(8); }, true},
      {"as many as the list holds",
       [](TRecordsBitmap& b) { for (int32_t n = 1; n <= TRecordsBitmap::kListedMembers; ++n) b.IncludeRecord(n * 5); }, true},
      {"one more", [](TRecordsBitmap& b) { for (int32_t n = 0; n <= TRecordsBitmap::kListedMembers; ++n) b.IncludeRecord(n * 5 + 1); }, false},
      {"a member past the records", [](TRecordsBitmap& b) { b.IncludeRecord(4); try { b.IncludeRecord(201); } catch (...) {} }, false},
      {"SetRecordCount below no member", [](TRecordsBitmap& b) { b.IncludeRecord(4), b.SetRecordCount(100); }, true},
      {"SetRecordCount below a member", [](TRecordsBitmap& b) { b.IncludeRecord(4), b.IncludeRecord(150), b.SetRecordCount(100); }, true},
      {"SetRecordCount to none and back", [](TRecordsBitmap& b) { b.IncludeRecord(4), b.SetRecordCount(0), b.SetRecordCount(200); }, true},
      {"SetRecordCount grown", [](TRecordsBitmap& b) { b.IncludeRecord(4), b.SetRecordCount(5000), b.IncludeRecord(4100); }, true},
      {"IncludeNextRecord", [](TRecordsBitmap& b) { b.SetRecordCount(199), b.IncludeNextRecord(); }, false},
      {"IncludeNextRecord into a new word", [](TRecordsBitmap& b) { b.SetRecordCount(192), b.IncludeNextRecord(); }, false},
      {"IncludeNextRecord grown", [](TRecordsBitmap& b) { b.SetRecordCount(2048), b.IncludeNextRecord(); }, false},
      {"IncludeNextRecords", [](TRecordsBitmap& b) { b.SetRecordCount(190), b.IncludeNextRecords(3); }, false},
      {"OrWith", [&](TRecordsBitmap& b) { b.OrWith(other); }, false},
      {"AndWith", [&](TRecordsBitmap& b) { b.IncludeRecord(4), b.AndWith(other); }, false},
      {"Invert", [](TRecordsBitmap& b) { b.Invert(); }, false},
      {"SetAll", [](TRecordsBitmap& b) { b.SetAll(); }, false},
      {"Assign", [&](TRecordsBitmap& b) { b.Assign(other); }, false},
      {"SetBufferSize", [](TRecordsBitmap& b) { b.SetBufferSize(0); }, false},
  };
  for (const Case& c : cases) {
    TRecordsBitmap bitmap;
    bitmap.SetRecordCount(200);
    bitmap.SetAll();
    // The list begins with this clearing. The SetAll before it fills the whole buffer, so a bit
    // that the clearing missed would show up in the checks below.
    bitmap.ClearAll();
    c.operation(bitmap);
    std::span<const int32_t> members;
    ASSERT_EQ(bitmap.ListedMembers(members), c.listed) << c.what;
    if (!c.listed) {
      // Emptied again, by whatever way, no bit of the whole buffer is left.
      TRecordsBitmap emptied;
      // The copy is cleared as well, so a set that got its bits through Assign is also shown to be
      // wiped completely.
      emptied.Assign(bitmap);
      emptied.ClearAll();
      bitmap.ClearAll();
      for (TRecordsBitmap* set : {&bitmap, &emptied}) {
        // Raising the count to eight records per byte, 2048 for a buffer of 256 bytes, uncovers
        // the bits past the old count without clearing them, so the count that follows sees the
        // whole buffer.
        set->SetRecordCount(set->BufferSize() * 8);
        EXPECT_EQ(set->CountRecords(), 0) << c.what;
      }
      continue;
    }
    std::vector<int32_t> listed(members.begin(), members.end());
    // The order of the list is not part of the promise, so it is sorted before the comparison. A
    // member listed twice would still fail, which is what including 70 twice tests.
    std::sort(listed.begin(), listed.end());
    std::vector<int32_t> held;
    for (int32_t n = 1; n <= bitmap.RecordCount(); ++n) {
      if (bitmap.HasRecord(n)) held.push_back(n);
    }
    EXPECT_EQ(listed, held) << c.what;
    // Clearing must also reach members that a smaller count cut off: where 150 was included and
    // the count then fell to 100, its bit may not come back when the whole buffer is uncovered.
    bitmap.ClearAll();
    bitmap.SetRecordCount(bitmap.BufferSize() * 8);
    EXPECT_EQ(bitmap.CountRecords(), 0) << c.what;
  }
  TRecordsBitmap fresh;
  fresh.SetRecordCount(10);
  std::span<const int32_t> members;
  // Having no members is not enough: this set was never emptied by ClearAll, so it has no list to
  // offer.
  EXPECT_FALSE(fresh.ListedMembers(members));
}

// SetAll leaves a set that is still filled as it is: whatever change came between must
// have ended that, or a cleared member or grown bytes would stay out of the filled set.
TEST(TRecordsBitmap, SetAllFillsTheWholeBufferAfterAnyChange) {
  TRecordsBitmap empty;
  // 2000 records fit the same 256-byte block as the 200 under test, and are enough for AndWith to
  // accept the set.
  empty.SetRecordCount(2000);
  struct Case {
    const char* what;
    std::function<void(TRecordsBitmap&)> operation;
  } cases[] = {
      {"nothing", [](TRecordsBitmap&) {}},
      {"SetRecordCount smaller and back", [](TRecordsBitmap& b) { b.SetRecordCount(0), b.SetRecordCount(200); }},
      {"SetRecordCount grown", [](TRecordsBitmap& b) { b.SetRecordCount(5000); }},
      {"ExcludeRecord", [](TRecordsBitmap& b) { b.ExcludeRecord(7); }},
      {"ClearAll", [](TRecordsBitmap& b) { b.ClearAll(); }},
      {"AndWith", [&](TRecordsBitmap& b) { b.AndWith(empty); }},
      {"Invert", [](TRecordsBitmap& b) { b.Invert(); }},
      {"Assign", [&](TRecordsBitmap& b) { b.Assign(empty); }},
      {"SetBufferSize grown", [](TRecordsBitmap& b) { b.SetBufferSize(4096); }},
      {"SetBufferSize freed", [](TRecordsBitmap& b) { b.SetBufferSize(0), b.SetRecordCount(200); }},
  };
  for (const Case& c : cases) {
    TRecordsBitmap bitmap;
    bitmap.SetRecordCount(200);
    bitmap.SetAll();
    c.operation(bitmap);
    // The second SetAll is the one under test: the first made the set filled, and the operation
    // between them may have undone that.
    bitmap.SetAll();
    // Covering the whole buffer brings in bits that 200 records would hide. After growing to 5000
    // records, 625 bytes round up to 768, so 6144 records have to be members.
    bitmap.SetRecordCount(bitmap.BufferSize() * 8);
    EXPECT_EQ(bitmap.CountRecords(), bitmap.BufferSize() * 8) << c.what;
  }
}
