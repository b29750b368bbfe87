#include "engine/storage/IndexTree.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryPageStore.h"
#include "RaisedCode.h"
#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"

using namespace korvel;
using korvel::testing::RaisedCode;
using korvel::testing::TMemoryPageStore;

namespace {

TPageFormat Format(uint16_t keyLength, uint8_t compression, bool unique, bool noCount = false) {
  TPageFormat format;
  format.NoCount = noCount;
  format.KeyLength = keyLength;
  format.Compression = compression;
  format.Unique = unique;
  return format;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A 200-byte key that orders by n.
std::string NumberedKey(int n, int length = 200) {
  std::string key(length, 'k');
  key[0] = static_cast<char>(n >> 8);
  key[1] = static_cast<char>(n);
  return key;
}

// The record slot the tests file each key under.
int32_t SlotOf(const std::string& key) {
  uint32_t h = 2166136261u;
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  return static_cast<int32_t>(h & 0x7FFFFFFF) | 1;
}

void Insert(TMemoryPageStore& store, const std::string& key) {
  TIndexPath path;
  InsertKey(store, path, Bytes(key), SlotOf(key));
}

// Gives two stores the same keys, one insertion at a time, so that a test can then
// change one of them another way and compare the two page for page.
void InsertIntoBoth(TMemoryPageStore& a, TMemoryPageStore& b, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    Insert(a, key);
    Insert(b, key);
  }
}

void Delete(TMemoryPageStore& store, const std::string& key) {
  TIndexPath path;
  DeleteKey(store, path, Bytes(key));
}

}  // namespace

TEST(IndexTree, TwentyFirstKeySplitsTheRootLeaf) {
  TMemoryPageStore store(Format(200, kCompressNone, true));
  for (int n = 1; n <= 20; ++n) Insert(store, NumberedKey(n));
  EXPECT_EQ(store.RootPage(), 1);
  EXPECT_EQ(store.Page(1).Type, kRootLeafPage);
  EXPECT_EQ(store.Page(1).Count, 20);

  Insert(store, NumberedKey(21));
  ASSERT_EQ(store.RootPage(), 3);
  TPage& root = store.Page(3);
  TPage& left = store.Page(1);
  TPage& right = store.Page(2);
  EXPECT_EQ(root.Type, kRootBranchPage);
  ASSERT_EQ(root.Count, 2);
  EXPECT_EQ(root.Link(1), 1);
  EXPECT_EQ(root.EntryCount(1), 11);
  EXPECT_EQ(root.Link(2), 2);
  EXPECT_EQ(root.EntryCount(2), 10);
  EXPECT_EQ(std::memcmp(root.Key(2), NumberedKey(12).data(), 200), 0);
  EXPECT_EQ(left.Type, kLeafPage);
  EXPECT_EQ(right.Type, kLeafPage);
  EXPECT_EQ(left.Count, 11);
  EXPECT_EQ(right.Count, 10);
  EXPECT_EQ(left.Next, 2);
  EXPECT_EQ(right.Prior, 1);
  EXPECT_EQ(store.Check(), "");
}

TEST(IndexTree, SmallestKeyRenewsEveryFirstKeyAbove) {
  TMemoryPageStore store(Format(200, kCompressNone, true));
  for (int n = 100; n < 600; ++n) Insert(store, NumberedKey(n));
  ASSERT_EQ(store.Check(), "");
  Insert(store, NumberedKey(1));
  EXPECT_EQ(store.Check(), "");
  EXPECT_EQ(std::memcmp(store.Page(store.RootPage()).Key(1), NumberedKey(1).data(), 200), 0);
}

TEST(IndexTree, CompressedLeafSplitsOnlyWhenItsBytesOverflow) {
  TMemoryPageStore store(Format(200, kCompressFull, true));
  // Keys that differ only in their third byte pack into a few bytes each.
  for (int n = 0; n < 200; ++n) {
    std::string key(200, '\0');
    key[0] = 'p';
    key[2] = static_cast<char>(n + 1);
    Insert(store, key);
  }
  EXPECT_EQ(store.Page(store.RootPage()).Type, kRootLeafPage);
  EXPECT_EQ(store.Page(store.RootPage()).Count, 200);
  EXPECT_EQ(store.Check(), "");
}

TEST(IndexTree, DeletingEveryKeyEmptiesTheIndex) {
  for (uint8_t mode : {kCompressNone, kCompressFull}) {
    TMemoryPageStore store(Format(200, mode, true));
    std::vector<std::string> keys;
    for (int n = 0; n < 300; ++n) keys.push_back(NumberedKey(n * 7 % 300));
    for (const auto& key : keys) Insert(store, key);
    for (const auto& key : keys) Delete(store, key);
    EXPECT_EQ(store.RootPage(), 0);
    EXPECT_EQ(store.Check(), "") << int(mode);
  }
  TMemoryPageStore single(Format(5, kCompressNone, true));
  Insert(single, "abcde");
  Delete(single, "abcde");
  EXPECT_EQ(single.RootPage(), 0);
  EXPECT_EQ(single.FreeHead(), 1);
  EXPECT_TRUE(single.Page(1).Freed);
}

TEST(IndexTree, DeletingFromAnEmptyIndexIsCorruption) {
  TMemoryPageStore store(Format(5, kCompressNone, true));
  EXPECT_EQ(RaisedCode([&] { Delete(store, "abcde"); }), KORVEL_INDEXCORRUPT);
}

TEST(IndexTree, FreedPagesAreReusedMostRecentFirst) {
  TMemoryPageStore store(Format(200, kCompressNone, true));
  for (int n = 0; n < 200; ++n) Insert(store, NumberedKey(n));
  int32_t counter = store.PageCounter();
  for (int n = 0; n < 200; ++n) Delete(store, NumberedKey(n));
  int32_t lastFreed = store.FreeHead();
  ASSERT_NE(lastFreed, 0);
  Insert(store, NumberedKey(5));
  EXPECT_EQ(store.RootPage(), lastFreed);
  for (int n = 0; n < 200; ++n) {
    if (n != 5) Insert(store, NumberedKey(n));
  }
  EXPECT_EQ(store.PageCounter(), counter);  // every page came from the free list
  EXPECT_EQ(store.Check(), "");
}

// A split that finds the file full changes nothing: no raised counts, no half split.
TEST(IndexTree, InsertThatRunsOutOfPagesLeavesTheTreeAsItWas) {
  // Several limits, so that some refusals come after part of the pages a double split
  // needs were already taken.
  for (int32_t limit = 20; limit <= 60; ++limit) {
    SCOPED_TRACE(limit);
    TMemoryPageStore store(Format(200, kCompressNone, false), limit);
    std::set<std::string> present;
    int refused = 0;
    for (int n = 0; n < 2000 && refused < 20; ++n) {
      std::string key = NumberedKey(n * 37 % 2000, 196) + std::string("\0\0\0\1", 4);
      if (RaisedCode([&] { Insert(store, key); }) == KORVEL_TABLEFULL) {
        ++refused;
        continue;
      }
      present.insert(key);
    }
    ASSERT_GT(refused, 0);
    std::vector<std::pair<std::string, int32_t>> entries;
    ASSERT_EQ(store.Check(&entries), "");
    ASSERT_EQ(entries.size(), present.size());
    for (const auto& key : present) Delete(store, key);
    EXPECT_EQ(store.Check(), "");
    EXPECT_EQ(store.RootPage(), 0);
  }
}

// A key the index holds already is refused by the same descent that would insert it,
// wherever it lies (first, last, within a leaf, first key of a leaf after splits), and
// the tree stays as it was; every other key goes in.
TEST(IndexTree, InsertUnlessHeldRefusesOnlyKeysTheIndexHolds) {
  for (uint8_t mode : {kCompressNone, kCompressFull}) {
    SCOPED_TRACE(int(mode));
    TMemoryPageStore store(Format(200, mode, false));
    std::set<std::string> held;
    for (int round = 0; round < 3; ++round) {
      for (int n = 0; n < 600; ++n) {
        const std::string key = NumberedKey((n * 7 + round * 300) % 900);
        TIndexPath path;
        const bool inserted = InsertKeyUnlessHeld(store, path, Bytes(key), SlotOf(key));
        EXPECT_EQ(inserted, held.insert(key).second) << n;
      }
      std::vector<std::pair<std::string, int32_t>> entries;
      ASSERT_EQ(store.Check(&entries), "");
      ASSERT_EQ(entries.size(), held.size());
    }
  }
}

namespace {

// Keys with long shared prefixes, zero runs and (non-unique) record identifiers, drawn
// so that equal values occur and compressed leaves hold many entries.
class TKeyMaker {
 public:
  TKeyMaker(int keyLength, bool unique, uint32_t seed)
      : k_(keyLength), unique_(unique), random_(seed) {}

  std::string Next() {
    int value = unique_ ? k_ : k_ - 4;
    std::string key(value, '\0');
    int used = std::uniform_int_distribution<int>(1, value)(random_);
    for (int i = 0; i < used; ++i) {
      // Few distinct bytes early, so prefixes are shared; any byte later.
      int top = i < 3 ? 3 : 255;
      key[i] = static_cast<char>(std::uniform_int_distribution<int>(1, top)(random_));
    }
    if (!unique_) {
      uint32_t id = ++identifier_;
      key += std::string{static_cast<char>(id >> 24), static_cast<char>(id >> 16),
                         static_cast<char>(id >> 8), static_cast<char>(id)};
    }
    return key;
  }

 private:
  int k_;
  bool unique_;
  std::mt19937 random_;
  uint32_t identifier_ = 0;
};

// Runs `changes` inserts and deletes, checking the tree every 5000.
void RunAgainstOracle(uint16_t keyLength, uint8_t mode, bool unique, int changes,
                      bool noCount = false) {
  SCOPED_TRACE("k=" + std::to_string(keyLength) + " mode=" + std::to_string(mode) +
               " unique=" + std::to_string(unique));
  TMemoryPageStore store(Format(keyLength, mode, unique, noCount));
  store.RoundTripEvery(7);
  TKeyMaker maker(keyLength, unique, 1234 + mode);
  std::mt19937 random(99 + mode);
  std::multiset<std::string> oracle;
  std::vector<std::string> live;  // same keys, for picking one at random
  // Grow to a few thousand keys, shrink to none, and again.
  bool growing = true;
  for (int op = 0; op < changes;) {
    if (live.size() > 4000) growing = false;
    if (live.empty()) growing = true;
    bool insert =
        live.empty() || std::uniform_int_distribution<int>(0, 99)(random) < (growing ? 70 : 30);
    if (insert) {
      std::string key = maker.Next();
      if (oracle.count(key)) continue;
      ++op;
      Insert(store, key);
      oracle.insert(key);
      live.push_back(key);
    } else {
      ++op;
      size_t i = std::uniform_int_distribution<size_t>(0, live.size() - 1)(random);
      Delete(store, live[i]);
      oracle.erase(oracle.find(live[i]));
      live[i] = live.back();
      live.pop_back();
    }
    if (op % 5000 == 0 || op == changes) {
      std::vector<std::pair<std::string, int32_t>> entries;
      std::string broken = store.Check(&entries);
      ASSERT_EQ(broken, "") << "after operation " << op;
      ASSERT_EQ(entries.size(), oracle.size());
      auto expected = oracle.begin();
      for (const auto& [key, slot] : entries) {
        ASSERT_EQ(key, *expected);
        ASSERT_EQ(slot, SlotOf(key));
        ++expected;
      }
    }
  }
}

}  // namespace

TEST(IndexTree, RandomChangesMatchTheOracleInEveryMode) {
  for (uint8_t mode : {kCompressNone, kCompressLeading, kCompressTrailing, kCompressFull}) {
    RunAgainstOracle(200, mode, false, 100000);
  }
}

TEST(IndexTree, RandomChangesWithOtherKeyLengths) {
  RunAgainstOracle(5, kCompressFull, false, 20000);
  RunAgainstOracle(68, kCompressFull, true, 20000);
  RunAgainstOracle(68, kCompressFull, false, 20000, /*noCount=*/true);  // as "Sys Text"
  RunAgainstOracle(522, kCompressLeading, true, 20000);
  RunAgainstOracle(522, kCompressNone, false, 20000);
}

namespace {

// Every page of two stores alike: header, keys, links and subtree counts, the packed
// size and the image each page stores.
std::string PageDifference(TMemoryPageStore& a, TMemoryPageStore& b) {
  if (a.RootPage() != b.RootPage()) return "root";
  if (a.PageCounter() != b.PageCounter()) return "page count";
  for (int32_t n = 1; n < a.PageCounter(); ++n) {
    TPage& x = a.Page(n);
    TPage& y = b.Page(n);
    const std::string at = " of page " + std::to_string(n);
    if (x.Type != y.Type || x.Count != y.Count || x.Prior != y.Prior || x.Next != y.Next) return "header" + at;
    if (x.PackedSize != y.PackedSize) return "packed size" + at;
    for (int i = 1; i <= x.Count; ++i) {
      if (std::memcmp(x.Key(i), y.Key(i), x.Format.KeyLength) != 0) return "key" + at;
      if (x.Link(i) != y.Link(i) || x.EntryCount(i) != y.EntryCount(i)) return "link or count" + at;
    }
    std::vector<uint8_t> xImage(kIndexPageSize);
    std::vector<uint8_t> yImage(kIndexPageSize);
    x.Store(xImage.data());
    y.Store(yImage.data());
    if (xImage != yImage) return "image" + at;
  }
  return "";
}

// Inserts the keys through InsertKeys, handing them out in order.
void InsertAll(TMemoryPageStore& store, const std::vector<std::string>& keys,
               TEdgeSplit edgeSplit = TEdgeSplit::Halves) {
  size_t next = 0;
  TIndexPath path;
  InsertKeys(
      store, path,
      [&](int32_t& slot) -> const uint8_t* {
        if (next == keys.size()) return nullptr;
        slot = SlotOf(keys[next]);
        return Bytes(keys[next++]);
      },
      edgeSplit);
}

// A run of keys: n from `first` on in steps of `step`, ordered by n.
std::vector<std::string> KeyRun(int first, int count, int step, int length) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back(NumberedKey(first + i * step, length));
  return keys;
}

// Keys laid out as a text index lays out its (field, word, record) triples, 68 bytes:
// a prefix, the word zero-padded to byte 64, the record identifier big-endian. In
// their order: each word in turn, with the records that hold it.
std::vector<std::string> WordKeys(const std::vector<std::string>& words, int firstRecord, int records) {
  std::vector<std::string> sorted = words;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> keys;
  for (const std::string& word : sorted) {
    for (int record = firstRecord; record < firstRecord + records; ++record) {
      // Each word is in some of the records only.
      if ((record * 7 + static_cast<int>(word.size())) % 3 == 0) continue;
      std::string key(68, '\0');
      key[0] = 1;
      key.replace(3, std::min<size_t>(word.size(), 61), word.substr(0, 61));
      const auto identifier = static_cast<uint32_t>(record) | 0x80000000u;
      for (int i = 0; i < 4; ++i) key[64 + i] = static_cast<char>(identifier >> (8 * (3 - i)));
      keys.push_back(key);
    }
  }
  return keys;
}

// Words that share long beginnings, words of one letter, words of the most bytes a key
// holds, and double-byte (GBK) words, whose bytes are high.
std::vector<std::string> TextWords() {
  std::vector<std::string> words = {"a", "b", std::string(61, 'x'), std::string(60, 'x') + "y", std::string(70, 'z')};
  for (int i = 0; i < 40; ++i) words.push_back("interchangeability" + std::to_string(i * 37));
  for (int i = 0; i < 20; ++i) {
    words.push_back(std::string("\xD6\xD0\xCE\xC4") + static_cast<char>(0xB0 + i) + static_cast<char>(0xA1 + i));
  }
  return words;
}

// Ascending keys with a run of lower ones in their middle.
std::vector<std::string> OutOfOrderRun() {
  std::vector<std::string> keys = KeyRun(2000, 300, 3, 200);
  const std::vector<std::string> lower = KeyRun(100, 300, 5, 200);
  keys.insert(keys.begin() + 150, lower.begin(), lower.end());
  return keys;
}

}  // namespace

// A run of keys inserted together makes the tree that inserting them one at a time
// makes, page for page: ascending keys appended to the last leaf (onto an empty index
// or above the keys held), keys that fill it and split it, and keys that come out of
// order part-way.
TEST(IndexTree, InsertedRunMakesTheTreeOfSingleInsertions) {
  struct TCase {
    const char* name;
    TPageFormat format;
    int keyLength;
    std::vector<std::string> held;
    std::vector<std::string> run;
  };
  const std::vector<std::string> outOfOrder = OutOfOrderRun();
  const std::vector<TCase> cases = {
      {"ascending onto an empty index", Format(200, kCompressNone, true), 200, {}, KeyRun(0, 2000, 1, 200)},
      {"ascending above the keys held", Format(200, kCompressNone, true), 200, KeyRun(0, 700, 2, 200),
       KeyRun(1500, 1500, 1, 200)},
      {"among the keys held", Format(200, kCompressNone, true), 200, KeyRun(0, 700, 2, 200),
       KeyRun(1, 500, 2, 200)},
      {"out of order part-way", Format(200, kCompressNone, true), 200, {}, outOfOrder},
      {"compressed leaves", Format(200, kCompressFull, false), 200, KeyRun(0, 50, 1, 200), KeyRun(60, 3000, 1, 200)},
      {"branches without counts", Format(200, kCompressNone, true, true), 200, {}, KeyRun(0, 2000, 1, 200)},
      {"short keys, three levels", Format(5, kCompressNone, false), 5, {}, KeyRun(0, 60000, 1, 5)},
      {"text keys onto an empty index", Format(68, kCompressFull, false, true), 68, {},
       WordKeys(TextWords(), 1, 300)},
      {"text keys above the keys held", Format(68, kCompressFull, false, true), 68,
       WordKeys({"a", "interchangeability"}, 1, 500), WordKeys({"interchangeability7", "zz"}, 1, 2000)},
      {"text keys, leading bytes only", Format(68, kCompressLeading, true), 68, {}, WordKeys(TextWords(), 1, 100)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryPageStore together(c.format);
    TMemoryPageStore single(c.format);
    InsertIntoBoth(together, single, c.held);
    InsertAll(together, c.run);
    for (const std::string& key : c.run) Insert(single, key);
    ASSERT_EQ(together.Check(), "");
    EXPECT_EQ(PageDifference(together, single), "");
  }
}

// A run told to stop at the first key not above the index's keys leaves that key, with
// its slot, to its caller and asks for no key after it; the keys before it make the
// tree that inserting them one at a time makes: part-way into a run onto an empty
// index, and at once above keys held.
TEST(IndexTree, InsertedRunStopsAtTheFirstKeyNotAbove) {
  struct TCase {
    const char* name;
    std::vector<std::string> held;
    std::vector<std::string> run;
    size_t taken;  // the keys before the one left
  };
  const std::vector<TCase> cases = {
      {"part-way", {}, OutOfOrderRun(), 150},
      {"at once", KeyRun(0, 700, 2, 200), KeyRun(1, 50, 1, 200), 0},
      {"never", {}, KeyRun(0, 2000, 1, 200), 2000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TPageFormat format = Format(200, kCompressFull, false);
    TMemoryPageStore together(format);
    TMemoryPageStore single(format);
    InsertIntoBoth(together, single, c.held);
    size_t asked = 0;
    TIndexPath path;
    TKeyLeft left;
    InsertKeys(
        together, path,
        [&](int32_t& slot) -> const uint8_t* {
          if (asked == c.run.size()) return nullptr;
          slot = SlotOf(c.run[asked]);
          return Bytes(c.run[asked++]);
        },
        TEdgeSplit::Halves, &left);
    for (size_t i = 0; i < c.taken; ++i) Insert(single, c.run[i]);
    ASSERT_EQ(together.Check(), "");
    EXPECT_EQ(PageDifference(together, single), "");
    if (c.taken == c.run.size()) {
      EXPECT_EQ(left.key, nullptr);
      continue;
    }
    EXPECT_EQ(asked, c.taken + 1);
    ASSERT_NE(left.key, nullptr);
    EXPECT_EQ(std::memcmp(left.key, Bytes(c.run[c.taken]), 200), 0);
    EXPECT_EQ(left.slot, SlotOf(c.run[c.taken]));
  }
}

// Keys inserted unless held, each along the path of the one before while it falls into
// the same leaf, make the tree that inserting them one at a time in the same order
// makes, page for page: into an empty index, among keys held (some of them held
// already, some handed out twice), with keys out of order part-way (a key below the
// leaf or above its bound takes a full descent), in compressed leaves, under branches
// without counts and over three levels.
TEST(IndexTree, AscendingKeysUnlessHeldMakeTheTreeOfSingleInsertions) {
  struct TCase {
    const char* name;
    TPageFormat format;
    std::vector<std::string> held;
    std::vector<std::string> run;
  };
  const std::vector<std::string> outOfOrder = OutOfOrderRun();
  std::vector<std::string> repeated = KeyRun(0, 900, 1, 200);
  repeated.insert(repeated.begin() + 400, repeated.begin() + 350, repeated.begin() + 420);
  const std::vector<TCase> cases = {
      {"onto an empty index", Format(200, kCompressNone, true), {}, KeyRun(0, 2000, 1, 200)},
      {"among the keys held", Format(200, kCompressNone, true), KeyRun(0, 700, 2, 200), KeyRun(1, 900, 1, 200)},
      {"handed out twice", Format(200, kCompressFull, false), KeyRun(0, 300, 3, 200), repeated},
      {"out of order part-way", Format(200, kCompressNone, true), KeyRun(0, 100, 7, 200), outOfOrder},
      {"compressed leaves", Format(200, kCompressFull, false), KeyRun(0, 50, 1, 200), KeyRun(60, 3000, 1, 200)},
      {"branches without counts", Format(68, kCompressFull, false, true), KeyRun(0, 2000, 3, 68),
       KeyRun(1, 4000, 1, 68)},
      {"short keys, three levels", Format(5, kCompressNone, false), KeyRun(0, 20000, 3, 5), KeyRun(1, 40000, 1, 5)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryPageStore together(c.format);
    TMemoryPageStore single(c.format);
    InsertIntoBoth(together, single, c.held);
    size_t next = 0;
    TIndexPath path;
    InsertAscendingKeysUnlessHeld(together, path, [&](int32_t& slot) -> const uint8_t* {
      if (next == c.run.size()) return nullptr;
      slot = SlotOf(c.run[next]);
      return Bytes(c.run[next++]);
    });
    for (const std::string& key : c.run) {
      TIndexPath singlePath;
      InsertKeyUnlessHeld(single, singlePath, Bytes(key), SlotOf(key));
    }
    ASSERT_EQ(together.Check(), "");
    EXPECT_EQ(PageDifference(together, single), "");
  }
}

// A build from sorted keys keeps its pages full: every page but the last two of each
// level holds as many entries as fit (those two hold at least half each), so the tree has about half the pages of one split in
// halves, with the same entries; a run that does not ascend throughout, and keys
// inserted among the full pages afterwards, still make a sound tree.
TEST(IndexTree, ABuildFromSortedKeysKeepsItsPagesFull) {
  struct TCase {
    const char* name;
    TPageFormat format;
    std::vector<std::string> run;
  };
  const std::vector<std::string> outOfOrder = OutOfOrderRun();
  const std::vector<TCase> cases = {
      {"uncompressed", Format(200, kCompressNone, true), KeyRun(0, 3000, 1, 200)},
      {"compressed leaves", Format(200, kCompressFull, false), KeyRun(0, 3000, 1, 200)},
      {"branches without counts", Format(200, kCompressNone, true, true), KeyRun(0, 2000, 1, 200)},
      {"short keys, three levels", Format(5, kCompressNone, false), KeyRun(0, 60000, 1, 5)},
      {"out of order part-way", Format(200, kCompressNone, true), outOfOrder},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryPageStore full(c.format);
    TMemoryPageStore halves(c.format);
    InsertAll(full, c.run, TEdgeSplit::KeepFull);
    InsertAll(halves, c.run);
    korvel::testing::TTreeEntries fullEntries, halvesEntries;
    ASSERT_EQ(full.Check(&fullEntries), "");
    ASSERT_EQ(halves.Check(&halvesEntries), "");
    EXPECT_EQ(fullEntries, halvesEntries);
    if (std::is_sorted(c.run.begin(), c.run.end())) {
      EXPECT_LT(full.PageCounter() * 10, halves.PageCounter() * 7);
      for (int32_t n = 1; n < full.PageCounter() && c.format.Compression == kCompressNone; ++n) {
        const TPage& page = full.Page(n);
        // The last two pages of a level share what the last took.
        if (page.Next != 0 && full.Page(page.Next).Next != 0) {
          EXPECT_EQ(page.Count, page.Capacity()) << "page " << n;
        }
      }
    }
    // Keys between those held, into full pages.
    for (int n = 1; n < 400; n += 2) {
      std::string between = NumberedKey(n, c.format.KeyLength);
      between.back() = 'm';
      Insert(full, between);
    }
    ASSERT_EQ(full.Check(), "");
  }
}

// A run stopped by a key that cannot be had (the caller's read failed) or by the index
// running out of pages keeps the keys inserted before, in a sound tree with no page
// left pinned.
TEST(IndexTree, InsertedRunStoppedPartWayKeepsTheKeysBefore) {
  const std::vector<std::string> keys = KeyRun(0, 1000, 1, 200);
  for (const bool outOfPages : {false, true}) {
    SCOPED_TRACE(outOfPages);
    TMemoryPageStore store(Format(200, kCompressNone, true), outOfPages ? 40 : 1 << 30);
    size_t next = 0;
    TIndexPath path;
    const uint16_t code = RaisedCode([&] {
      InsertKeys(store, path, [&](int32_t& slot) -> const uint8_t* {
        if (next == 700) RaiseEngineError(KORVEL_READERR);
        slot = SlotOf(keys[next]);
        return Bytes(keys[next++]);
      });
    });
    EXPECT_EQ(code, outOfPages ? KORVEL_TABLEFULL : KORVEL_READERR);
    std::vector<std::pair<std::string, int32_t>> entries;
    ASSERT_EQ(store.Check(&entries), "");
    ASSERT_EQ(entries.size(), next - (outOfPages ? 1 : 0));
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].first, keys[i]);
  }
}

namespace {

// Refuses, as a missing key or a damaged page would be refused, where the test says.
class TRecordingCheck final : public TDescentCheck {
 public:
  explicit TRecordingCheck(const std::string& key) : key_(key) {}
  void Entered(const TPage& page, int level) const override {
    entered.push_back({page.Number, level});
    if (refuseAtLevel == level) RaiseEngineError(KORVEL_READERR);
  }
  void Reached(const TPage& leaf, int entry) const override {
    if (std::memcmp(leaf.Key(entry), key_.data(), key_.size()) != 0) RaiseEngineError(KORVEL_INDEXCORRUPT);
  }

  mutable std::vector<std::pair<int32_t, int>> entered;
  int refuseAtLevel = 0;

 private:
  std::string key_;
};

}  // namespace

// A removal that checks its own descent removes what the unchecked one removes, page
// for page; the check sees every page of the path from the root down, and a refusal
// (a key the index does not hold, a page refused on the way) leaves every page as it
// was, with none left pinned.
TEST(IndexTree, ACheckedRemovalChangesWhatTheUncheckedOneChangesOrNothing) {
  std::vector<std::string> keys;
  for (int n = 0; n < 1500; ++n) keys.push_back(NumberedKey(n * 7 % 1500 * 2));
  TMemoryPageStore checked(Format(200, kCompressNone, true));
  TMemoryPageStore unchecked(Format(200, kCompressNone, true));
  InsertIntoBoth(checked, unchecked, keys);
  std::mt19937 random(61);
  std::shuffle(keys.begin(), keys.end(), random);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i % 100 == 0) {
      for (const int refuseAtLevel : {0, 1, 2, 3}) {
        SCOPED_TRACE(i);
        const std::string missing = NumberedKey(static_cast<int>(i) * 2 + 1);  // odd: never held
        TRecordingCheck refusing(missing);
        refusing.refuseAtLevel = refuseAtLevel;
        TIndexPath path;
        const uint16_t code = RaisedCode([&] { DeleteCheckedKey(checked, path, Bytes(missing), refusing); });
        const bool refusedOnTheWay = refuseAtLevel > 0 && refusing.entered.back().second == refuseAtLevel;
        EXPECT_EQ(code, refusedOnTheWay ? KORVEL_READERR : KORVEL_INDEXCORRUPT);
        if (i == 0) {
          EXPECT_EQ(code, refuseAtLevel == 0 ? KORVEL_INDEXCORRUPT : KORVEL_READERR);
        }
        ASSERT_EQ(PageDifference(checked, unchecked), "");
        ASSERT_EQ(checked.Check(), "");
      }
    }
    TRecordingCheck check(keys[i]);
    TIndexPath path;
    DeleteCheckedKey(checked, path, Bytes(keys[i]), check);
    Delete(unchecked, keys[i]);
    ASSERT_EQ(PageDifference(checked, unchecked), "") << i;
    if (i == 0) {
      ASSERT_GE(check.entered.size(), 3u);  // the tree is three levels deep at first
      for (size_t level = 1; level <= check.entered.size(); ++level) {
        EXPECT_EQ(check.entered[level - 1].second, static_cast<int>(level));
      }
      EXPECT_EQ(check.entered[0].first, unchecked.RootPage());
    }
  }
  EXPECT_EQ(checked.RootPage(), 0);
  EXPECT_EQ(checked.Check(), "");
}

namespace {

// The check of a removal's descent that a key the index does not hold refuses.
class TExactKeyCheck final : public TDescentCheck {
 public:
  void Entered(const TPage&, int) const override {}
  void Reached(const TPage& leaf, int entry) const override {
    if (std::memcmp(leaf.Key(entry), key, leaf.Format.KeyLength) != 0) RaiseEngineError(KORVEL_INDEXCORRUPT);
  }
  const uint8_t* key = nullptr;
};

// Removes the keys through DeleteKeysInTurn, handing them out in order (every
// `otherSlotEvery`-th with a slot its entry does not name); `next` counts the keys it
// asked for.
void RemoveInTurn(TMemoryPageStore& store, const std::vector<std::string>& keys, size_t& next,
                  size_t otherSlotEvery = 0) {
  next = 0;
  TIndexPath path;
  TExactKeyCheck check;
  DeleteKeysInTurn(
      store, path,
      [&](int32_t& slot) -> const uint8_t* {
        if (next == keys.size()) return nullptr;
        slot = SlotOf(keys[next]) + (otherSlotEvery > 0 && next % otherSlotEvery == 0 ? 1 : 0);
        return Bytes(keys[next++]);
      },
      [&](const uint8_t* key) -> const TDescentCheck& {
        check.key = key;
        return check;
      });
}

// Every n-th of the keys from `from` on.
std::vector<std::string> EveryNth(const std::vector<std::string>& keys, size_t n, size_t from = 0) {
  std::vector<std::string> picked;
  for (size_t i = from; i < keys.size(); i += n) picked.push_back(keys[i]);
  return picked;
}

}  // namespace

// Keys removed in turn, each from the leaf the one before left while it holds it and
// no page was repaired, make the tree that removing them one at a time in the same
// order makes, page for page: a few keys of each leaf, some of them handed out under
// another slot than their entry's, most of them (leaves merge and share entries), every
// key (the root collapses), keys out of order, in compressed
// leaves, under branches without counts and over three levels.
TEST(IndexTree, KeysRemovedInTurnMakeTheTreeOfSingleRemovals) {
  struct TCase {
    const char* name;
    TPageFormat format;
    std::vector<std::string> held;
    std::vector<std::string> removed;
    size_t otherSlotEvery = 0;
  };
  const std::vector<std::string> held = KeyRun(0, 3000, 1, 200);
  std::vector<std::string> mostOf = held;
  mostOf.erase(std::remove_if(mostOf.begin(), mostOf.end(), [&](const std::string& key) { return key[1] % 5 == 0; }),
               mostOf.end());
  std::vector<std::string> shuffled = EveryNth(held, 2);
  std::shuffle(shuffled.begin() + 300, shuffled.begin() + 600, std::mt19937(7));
  const std::vector<std::string> shortKeys = KeyRun(0, 40000, 1, 5);
  const std::vector<TCase> cases = {
      {"a few keys a leaf", Format(200, kCompressNone, true), held, EveryNth(held, 4, 1)},
      {"some under another slot", Format(200, kCompressNone, true), held, EveryNth(held, 4, 1), 3},
      {"most keys", Format(200, kCompressNone, true), held, mostOf},
      {"every key", Format(200, kCompressNone, true), held, held},
      {"out of order part-way", Format(200, kCompressNone, true), held, shuffled},
      {"compressed leaves", Format(200, kCompressFull, false), held, EveryNth(held, 3)},
      {"compressed leaves emptied", Format(200, kCompressFull, false), held, KeyRun(500, 2000, 1, 200)},
      {"branches without counts", Format(68, kCompressFull, false, true), KeyRun(0, 4000, 1, 68),
       EveryNth(KeyRun(0, 4000, 1, 68), 2)},
      {"short keys, three levels", Format(5, kCompressNone, false), shortKeys, EveryNth(shortKeys, 3, 2)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryPageStore inTurn(c.format);
    TMemoryPageStore single(c.format);
    InsertIntoBoth(inTurn, single, c.held);
    size_t asked = 0;
    RemoveInTurn(inTurn, c.removed, asked, c.otherSlotEvery);
    EXPECT_EQ(asked, c.removed.size());
    for (const std::string& key : c.removed) Delete(single, key);
    ASSERT_EQ(inTurn.Check(), "");
    EXPECT_EQ(PageDifference(inTurn, single), "");
  }
}

// A key the index does not hold stops the removals with 8965, on a leaf the keys before
// it came out of as on any other: those keys are out, as removing them one at a time
// takes them out, and no key after it is asked for.
TEST(IndexTree, KeyRemovedInTurnThatIsNotHeldStopsTheRemovals) {
  const std::vector<std::string> held = KeyRun(0, 1000, 2, 200);
  for (const int missing : {201, 1201, 5001}) {  // within the first leaf, further on, above every key
    SCOPED_TRACE(missing);
    std::vector<std::string> removed = EveryNth(held, 3);
    const auto at = std::lower_bound(removed.begin(), removed.end(), NumberedKey(missing));
    const size_t before = static_cast<size_t>(at - removed.begin());
    removed.insert(at, NumberedKey(missing));
    TMemoryPageStore inTurn(Format(200, kCompressNone, true));
    TMemoryPageStore single(Format(200, kCompressNone, true));
    InsertIntoBoth(inTurn, single, held);
    size_t asked = 0;
    EXPECT_EQ(RaisedCode([&] { RemoveInTurn(inTurn, removed, asked); }), KORVEL_INDEXCORRUPT);
    EXPECT_EQ(asked, before + 1);
    for (size_t i = 0; i < before; ++i) Delete(single, removed[i]);
    ASSERT_EQ(inTurn.Check(), "");
    EXPECT_EQ(PageDifference(inTurn, single), "");
  }
}

namespace {

// The trail a descent for the key takes, from the root to the key's leaf entry.
TIndexTrail TrailTo(TMemoryPageStore& store, const std::string& key) {
  TIndexTrail trail;
  trail.Mark = 1;
  int32_t number = store.RootPage();
  for (int level = 1;; ++level) {
    const TPage& page = store.Page(number);
    const int entry = page.FindForDelete(Bytes(key), store.KeyOrder());
    trail.Pages[level] = number;
    trail.Entries[level] = entry;
    trail.Levels = level;
    if (page.IsLeaf()) return trail;
    number = page.Link(entry);
  }
}

}  // namespace

// A removal that follows a trail removes what its own descent removes, page for page:
// along the trail of the key, and along a trail that leads elsewhere (another entry of
// the leaf, a page that does not link the next, a leaf taken for a branch, a root that
// is no longer the root), which it leaves for a descent of its own.
TEST(IndexTree, ARemovalAlongATrailChangesWhatItsOwnDescentChanges) {
  struct TCase {
    const char* name;
    void (*spoil)(TIndexTrail& trail, TMemoryPageStore& store);
  };
  const std::vector<TCase> cases = {
      {"the key's trail", [](TIndexTrail&, TMemoryPageStore&) {}},
      {"another entry", [](TIndexTrail& t, TMemoryPageStore& s) {
         t.Entries[t.Levels] = t.Entries[t.Levels] % s.Page(t.Pages[t.Levels]).Count + 1;
       }},
      {"a page that does not link the next", [](TIndexTrail& t, TMemoryPageStore&) {
         if (t.Levels > 1) t.Pages[t.Levels] = t.Pages[t.Levels] == 1 ? 2 : 1;
       }},
      {"a leaf taken for a branch", [](TIndexTrail& t, TMemoryPageStore&) { t.Levels = std::max(t.Levels - 1, 1); }},
      {"another root", [](TIndexTrail& t, TMemoryPageStore&) { ++t.Pages[1]; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> keys = KeyRun(0, 2000, 1, 200);
    TMemoryPageStore along(Format(200, kCompressNone, true));
    TMemoryPageStore plain(Format(200, kCompressNone, true));
    InsertIntoBoth(along, plain, keys);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    for (const std::string& key : keys) {
      TIndexTrail trail = TrailTo(along, key);
      c.spoil(trail, along);
      TRecordingCheck check(key);
      TIndexPath path;
      DeleteCheckedKey(along, path, Bytes(key), check, &trail);
      Delete(plain, key);
      ASSERT_EQ(PageDifference(along, plain), "");
      ASSERT_EQ(along.Check(), "");
    }
    EXPECT_EQ(along.RootPage(), 0);
  }
}
