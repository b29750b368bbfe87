#include "engine/storage/TPage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryPageStore.h"
#include "RaisedCode.h"
#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/storage/TCursorIndex.h"

using namespace korvel;
using korvel::testing::RaisedCode;
using korvel::testing::TBytewiseOrder;

namespace {

TPage MakePage(uint16_t keyLength, uint8_t compression, bool unique, uint8_t type) {
  TPage page;
  TPageFormat format;
  format.KeyLength = keyLength;
  format.Compression = compression;
  format.Unique = unique;
  page.Bind(7, 1, format);
  page.Type = type;
  return page;
}

// Two keys whose shared prefix (h bytes of 'a') and zero runs are known: the value
// part is v bytes (k, or k - 4 before a non-unique key's record identifier).
struct KeyPair {
  std::string first, second;
  int shared, firstZeros, secondZeros;
};

KeyPair MakeKeyPair(int k, bool unique) {
  int v = unique ? k : k - 4;
  int h = v / 2;
  KeyPair pair;
  pair.first = std::string(h, 'a') + std::string(v - h, '\0');
  pair.second = std::string(h, 'a') + "b" + std::string(v - h - 1, '\0');
  if (!unique) {
    pair.first += std::string("\x80\0\0\x01", 4);
    pair.second += std::string("\x80\0\0\x02", 4);
  }
  pair.shared = h;
  pair.firstZeros = v - h;
  pair.secondZeros = v - h - 1;
  return pair;
}

// Packed size of the pair as the entry formats define it.
int ExpectedPackedSize(int k, bool unique, uint8_t mode, const KeyPair& p) {
  int lead = std::min(p.shared, 254);
  int t1 = std::min(p.firstZeros, 254);
  int t2 = std::min(p.secondZeros, 254);
  switch (mode) {
    case kCompressLeading: return (k + 5) + (k - lead + 5);
    case kCompressTrailing: return (k - t1 + 5) + (k - t2 + 5);
    default: {
      int bound2 = unique ? k - lead : k - lead - 4;
      if (k - lead < 5) t2 = 0;
      t2 = std::min(t2, bound2);
      return (k - t1 + 6) + (k - lead - t2 + 6);
    }
  }
}

// The sorted keys in a compressed leaf, as many as fit, the first with record slot
// `firstLink` and each next one slot higher; how many went in.
int FillLeaf(TPage& page, const std::vector<std::vector<uint8_t>>& keys, int32_t firstLink) {
  int count = 0;
  while (count < static_cast<int>(keys.size()) && page.PackedSize < 3000) {
    page.SetLink(page.InsertEntry(count, keys[count].data()), firstLink + count);
    ++count;
  }
  return count;
}

}  // namespace

TEST(TPage, CapacityByPageKind) {
  struct {
    uint8_t type, compression;
    bool noCount;
    int capacity;
  } cases[] = {
      {kBranchPage, 0, false, 4083 / 208}, {kBranchPage, 0, true, 4083 / 204},
      {kLeafPage, 0, false, 4083 / 204},   {kRootLeafPage, 1, false, 0},
  };
  for (auto c : cases) {
    TPage page = MakePage(200, c.compression, true, c.type);
    page.Format.NoCount = c.noCount;
    EXPECT_EQ(page.Capacity(), c.capacity) << int(c.type) << " " << int(c.compression);
  }
}

TEST(TPage, PackedLeavesRoundTripInEveryMode) {
  for (int k : {5, 68, 200, 522}) {
    for (bool unique : {true, false}) {
      for (uint8_t mode : {kCompressLeading, kCompressTrailing, kCompressFull}) {
        SCOPED_TRACE("k=" + std::to_string(k) + " unique=" + std::to_string(unique) +
                     " mode=" + std::to_string(mode));
        KeyPair keys = MakeKeyPair(k, unique);
        TPage page = MakePage(k, mode, unique, kRootLeafPage);
        page.SetLink(page.InsertEntry(0, reinterpret_cast<const uint8_t*>(keys.first.data())), 11);
        page.SetLink(page.InsertEntry(1, reinterpret_cast<const uint8_t*>(keys.second.data())), 12);
        EXPECT_EQ(page.PackedSize, ExpectedPackedSize(k, unique, mode, keys));

        uint8_t image[kIndexPageSize];
        page.Store(image);
        EXPECT_EQ(image[0], kRootLeafPage);
        EXPECT_EQ(image[1] | image[2] << 8, 2);
        EXPECT_EQ(image[11] | image[12] << 8, page.PackedSize);
        // Nothing beyond the packed entries.
        EXPECT_TRUE(std::all_of(image + 13 + page.PackedSize, image + kIndexPageSize,
                                [](uint8_t b) { return b == 0; }));

        TPage loaded = MakePage(k, mode, unique, 0);
        loaded.Load(image, false);
        ASSERT_EQ(loaded.Count, 2);
        EXPECT_EQ(std::memcmp(loaded.Key(1), keys.first.data(), k), 0);
        EXPECT_EQ(std::memcmp(loaded.Key(2), keys.second.data(), k), 0);
        EXPECT_EQ(loaded.Link(1), 11);
        EXPECT_EQ(loaded.Link(2), 12);
        EXPECT_EQ(loaded.PackedSize, page.PackedSize);
        uint8_t again[kIndexPageSize];
        loaded.Store(again);
        EXPECT_EQ(std::memcmp(image, again, kIndexPageSize), 0);
      }
    }
  }
}

// A leaf held packed stores the image it stored unpacked, in a fraction of the
// memory; a copy of it, and the leaf unpacked again, have every entry back.
TEST(TPage, LeavesHeldPackedKeepTheirEntries) {
  for (uint8_t mode : {kCompressLeading, kCompressTrailing, kCompressFull}) {
    SCOPED_TRACE("mode=" + std::to_string(mode));
    constexpr int k = 68;
    TPage page = MakePage(k, mode, false, kLeafPage);
    std::vector<std::vector<uint8_t>> keys;
    for (int i = 0; i < 300; ++i) {
      std::vector<uint8_t> key(k, 0);
      const std::string word = "WORD" + std::to_string(i / 7);
      std::memcpy(key.data() + 3, word.data(), word.size());
      key[k - 1] = static_cast<uint8_t>(i);
      keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    const int count = FillLeaf(page, keys, 100);
    uint8_t unpacked[kIndexPageSize];
    page.Store(unpacked);
    const size_t slotBytes = page.MemoryBytes();

    ASSERT_TRUE(page.HoldPacked());
    EXPECT_LT(page.MemoryBytes(), slotBytes);
    uint8_t packed[kIndexPageSize];
    page.Store(packed);
    EXPECT_EQ(std::memcmp(unpacked, packed, kIndexPageSize), 0);

    TPage copy;
    copy.Assign(page);
    page.HoldUnpacked();
    for (const TPage* read : {static_cast<const TPage*>(&page), static_cast<const TPage*>(&copy)}) {
      ASSERT_FALSE(read->HeldPacked());
      ASSERT_EQ(read->Count, count);
      for (int i = 1; i <= count; ++i) {
        ASSERT_EQ(std::memcmp(read->Key(i), keys[i - 1].data(), k), 0) << i;
        ASSERT_EQ(read->Link(i), 99 + i);
      }
    }
    EXPECT_EQ(page.PackedSize, copy.PackedSize);
  }
  // Only a compressed leaf that fits its page is held packed.
  TPage branch = MakePage(8, kCompressFull, true, kBranchPage);
  EXPECT_FALSE(branch.HoldPacked());
  TPage empty = MakePage(8, kCompressFull, true, kLeafPage);
  EXPECT_FALSE(empty.HoldPacked());
}

// A leaf loaded as it is held packed stores the image it was loaded from and unpacks
// to the leaf a plain load makes; read packed, a range takes the slots the keys in it
// have, and says whether it may go on past the leaf, whichever ends it has: under a
// plain byte order and under the text index's own, whose read passes over the entries
// that share with the one before them the bytes that placed it (so the words come with
// one record each and with several).
TEST(TPage, LeavesLoadedPackedReadRangesAsTheirKeys) {
  constexpr int k = 68;
  // The text order without a language compares words as bytes in this release.
  struct TReleaseKept {
    EngineRelease Kept = CurrentRelease();
    ~TReleaseKept() { SetEngineRelease(Kept); }
  } releaseKept;
  SetEngineRelease(EngineRelease::R324);
  TCursorIndex textOrder;
  textOrder.Number = kTextIndex;
  textOrder.Descriptor.KeyLength = k;
  textOrder.Prepare();
  TBytewiseOrder bytewise(k);
  for (bool unique : {true, false}) {
    for (uint8_t mode : {kCompressLeading, kCompressTrailing, kCompressFull}) {
      for (int recordsPerWord : {1, 5}) {
        for (const TKeyOrder* orderUsed :
             {static_cast<const TKeyOrder*>(&bytewise), static_cast<const TKeyOrder*>(&textOrder)}) {
          SCOPED_TRACE("unique=" + std::to_string(unique) + " mode=" + std::to_string(mode) + " per word=" +
                       std::to_string(recordsPerWord) + " text order=" + std::to_string(orderUsed == &textOrder));
          // Words of one to nine letters, as a text index holds them.
          std::vector<std::vector<uint8_t>> keys;
          for (int i = 0; i < 120; ++i) {
            std::vector<uint8_t> key(k, 0);
            const int w = i / recordsPerWord;
            const std::string word = std::string(1 + w % 9, static_cast<char>('a' + w / 9 % 26));
            std::memcpy(key.data() + 3, word.data(), word.size());
            key[k - 1] = static_cast<uint8_t>(i);
            keys.push_back(key);
          }
          std::sort(keys.begin(), keys.end());
          TPage page = MakePage(k, mode, unique, kLeafPage);
          const int count = FillLeaf(page, keys, 101);
          uint8_t image[kIndexPageSize];
          page.Store(image);

          TPage packed = MakePage(k, mode, unique, 0);
          packed.Load(image, false, true);
          ASSERT_TRUE(packed.HeldPacked());
          EXPECT_LT(packed.MemoryBytes(), page.MemoryBytes());
          uint8_t again[kIndexPageSize];
          packed.Store(again);
          EXPECT_EQ(std::memcmp(image, again, kIndexPageSize), 0);

          const TKeyOrder& order = *orderUsed;
          const auto key = [&](int i) { return keys[static_cast<size_t>(std::clamp(i, 0, count - 1))].data(); };
          // Bounds on entries and between them (a key one below an entry's), from before
          // the first entry to past the last.
          std::vector<std::vector<uint8_t>> bounds;
          for (int i = 0; i < count; i += 5) {
            bounds.emplace_back(key(i), key(i) + k);
            std::vector<uint8_t> below(key(i), key(i) + k);
            for (int b = k - 1; b >= 0 && below[b]-- == 0; --b) {
            }
            bounds.push_back(below);
          }
          bounds.emplace_back(k, 0xFF);
          for (const auto& low : bounds) {
            for (const auto& high : bounds) {
              for (int ends = 0; ends < 4; ++ends) {
                const bool lowIncluded = (ends & 1) != 0, highIncluded = (ends & 2) != 0;
                // What the sorted keys say.
                int start = 0;
                while (start < count) {
                  const int c = order.CompareKeys(key(start), low.data());
                  if (lowIncluded ? c >= 0 : c > 0) break;
                  ++start;
                }
                int stop = start;
                while (stop < count) {
                  const int c = order.CompareKeys(key(stop), high.data());
                  if (highIncluded ? c > 0 : c >= 0) break;
                  ++stop;
                }
                TRecordsBitmap members;
                members.SetRecordCount(300);
                bool pastLow = false;
                const bool goesOn = packed.AddPackedSlotsBetween(low.data(), lowIncluded, high.data(), highIncluded,
                                                                 order, members, pastLow);
                ASSERT_EQ(goesOn, stop == count);
                ASSERT_EQ(pastLow, start < count);
                ASSERT_EQ(members.CountRecords(), stop - start);
                for (int i = start; i < stop; ++i) ASSERT_TRUE(members.HasRecord(101 + i));
              }
            }
          }
          // Without a low end the range starts at the first entry.
          TRecordsBitmap members;
          members.SetRecordCount(300);
          bool pastLow = false;
          EXPECT_FALSE(packed.AddPackedSlotsBetween(nullptr, true, key(count / 2), false, order, members, pastLow));
          EXPECT_EQ(members.CountRecords(), count / 2);
          EXPECT_FALSE(pastLow);

          packed.HoldUnpacked();
          TPage plain = MakePage(k, mode, unique, 0);
          plain.Load(image, false);
          ASSERT_EQ(packed.Count, plain.Count);
          EXPECT_EQ(packed.PackedSize, plain.PackedSize);
          for (int i = 1; i <= count; ++i) {
            ASSERT_EQ(std::memcmp(packed.Key(i), plain.Key(i), k), 0) << i;
            ASSERT_EQ(packed.Link(i), plain.Link(i));
          }
        }
      }
    }
  }
}

// A leaf packed with shorter shared leads and zero runs than the longest (as a file
// written elsewhere may hold it) loads to its keys and is packed again the usual way.
TEST(TPage, LeavesPackedWithShorterRunsArePackedAgainTheUsualWay) {
  const std::string id1("\0\0\0\x01", 4), id2("\0\0\0\x02", 4), slot1("\x0B\0\0\0", 4), slot2("\x0C\0\0\0", 4);
  const std::string z(8, '\0');
  struct Case {
    uint8_t mode;
    bool unique;
    std::string first, second;  // the keys
    std::string entries;        // packed with the shorter runs
  } cases[] = {
      {kCompressTrailing, true, "ab" + z.substr(0, 6), "abc" + z.substr(0, 5),
       "\x03" "ab" + z.substr(0, 3) + slot1 + "\x02" "abc" + z.substr(0, 3) + slot2},
      {kCompressFull, true, "ab" + z.substr(0, 6), "abc" + z.substr(0, 5),
       std::string("\0\x03" "ab", 4) + z.substr(0, 3) + slot1 + "\x01\x02" "bc" + z.substr(0, 3) + slot2},
      {kCompressLeading, true, "ab" + z.substr(0, 6), "abc" + z.substr(0, 5),
       std::string("\0" "ab", 3) + z.substr(0, 6) + slot1 + "\x01" "bc" + z.substr(0, 5) + slot2},
      {kCompressFull, false, "ab" + z.substr(0, 6) + id1, "abc" + z.substr(0, 5) + id2,
       std::string("\0\x02" "ab", 4) + z.substr(0, 4) + id1 + slot1 + "\x01\x01" "bc" + z.substr(0, 4) + id2 + slot2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode=" + std::to_string(c.mode) + " unique=" + std::to_string(c.unique));
    const int k = static_cast<int>(c.first.size());
    TPage usual = MakePage(static_cast<uint16_t>(k), c.mode, c.unique, kRootLeafPage);
    usual.SetLink(usual.InsertEntry(0, reinterpret_cast<const uint8_t*>(c.first.data())), 11);
    usual.SetLink(usual.InsertEntry(1, reinterpret_cast<const uint8_t*>(c.second.data())), 12);
    uint8_t expected[kIndexPageSize];
    usual.Store(expected);

    uint8_t image[kIndexPageSize] = {};
    image[0] = kRootLeafPage;
    image[1] = 2;
    std::memcpy(image + 13, c.entries.data(), c.entries.size());
    for (bool keepPacked : {false, true}) {
      TPage loaded = MakePage(static_cast<uint16_t>(k), c.mode, c.unique, 0);
      loaded.Load(image, false, keepPacked);
      loaded.HoldUnpacked();
      ASSERT_EQ(loaded.Count, 2);
      EXPECT_EQ(std::memcmp(loaded.Key(1), c.first.data(), k), 0);
      EXPECT_EQ(std::memcmp(loaded.Key(2), c.second.data(), k), 0);
      EXPECT_EQ(loaded.Link(2), 12);
      EXPECT_EQ(loaded.PackedSize, usual.PackedSize);
      uint8_t again[kIndexPageSize];
      loaded.Store(again);
      EXPECT_EQ(std::memcmp(again, expected, kIndexPageSize), 0);
    }
  }
}

TEST(TPage, UncompressedPagesStoreFixedEntries) {
  TPage branch = MakePage(5, kCompressNone, true, kRootBranchPage);
  const uint8_t key[5] = {1, 2, 3, 4, 5};
  branch.InsertEntry(0, key);
  branch.SetLink(1, 0x01020304);
  branch.SetEntryCount(1, 77);
  uint8_t image[kIndexPageSize];
  branch.Store(image);
  const uint8_t expected[] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              1, 2, 3, 4, 5, 4, 3, 2, 1, 77, 0, 0, 0};
  EXPECT_EQ(std::memcmp(image, expected, sizeof expected), 0);
  EXPECT_EQ(image[sizeof expected], 0);

  branch.Format.NoCount = true;  // "Sys Text" branches: key and child only
  branch.Store(image);
  EXPECT_EQ(image[13 + 5 + 4], 0);
}

// Uncompressed entries come back whole whatever the key length (shorter and longer
// than the moves they are copied in), into a page object that held longer entries.
TEST(TPage, UncompressedPagesLoadTheirEntries) {
  struct Kind {
    const char* what;
    uint8_t type;
    bool noCount;
  };
  const Kind kinds[] = {{"leaf", kLeafPage, false}, {"branch", kBranchPage, false},
                        {"branch without counts", kBranchPage, true}};
  TPage loaded = MakePage(40, kCompressNone, true, kLeafPage);
  const std::vector<uint8_t> filler(40, 0xFF);
  for (int i = 0; i < 50; ++i) loaded.InsertEntry(0, filler.data());
  for (const Kind& kind : kinds) {
    for (uint16_t k : {1, 3, 4, 5, 8, 9, 12, 20}) {
      TPage page = MakePage(k, kCompressNone, true, kind.type);
      page.Format.NoCount = kind.noCount;
      for (int i = 1; i <= 3; ++i) {
        std::vector<uint8_t> key(k);
        for (uint16_t b = 0; b < k; ++b) key[b] = static_cast<uint8_t>(16 * i + b);
        page.InsertEntry(i - 1, key.data());
        page.SetLink(i, 0x01020300 + i);
        if (!page.IsLeaf() && !kind.noCount) page.SetEntryCount(i, 100 * i);
      }
      uint8_t image[kIndexPageSize];
      page.Store(image);
      loaded.Bind(7, 1, page.Format);
      loaded.Load(image, false);
      ASSERT_EQ(loaded.Count, 3) << kind.what << " k=" << k;
      for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(std::memcmp(loaded.Key(i), page.Key(i), k), 0) << kind.what << " k=" << k << " entry " << i;
        EXPECT_EQ(loaded.Link(i), 0x01020300 + i) << kind.what << " k=" << k << " entry " << i;
        EXPECT_EQ(loaded.EntryCount(i), page.EntryCount(i)) << kind.what << " k=" << k << " entry " << i;
      }
      uint8_t again[kIndexPageSize];
      loaded.Store(again);
      EXPECT_EQ(std::memcmp(image, again, kIndexPageSize), 0) << kind.what << " k=" << k;
    }
  }
}

TEST(TPage, FreedPageIsWrittenWithoutEntries) {
  TPage page = MakePage(5, kCompressNone, true, kLeafPage);
  const uint8_t key[5] = {9, 9, 9, 9, 9};
  page.InsertEntry(0, key);
  page.Freed = true;
  page.Next = 42;
  uint8_t image[kIndexPageSize];
  page.Store(image);
  EXPECT_EQ(image[0], kLeafPage);
  EXPECT_EQ(image[1], 0);
  EXPECT_EQ(image[7], 42);
  EXPECT_TRUE(std::all_of(image + 13, image + kIndexPageSize, [](uint8_t b) { return b == 0; }));
}

TEST(TPage, DamagedImagesAreRefused) {
  struct {
    const char* what;
    uint8_t mode;
    std::vector<uint8_t> entries;
    int count;
  } cases[] = {
      {"first entry shares bytes", kCompressLeading, {3, 1, 2, 4, 4, 0, 0, 0}, 1},
      {"shared bytes beyond the key", kCompressLeading, {0, 1, 2, 3, 4, 5, 1, 0, 0, 0, 9}, 2},
      {"zero run beyond the key", kCompressTrailing, {9, 1, 0, 0, 0}, 1},
      {"entries beyond the page", kCompressNone, {}, 4083 / 9 + 1},
  };
  for (const auto& c : cases) {
    uint8_t image[kIndexPageSize] = {};
    image[0] = kRootLeafPage;
    image[1] = static_cast<uint8_t>(c.count);
    image[2] = static_cast<uint8_t>(c.count >> 8);
    std::copy(c.entries.begin(), c.entries.end(), image + 13);
    for (bool keepPacked : {false, true}) {
      TPage page = MakePage(5, c.mode, true, 0);
      EXPECT_EQ(RaisedCode([&] { page.Load(image, false, keepPacked); }), KORVEL_INDEXCORRUPT) << c.what;
    }
  }
  // A compressed leaf whose entries no longer fit is not written.
  TPage page = MakePage(200, kCompressLeading, true, kLeafPage);
  std::string key(200, '\0');
  for (int i = 0; i < 30; ++i) {
    key[0] = static_cast<char>(i + 1);
    page.InsertEntry(page.Count, reinterpret_cast<const uint8_t*>(key.data()));
  }
  ASSERT_TRUE(page.IsOverfull());
  uint8_t image[kIndexPageSize];
  EXPECT_EQ(RaisedCode([&] { page.Store(image); }), KORVEL_INDEXCORRUPT);
}

// A parameter page reached as a tree page: whatever its count claims, every entry it
// names lies inside the page's entry area.
TEST(TPage, ParameterPageCountStaysInsideTheEntryArea) {
  uint8_t image[kIndexPageSize] = {};
  image[0] = kParameterPage;
  image[1] = 1000 & 0xFF;
  image[2] = 1000 >> 8;
  std::memset(image + 13, 0x11, kPageEntryArea);
  TPage page = MakePage(8, kCompressNone, true, 0);
  page.Load(image, false);
  const uint8_t above[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  TBytewiseOrder order(8);
  EXPECT_EQ(page.FindForInsert(above, order), 1000);
  EXPECT_EQ(page.Link(1000), 0);
  EXPECT_EQ(page.ParameterData()[0], 0x11);
}

namespace {

// A leaf with keys 10, 20, 30, 40 (one byte each) and slots 5, 6, 7, 9.
TPage SmallLeaf() {
  TPage page = MakePage(1, kCompressNone, true, kRootLeafPage);
  const uint8_t keys[] = {10, 20, 30, 40};
  const int32_t slots[] = {5, 6, 7, 9};
  for (int i = 0; i < 4; ++i) page.SetLink(page.InsertEntry(i, &keys[i]), slots[i]);
  return page;
}

}  // namespace

TEST(TPage, SearchesFindTheirPositions) {
  TPage leaf = SmallLeaf();
  TBytewiseOrder order(1);
  struct {
    uint8_t key;
    int exact, insert, remove, lower, upper;
    bool found;
  } cases[] = {
      {5, 1, 0, 1, 1, 1, false},   {10, 1, 1, 1, 1, 1, true},  {25, 2, 2, 2, 3, 2, false},
      {30, 3, 3, 3, 3, 3, true},   {45, 4, 4, 4, 4, 4, false},
  };
  for (auto c : cases) {
    bool found = false;
    EXPECT_EQ(leaf.FindExact(&c.key, order, found), c.exact) << int(c.key);
    EXPECT_EQ(found, c.found) << int(c.key);
    EXPECT_EQ(leaf.FindForInsert(&c.key, order), c.insert) << int(c.key);
    EXPECT_EQ(leaf.FindForDelete(&c.key, order), c.remove) << int(c.key);
    int64_t total = 100;
    EXPECT_EQ(leaf.FindLowerBound(&c.key, order, total), c.lower) << int(c.key);
    EXPECT_EQ(total, 100 + c.lower - 1);
    total = 0;
    EXPECT_EQ(leaf.FindUpperBound(&c.key, order, total), c.upper) << int(c.key);
  }
  TPage empty = MakePage(1, kCompressNone, true, kRootLeafPage);
  uint8_t key = 1;
  int64_t total = 0;
  EXPECT_EQ(RaisedCode([&] { empty.FindForInsert(&key, order); }), KORVEL_INDEXCORRUPT);
  EXPECT_EQ(empty.FindLowerBound(&key, order, total), 0);
}

TEST(TPage, CountedSearchesOnBranches) {
  TPage branch = MakePage(1, kCompressNone, true, kRootBranchPage);
  const uint8_t keys[] = {10, 20, 30};
  const int32_t counts[] = {4, 6, 3};
  for (int i = 0; i < 3; ++i) {
    int p = branch.InsertEntry(i, &keys[i]);
    branch.SetLink(p, 100 + i);
    branch.SetEntryCount(p, counts[i]);
  }
  TBytewiseOrder order(1);
  EXPECT_EQ(branch.SubtreeCount(), 13);
  EXPECT_EQ(branch.CountBefore(3), 10);
  uint8_t key = 25;
  int64_t total = 0;
  bool found = true;
  EXPECT_EQ(branch.FindCounted(&key, true, order, total, found), 2);
  EXPECT_EQ(total, 4);
  EXPECT_FALSE(found);
  total = 0;
  EXPECT_EQ(branch.LastPosition(total), 3);
  EXPECT_EQ(total, 10);
  // Linear descent: stops on an equal entry, steps back from one above the key.
  total = 0;
  key = 20;
  EXPECT_EQ(branch.DescendCounting(&key, nullptr, false, order, total, found), 2);
  EXPECT_EQ(total, 4);
  EXPECT_FALSE(found);
  total = 0;
  key = 25;
  EXPECT_EQ(branch.DescendCounting(&key, nullptr, false, order, total, found), 2);
  EXPECT_EQ(total, 4);
  total = 0;
  uint8_t limit = 15;
  key = 35;
  EXPECT_EQ(branch.DescendCounting(&key, &limit, false, order, total, found), 1);
  EXPECT_EQ(total, 0);
}

TEST(TPage, ScansOverRecordSlots) {
  TPage leaf = SmallLeaf();  // slots 5 6 7 9
  TBytewiseOrder order(1);
  EXPECT_EQ(leaf.RunOfSlots(1, 10, true), 3);
  EXPECT_EQ(leaf.RunOfSlots(1, 2, true), 2);
  EXPECT_EQ(leaf.RunOfSlots(3, 10, false), 3);
  EXPECT_EQ(leaf.RunOfSlots(4, 10, false), 1);

  TRecordsBitmap members;
  members.SetRecordCount(20);
  members.IncludeRecord(7);
  members.IncludeRecord(9);
  int i = 1;
  int64_t skipped = 0;
  EXPECT_TRUE(leaf.SkipToSlotMember(i, true, members, skipped));
  EXPECT_EQ(i, 3);
  EXPECT_EQ(skipped, 2);
  i = 1;
  skipped = 0;
  uint8_t limit = 25;
  EXPECT_FALSE(leaf.SkipToSlotMemberWithinKey(i, true, members, &limit, order, skipped));
  i = 2;
  EXPECT_FALSE(leaf.SkipToSlotMember(i, false, members, skipped));

  TRecordsBitmap added;
  added.SetRecordCount(20);
  limit = 30;
  EXPECT_FALSE(leaf.AddSlotsUpTo(2, &limit, order, added));
  EXPECT_EQ(added.CountRecords(), 2);
  EXPECT_TRUE(added.HasRecord(6) && added.HasRecord(7));
  limit = 99;
  EXPECT_TRUE(leaf.AddSlotsUpTo(4, &limit, order, added));
  EXPECT_TRUE(added.HasRecord(9));
}

// The slots from an entry up to a limit key, and whether the range may go on past the
// page: ranges ending at their first entry, at the next, further on, at the page's
// end, or before they start.
TEST(TPage, SlotsUpToALimitFromEachStart) {
  const TPage leaf = SmallLeaf();  // keys 10 20 30 40, slots 5 6 7 9
  const TBytewiseOrder order(1);
  struct {
    int first;
    uint8_t limit;
    std::vector<int32_t> slots;
    bool goesOn;
  } cases[] = {
      {1, 5, {}, false},          {1, 10, {5}, false}, {1, 20, {5, 6}, false}, {1, 35, {5, 6, 7}, false},
      {1, 99, {5, 6, 7, 9}, true}, {2, 15, {}, false}, {3, 30, {7}, false},    {4, 40, {9}, true},
      {4, 39, {}, false},         {5, 99, {}, true},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> slots = {1};  // slots are appended to what the list holds
    EXPECT_EQ(leaf.AddSlotsUpTo(c.first, &c.limit, order, slots), c.goesOn) << c.first << " " << int(c.limit);
    slots.erase(slots.begin());
    EXPECT_EQ(slots, c.slots) << c.first << " " << int(c.limit);
  }
}

// A page written before, changed, and stored over its last written image gives the
// bytes a whole store gives: entries moved up or down, changed in place, appended,
// fewer entries than before (the old ones behind them zeroed), another page type.
TEST(TPage, StoringTheChangedEntriesGivesTheWholeImage) {
  struct Change {
    const char* what;
    uint8_t type;
    void (*apply)(TPage&);
  };
  const uint8_t low[6] = {0, 0, 0, 0, 0, 1};
  static uint8_t key[6];
  std::memcpy(key, low, sizeof key);
  const Change changes[] = {
      {"insert in the middle", kLeafPage, [](TPage& p) { p.InsertEntry(40, key); }},
      {"insert in front", kLeafPage, [](TPage& p) { p.InsertEntry(0, key); }},
      {"remove in the middle", kLeafPage, [](TPage& p) { p.RemoveEntry(40); }},
      {"remove the last", kLeafPage, [](TPage& p) { p.RemoveEntry(p.Count); }},
      {"half moved away", kLeafPage, [](TPage& p) { p.RemoveSlots(30, p.Count - 29); }},
      {"appended", kLeafPage, [](TPage& p) { p.AppendEntry(key, 9); }},
      {"link changed", kLeafPage, [](TPage& p) { p.SetLink(55, 1234); }},
      {"count changed", kBranchPage, [](TPage& p) { p.SetEntryCount(12, 999); }},
      {"key changed", kBranchPage, [](TPage& p) { p.SetKey(70, key); }},
      {"leaf made root", kLeafPage, [](TPage& p) { p.Type = kRootLeafPage; }},
      {"neighbours changed", kBranchPage, [](TPage& p) { p.Next = 77, p.Prior = 66; }},
      {"count changed behind an insert", kBranchPage, [](TPage& p) { p.SetEntryCount(60, 5), p.InsertEntry(20, key); }},
      {"count changed before an insert", kBranchPage, [](TPage& p) { p.SetEntryCount(10, 5), p.InsertEntry(20, key); }},
      {"link changed behind a removal", kLeafPage, [](TPage& p) { p.SetLink(60, 5), p.RemoveEntry(20); }},
      {"removal around a changed link", kLeafPage, [](TPage& p) { p.SetLink(21, 5), p.RemoveSlots(20, 3); }},
      {"key changed after a removal", kBranchPage, [](TPage& p) { p.RemoveEntry(20), p.SetKey(50, key); }},
      {"two inserts", kLeafPage, [](TPage& p) { p.InsertEntry(60, key), p.InsertEntry(10, key); }},
      {"insert and removal", kLeafPage, [](TPage& p) { p.InsertEntry(10, key), p.RemoveEntry(70); }},
      {"removal and append", kLeafPage, [](TPage& p) { p.RemoveEntry(30), p.AppendEntry(key, 4); }},
      {"entries inserted together", kLeafPage, [](TPage& p) {
         const TPage::TNewEntry entries[] = {{10, key, 1}, {10, key, 2}, {60, key, 3}};
         p.InsertEntries(entries, 3);
       }},
      {"slots taken in", kLeafPage, [](TPage& p) {
         TPage other = p;
         p.InsertSlots(50, other, 1, 10);
       }},
      {"tail moved into another page", kLeafPage, [](TPage& p) {
         TPage other = MakePage(6, kCompressNone, true, kLeafPage);
         p.MoveTailInto(other, 40);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    TPage page = MakePage(6, kCompressNone, true, change.type);
    for (int i = 1; i <= 100; ++i) {
      const uint8_t entry[6] = {0, 0, 0, 0, static_cast<uint8_t>(i), 9};
      page.AppendEntry(entry, i * 3);
      page.SetEntryCount(i, i);
    }
    uint8_t written[kIndexPageSize];
    page.Store(written);
    EXPECT_FALSE(page.KnowsChangedEntries());  // stored, but not yet written
    page.NoteWritten();
    change.apply(page);
    ASSERT_TRUE(page.KnowsChangedEntries());
    uint8_t whole[kIndexPageSize];
    page.Store(whole);
    uint8_t before[kIndexPageSize];
    std::memcpy(before, written, sizeof before);
    const TPage::TStoredStretch stretch = page.StoreChangedEntries(written);
    EXPECT_EQ(std::memcmp(written, whole, kIndexPageSize), 0);
    // The journal keeps the old bytes of the header and the stretch only.
    for (int at = kPageHeaderSize; at < kIndexPageSize; ++at) {
      if (written[at] != before[at]) {
        EXPECT_TRUE(at >= stretch.Start && at < stretch.End) << "byte " << at << " changed outside the stretch";
      }
    }
  }
}

// Entries inserted together, where the page's area has room for them and where it
// grows, make the page that inserting them one at a time makes; so do entries that
// bring their packing after the key that comes before them.
TEST(TPage, EntriesInsertedTogetherMakeThePageOfSingleInsertions) {
  const auto keyOf = [](int value) {
    return std::vector<uint8_t>{0, 0, 1, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 0};
  };
  for (uint8_t compression : {kCompressNone, kCompressFull}) {
    for (int held : {0, 1, 7, 120}) {
      for (int added : {1, 3, 40}) {
        for (bool withPacking : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "compression " << int{compression} << ", " << held << " held, " << added
                                            << " added" << (withPacking ? ", with their packing" : ""));
          TPage together = MakePage(6, compression, true, kLeafPage);
          for (int i = 1; i <= held; ++i) together.AppendEntry(keyOf(i * 100).data(), i);
          together.ComputePackedSize();
          TPage single = together;
          // New entries spread over the page: in front, between entries, several at one
          // place, after the last.
          std::vector<std::vector<uint8_t>> keys;
          std::vector<TPage::TNewEntry> entries;
          for (int j = 0; j < added; ++j) {
            const int after = held == 0 ? 0 : (j * 7) % (held + 1);
            keys.push_back(keyOf(after * 100 + 1 + j));
            entries.push_back({after, nullptr, 1000 + j});
          }
          std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.after < b.after; });
          for (size_t j = 0; j < entries.size(); ++j) entries[j].key = keys[static_cast<size_t>(entries[j].link - 1000)].data();
          for (size_t j = 0; withPacking && compression != kCompressNone && j < entries.size(); ++j) {
            const int after = entries[j].after;
            const uint8_t* before = j > 0 && entries[j - 1].after == after ? entries[j - 1].key
                                    : after == 0                            ? nullptr
                                                                            : together.Key(after);
            entries[j].packing = together.PackingAfter(before, entries[j].key);
          }
          for (size_t j = 0; j < entries.size(); ++j) {
            const int at = single.InsertEntry(entries[j].after + static_cast<int>(j), entries[j].key);
            single.SetLink(at, entries[j].link);
          }
          together.InsertEntries(entries.data(), added);
          ASSERT_EQ(together.Count, single.Count);
          EXPECT_EQ(together.PackedSize, single.PackedSize);
          for (int i = 1; i <= single.Count; ++i) {
            EXPECT_EQ(std::memcmp(together.Key(i), single.Key(i), 6), 0) << i;
            EXPECT_EQ(together.Link(i), single.Link(i)) << i;
          }
          if (single.PackedSize <= kPageEntryArea) {
            uint8_t a[kIndexPageSize], b[kIndexPageSize];
            together.Store(a);
            single.Store(b);
            EXPECT_EQ(std::memcmp(a, b, kIndexPageSize), 0);
          }
        }
      }
    }
  }
}

// A split's tail moved into an empty page in one block makes the two pages that taking
// its slots in and out again makes: in every mode of compression, with keys that share
// long beginnings, from the first entry, the middle and the last.
TEST(TPage, ATailMovedInOneBlockMakesThePagesOfMovingItsSlots) {
  const auto keyOf = [](int value) {
    std::vector<uint8_t> key(68, 0);
    key[0] = 1;
    std::memset(key.data() + 3, 'w', static_cast<size_t>(3 + value % 50));
    key[64] = 0x80;
    key[66] = static_cast<uint8_t>(value >> 8);
    key[67] = static_cast<uint8_t>(value);
    return key;
  };
  for (uint8_t compression : {kCompressNone, kCompressLeading, kCompressTrailing, kCompressFull}) {
    for (int from : {1, 2, 17, 30}) {
      SCOPED_TRACE(::testing::Message() << "compression " << int{compression} << ", from " << from);
      TPage page = MakePage(68, compression, false, kLeafPage);
      for (int i = 1; i <= 30; ++i) page.AppendEntry(keyOf(i * 10 + (i % 4) * 100).data(), i);
      page.ComputePackedSize();
      TPage slotsFrom = page;
      TPage moved = MakePage(68, compression, false, kLeafPage);
      TPage slotsTo = moved;
      page.MoveTailInto(moved, from);
      slotsTo.InsertSlots(1, slotsFrom, from, slotsFrom.Count - from + 1);
      slotsFrom.RemoveSlots(from, slotsFrom.Count - from + 1);
      for (auto [block, slots] : {std::pair{&page, &slotsFrom}, std::pair{&moved, &slotsTo}}) {
        ASSERT_EQ(block->Count, slots->Count);
        EXPECT_EQ(block->PackedSize, slots->PackedSize);
        uint8_t a[kIndexPageSize], b[kIndexPageSize];
        block->Store(a);
        slots->Store(b);
        EXPECT_EQ(std::memcmp(a, b, kIndexPageSize), 0);
      }
    }
  }
}

// What the page cannot tell from its entries sends it to a whole store: a page loaded
// again, one bound anew, a compressed leaf, a freed page and another entry format.
TEST(TPage, PagesThatCannotTellTheirChangesAreStoredWhole) {
  const uint8_t entry[6] = {0, 0, 0, 0, 1, 9};
  TPage page = MakePage(6, kCompressNone, true, kBranchPage);
  page.AppendEntry(entry, 3);
  uint8_t image[kIndexPageSize];
  page.Store(image);
  page.NoteWritten();
  page.SetLink(1, 4);
  EXPECT_TRUE(page.KnowsChangedEntries());
  page.Format.NoCount = true;
  EXPECT_FALSE(page.KnowsChangedEntries());
  page.Format.NoCount = false;
  page.Freed = true;
  EXPECT_FALSE(page.KnowsChangedEntries());
  page.Freed = false;
  page.Load(image, false);
  page.SetLink(1, 5);
  EXPECT_FALSE(page.KnowsChangedEntries());

  TPage leaf = MakePage(6, kCompressLeading, true, kLeafPage);
  leaf.AppendEntry(entry, 3);
  leaf.Store(image);
  leaf.NoteWritten();
  leaf.SetLink(1, 4);
  EXPECT_FALSE(leaf.KnowsChangedEntries());
}
