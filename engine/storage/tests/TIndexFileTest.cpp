/*
 * Tests the index file object on files in a temporary folder: the header page, the page counter
 * and free lists, the per-index page cache, flushing, temporary indexes, and the refresh after
 * another writer. A typical test creates a file, adds an index, gets pages through a cursor, marks
 * them dirty, releases them and flushes. The table object is shared with the file, so a flag set
 * on it steers the file while it is open. Pages are 4096 bytes and page n starts at n * 4096; the
 * header is page 0, so the first index page is number 1.
 */
#include "engine/storage/TIndexFile.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "MemoryPageStore.h"
#include "RaisedCode.h"
#include "WriteRecorder.h"
#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/TFileList.h"
#include "engine/storage/IndexTree.h"
#include "engine/storage/TDataSession.h"
#include "platform/tests/TempTestFolder.h"

using namespace korvel;
using korvel::testing::RaisedCode;
using korvel::testing::CheckIndexTree;
using korvel::testing::TBytewiseOrder;
using korvel::testing::TTreeEntries;

namespace {

// Owner that answers the index file from public fields, so a test can switch the lock or
// encryption between two calls on an open file. MarkWrittenTo only raises its flag; a test that
// needs it down again has to clear the field itself.
class TTestTable : public TIndexFileOwner {
 public:
  const TDataSession& Session() const override { return session; }
  std::string_view TableName() const override { return "PEOPLE"; }
  std::string_view DatabaseName() const override { return "DB"; }
  void MarkWrittenTo() override { written = true; }
  bool WrittenToSinceOpen() const override { return written; }
  bool HoldsWriteLock() const override { return writeLocked; }
  bool Encrypted() const override { return encrypted; }

  TDataSession session;
  bool written = false;
  bool writeLocked = false;
  bool encrypted = false;
};

// A cursor on one index of the file, whose table never changes under it.
class TTestCursor : public TIndexFileCursor {
 public:
  explicit TTestCursor(uint8_t index, int keyLength) : index_(index), order_(keyLength) {}
  bool ResyncIfChanged() override { return false; }
  uint8_t Index() const { return index_; }
  const TKeyOrder& Order() const { return order_; }

 private:
  uint8_t index_;
  TBytewiseOrder order_;
};

// Finds no field at all. That is enough here because the descriptors built by AddIndex list no
// field numbers that would have to be looked up.
class TNoFields : public TIndexFieldCatalog {
 public:
  bool FindField(uint16_t, TIndexFieldInfo&) const override { return false; }
};

// Holds one index file at a time in file_, always under the same path. NewFile and Reopen both
// replace the object, so a reference returned earlier is dead after either call and the new one
// must be used.
class IndexFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFileList();
    // Must be set before a test adds a temporary index, since the pages of such an index go to a
    // file in the private folder.
    table_.session.SetPrivateDir(folder_.Win(""));
  }
  void TearDown() override {
    // The file object goes first, while the process file list it was opened under still exists.
    file_.reset();
    FinalizeFileList();
  }

  // Path and InMemory are set before CreateNew, which needs them to decide what to create. The
  // header is not written yet: a test that wants it on disk calls WriteHeader.
  TIndexFile& NewFile(bool inMemory = false) {
    file_ = std::make_unique<TIndexFile>(table_);
    file_->Path = folder_.Win("PEOPLE.IDX");
    file_->InMemory = inMemory;
    file_->CreateNew();
    return *file_;
  }
  // Destroys the old object before opening the path again, so the new one starts with an empty
  // cache and knows only what reached the disk. InMemory is saved first because it is lost with
  // the old object.
  TIndexFile& Reopen() {
    bool inMemory = file_->InMemory;
    file_.reset();
    file_ = std::make_unique<TIndexFile>(table_);
    file_->Path = folder_.Win("PEOPLE.IDX");
    file_->InMemory = inMemory;
    file_->Open();
    return *file_;
  }
  // A secondary index of `keyLength`-byte keys in slot 1.
  void AddIndex(TIndexFile& file, uint16_t keyLength, uint8_t compression, bool temporary = false) {
    // The index takes the next free slot, so a second call on the same file lands in slot 2. The
    // two names differ because the header refuses a name it already holds; a test can therefore
    // add one persistent and one temporary index.
    TIndexDescriptor d;
    d.Name = temporary ? "Scratch" : "ByKey";
    d.KeyLength = keyLength;
    d.Compression = compression;
    d.Unique = true;
    d.Temporary = temporary;
    file.AddSecondaryIndex(d, TNoFields());
  }

  platform::TempTestFolder folder_;
  TTestTable table_;
  std::unique_ptr<TIndexFile> file_;
};

// Puts the number in the first three bytes, highest byte first, so that bytewise order equals
// numeric order: 70000 is 0x011170 and gives 01 11 70, then zeros. The length must be at least 3,
// and numbers from 2^24 up would lose their top bits.
std::string KeyOf(int n, int length) {
  std::string key(length, '\0');
  key[0] = static_cast<char>(n >> 16);
  key[1] = static_cast<char>(n >> 8);
  key[2] = static_cast<char>(n);
  return key;
}

}  // namespace

TEST_F(IndexFileTest, NewFileHeaderOnDisk) {
  TIndexFile& file = NewFile();
  EXPECT_TRUE(file.WriteHeader(false));
  EXPECT_FALSE(file.WriteHeader(false));  // nothing changed since
  std::string bytes = folder_.ReadText("PEOPLE.IDX");
  ASSERT_EQ(bytes.size(), 4096u);
  // Starting from zeros makes the comparison cover the whole page: a byte not set below has to be
  // zero on disk.
  std::string expected(4096, '\0');
  expected[0] = 1;  // written once
  expected[8] = 5;
  expected[9] = 1;
  // The replaced length counts the length byte and the text, 1 + 11 here and 1 + 8 below, so the
  // string stays 4096 bytes long. The hex escape ends before the S, which is not a hex digit.
  expected.replace(14 + 120 * 31, 12, "\x0bSys Deleted");
  expected[14 + 120 * 31 + 31] = 5;
  expected.replace(14 + 120 * 32, 9, "\x08Sys Text");
  expected[14 + 120 * 32 + 31] = 68;
  expected[14 + 120 * 32 + 36] = 3;
  expected[3979] = 1;
  EXPECT_EQ(bytes, expected);
  EXPECT_TRUE(table_.written);

  // Opening takes over the header as it is on disk, so nothing is pending, and a refresh finds the
  // same change counter and reports no news.
  TIndexFile& reopened = Reopen();
  EXPECT_EQ(reopened.Header.PageCounter(), 1);
  EXPECT_FALSE(reopened.Header.Changed());
  EXPECT_FALSE(reopened.RefreshHeader());
}

TEST_F(IndexFileTest, EncryptedHeaderIsEnciphered) {
  // Set before the file is created, so that the header is enciphered from its first write.
  table_.encrypted = true;
  TIndexFile& file = NewFile();
  file.Header.SetRecordCount(77);
  file.WriteHeader(false);
  std::string bytes = folder_.ReadText("PEOPLE.IDX");
  // Byte 8 is 5 in a plain header, as the test above shows. The record count read back afterwards
  // proves that the page can also be deciphered.
  EXPECT_NE(bytes[8], 5);
  EXPECT_EQ(Reopen().Header.RecordCount(), 77);
}

TEST_F(IndexFileTest, TemporaryIndexStaysOffTheHeaderOnDisk) {
  TIndexFile& file = NewFile();
  AddIndex(file, 8, kCompressNone);
  AddIndex(file, 8, kCompressNone, /*temporary=*/true);
  file.WriteHeader(true);
  std::string bytes = folder_.ReadText("PEOPLE.IDX");
  // Byte 13 counts the persistent secondary indexes only. Slot 2 starts at 14 + 2 * 120 = 254, and
  // its 120 bytes stay zero on disk although memory holds two indexes.
  EXPECT_EQ(bytes[13], 1);
  EXPECT_EQ(bytes.substr(14 + 240, 120), std::string(120, '\0'));
  EXPECT_EQ(file.Header.SecondaryCount(), 2);
  // Its pages go to the private file, with their own counter.
  TTestCursor cursor(2, 8);
  TPage* page = nullptr;
  ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, page));
  EXPECT_EQ(page->Number, 1);
  file.ReleasePage(page);
  // The allocation moved the temporary file's counter from 1 to 2 and left the index file's
  // counter at 1. Both number their pages from 1, so a page number means nothing without its index
  // slot.
  EXPECT_EQ(file.PageCounter(2), 2);
  EXPECT_EQ(file.Header.PageCounter(), 1);
  file.DropTemporaryIndexes();
  EXPECT_EQ(file.Header.SecondaryCount(), 1);
  EXPECT_EQ(file.PageCounter(2), 1);
}

TEST_F(IndexFileTest, PageLimit) {
  TIndexFile& file = NewFile(/*inMemory=*/true);
  AddIndex(file, 8, kCompressNone);
  TTestCursor cursor(1, 8);
  // Moves the counter close to the limit directly, which spares the test from allocating nearly a
  // million pages.
  file.Header.SetPageCounter(976561);
  TPage* page = nullptr;
  // The page asked for equals the counter, so with the append flag set it is added at the end and
  // the counter goes up by one, to 976562.
  ASSERT_TRUE(file.GetPage(cursor.Index(), cursor, 976561, true, page));
  file.ReleasePage(page);
  EXPECT_EQ(file.Header.PageCounter(), 976562);
  // The same kind of append one page later is refused as a full table. Page 0 is the header, so
  // asking for it as an index page counts as corruption, not as a read error.
  EXPECT_EQ(RaisedCode([&] { file.GetPage(cursor.Index(), cursor, 976562, true, page); }), KORVEL_TABLEFULL);
  EXPECT_EQ(RaisedCode([&] { file.GetPage(cursor.Index(), cursor, 0, false, page); }), KORVEL_INDEXCORRUPT);
}

// The free list works as a stack. Pages 1, 2 and 3 are allocated, then 1 and 3 are freed, so 3 is
// the head and leads to 1. Allocation hands out 3, then 1, and only then extends the file with
// page 4.
TEST_F(IndexFileTest, FreedPagesComeBackMostRecentFirst) {
  TIndexFile& file = NewFile();
  AddIndex(file, 8, kCompressNone);
  TTestCursor cursor(1, 8);
  TPage* pages[3];
  for (TPage*& page : pages) ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, page));
  EXPECT_EQ(pages[2]->Number, 3);
  file.FreePage(cursor.Index(), pages[0]);
  file.FreePage(cursor.Index(), pages[2]);
  for (TPage* page : pages) file.ReleasePage(page);
  EXPECT_EQ(file.Header.FreePageHead(1), 3);
  TPage* again = nullptr;
  ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, again));
  EXPECT_EQ(again->Number, 3);
  file.ReleasePage(again);
  ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, again));
  EXPECT_EQ(again->Number, 1);
  file.ReleasePage(again);
  ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, again));
  EXPECT_EQ(again->Number, 4);  // the list is empty: appended
  file.ReleasePage(again);
}

TEST_F(IndexFileTest, CacheTakesOverCleanPagesAndGrowsWhenAllAreBusy) {
  TIndexFile& file = NewFile();
  AddIndex(file, 8, kCompressNone);
  TTestCursor cursor(1, 8);
  table_.writeLocked = true;  // no flushing to make room
  // Keeping all three pages in use leaves the cache nothing to give up, which forces it to grow.
  std::vector<TPage*> held;
  for (int i = 0; i < 3; ++i) {
    TPage* page = nullptr;
    ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, page));
    page->Type = kLeafPage;
    page->Dirty = true;
    held.push_back(page);
  }
  // The cache starts with room for 2 pages and grows by 4 when the third page finds no free place.
  EXPECT_EQ(file.PageCache(1).Capacity(), 2 + 4);
  for (TPage* page : held) file.ReleasePage(page);
  // The pages must be written before the trim, because a dirty page cannot be given up. The trim
  // then brings the cache back from 3 pages to its normal 2.
  ASSERT_TRUE(file.FlushPages(false));
  file.TrimPageCache();
  EXPECT_EQ(file.PageCache(1).Count(), 2);
  EXPECT_EQ(file.PageCache(1).Capacity(), 2);
  // Page 1 was given up; reading it back takes over the least recent clean page.
  TPage* page = nullptr;
  ASSERT_TRUE(file.GetPage(cursor.Index(), cursor, 1, false, page));
  EXPECT_EQ(page->Number, 1);
  file.ReleasePage(page);
  EXPECT_EQ(file.PageCache(1).Count(), 2);
}

// A run that cannot be written leaves its pages dirty: they are neither given up by
// the cache nor taken for written.
TEST_F(IndexFileTest, PagesOfAFailedWriteStayDirty) {
  // This reference is valid only until Reopen below, which destroys the object behind it.
  TIndexFile& written = NewFile();
  AddIndex(written, 8, kCompressNone);
  written.WriteHeader(true);
  written.Close();
  // Without write permission the file opens read-only, so the header had to be written and the
  // file closed before this point.
  ASSERT_EQ(::chmod(folder_.Linux("PEOPLE.IDX").c_str(), 0444), 0);
  TIndexFile& file = Reopen();
  ASSERT_TRUE(file.ReadOnly);
  TTestCursor cursor(1, 8);
  for (int i = 0; i < 2; ++i) {
    TPage* page = nullptr;
    ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, page));
    page->Type = kLeafPage;
    page->Dirty = true;
    file.ReleasePage(page);
  }
  // The flush must raise the error and still keep the Dirty flags. If it cleared them first, the
  // trim could drop both pages and their changes would be lost.
  EXPECT_EQ(RaisedCode([&] { file.FlushPages(false); }), KORVEL_WRITEERR);
  file.TrimPageCache();
  ASSERT_EQ(file.PageCache(1).Count(), 2);
  for (const auto& page : file.PageCache(1).Pages()) EXPECT_TRUE(page->Dirty);
}

TEST_F(IndexFileTest, ReadingPastTheEndIsAReadError) {
  TIndexFile& file = NewFile();
  AddIndex(file, 8, kCompressNone);
  // The header now claims pages 1 to 4 while the file holds the header alone. Page 3 is therefore
  // a valid number, but its offset, 12288, lies beyond the 4096 bytes there are.
  file.Header.SetPageCounter(5);
  file.WriteHeader(true);
  table_.written = false;
  TTestCursor cursor(1, 8);
  TPage* page = nullptr;
  EXPECT_EQ(RaisedCode([&] { file.GetPage(cursor.Index(), cursor, 3, false, page); }), KORVEL_READERR);
}

// With 4,000 cached pages a flush writes the pages changed since the last one, and
// only those, in ascending runs of consecutive pages.
TEST_F(IndexFileTest, ALargeCacheWritesOnlyItsDirtyPagesInAscendingRuns) {
  constexpr int kPages = 4000;
  // Has to be large enough for the cache of slot 1 to keep all 4,000 pages; the count checked
  // after the first flush confirms it.
  table_.session.RecordBufferBytes = kPages * 8192;
  korvel::testing::TWriteRecorder<TIndexFile> file(table_);
  file.Path = folder_.Win("LARGE.IDX");
  file.InMemory = true;
  file.CreateNew();
  AddIndex(file, 8, kCompressNone);
  TTestCursor cursor(1, 8);
  // Gets a cached page, marks it dirty and releases it. A failed assertion in here leaves only the
  // lambda, not the test.
  auto change = [&](int32_t number) {
    TPage* page = nullptr;
    ASSERT_TRUE(file.GetPage(cursor.Index(), cursor, number, false, page));
    page->Type = kLeafPage;
    page->Dirty = true;
    file.ReleasePage(page);
  };
  for (int i = 0; i < kPages; ++i) {
    TPage* page = nullptr;
    ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, page));
    const int32_t number = page->Number;
    file.ReleasePage(page);
    change(number);
  }
  ASSERT_TRUE(file.FlushPages(false));
  // Nothing is dirty after the first flush, so the second writes nothing and says so. This gives
  // the checks below a clean start.
  ASSERT_FALSE(file.FlushPages(false));
  ASSERT_EQ(file.PageCache(1).Count(), kPages);

  // Given out of order on purpose: sorted, they form the runs 7 to 9, 1500 to 1501 and 3999 to
  // 4000, which must come out as three writes.
  for (int32_t number : {3999, 1501, 8, 4000, 1500, 7, 9}) change(number);
  TPage* used = nullptr;
  ASSERT_TRUE(file.GetPage(cursor.Index(), cursor, 2000, false, used));  // used, left clean
  file.ReleasePage(used);
  // Dirty but still in use. The flush passes over such a page, so page 3000 is missing from the
  // writes until it has been released.
  TPage* pinned = nullptr;
  ASSERT_TRUE(file.GetPage(cursor.Index(), cursor, 3000, false, pinned));
  pinned->Dirty = true;
  file.writes.clear();
  EXPECT_TRUE(file.FlushPages(false));
  using korvel::testing::TRecordedWrite;
  auto at = [](int32_t number) { return int64_t{number} * kIndexPageSize; };
  EXPECT_EQ(file.writes, (std::vector<TRecordedWrite>{{at(7), 3 * kIndexPageSize},
                                                      {at(1500), 2 * kIndexPageSize},
                                                      {at(3999), 2 * kIndexPageSize}}));
  // Page 3000 is still dirty here, yet the flush returns false: the result tells whether something
  // was written, not whether all pages are clean.
  file.writes.clear();
  EXPECT_FALSE(file.FlushPages(false));
  file.ReleasePage(pinned);
  EXPECT_TRUE(file.FlushPages(false));
  EXPECT_EQ(file.writes, (std::vector<TRecordedWrite>{{at(3000), kIndexPageSize}}));
  EXPECT_EQ(file.PageCache(1).Count(), kPages);  // nothing was given up
}

// The header page goes out with the dirty pages when they are one run from page 1;
// otherwise the pages are written first and the header after them. Either way the
// file reads back the same, enciphered or not.
TEST_F(IndexFileTest, HeaderLeadsARunOfDirtyPagesFromPageOne) {
  using korvel::testing::TRecordedWrite;
  const auto at = [](int32_t number) { return int64_t{number} * kIndexPageSize; };
  // The pages made dirty and the writes expected for them, as offset and length, in order. With
  // pages 1 to 3 dirty, a single write of 16384 bytes at offset 0 carries the header too. With 2
  // and 3, the pages go first, 8192 bytes at offset 8192, and the header follows.
  struct Case {
    std::vector<int32_t> dirty;
    std::vector<TRecordedWrite> writes;
  };
  const Case cases[] = {
      {{1, 2, 3}, {{0, 4 * kIndexPageSize}}},
      {{2, 3}, {{at(2), 2 * kIndexPageSize}, {0, kIndexPageSize}}},
      {{1, 3}, {{at(1), kIndexPageSize}, {at(3), kIndexPageSize}, {0, kIndexPageSize}}},
      {{}, {{0, kIndexPageSize}}},
  };
  for (bool encrypted : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "encrypted " << encrypted << ", " << c.dirty.size() << " pages");
      table_.encrypted = encrypted;
      table_.session.RecordBufferBytes = 16 * 8192;
      auto file = std::make_unique<korvel::testing::TWriteRecorder<TIndexFile>>(table_);
      file->Path = folder_.Win("LEAD.IDX");
      file->CreateNew();
      AddIndex(*file, 8, kCompressNone);
      TTestCursor cursor(1, 8);
      for (int n = 1; n <= 3; ++n) {
        TPage* page = nullptr;
        ASSERT_TRUE(file->AllocatePage(cursor.Index(), cursor, page));
        page->Type = kLeafPage;
        // The Next value marks the generation of a page: 101 to 103 from this first round, 201 to
        // 203 for pages changed later. Reading it back shows which version reached the disk.
        page->Next = 100 + page->Number;
        page->Dirty = true;
        file->ReleasePage(page);
      }
      // Cleans all three pages and the header, so that the second flush sees only the changes of
      // the case at hand.
      ASSERT_TRUE(file->FlushPagesAndHeader(false));
      for (int32_t number : c.dirty) {
        TPage* page = nullptr;
        ASSERT_TRUE(file->GetPage(cursor.Index(), cursor, number, false, page));
        page->Next = 200 + number;
        page->Dirty = true;
        file->ReleasePage(page);
      }
      // Changes the header in each case, including the one without dirty pages, where the header
      // is then the only write.
      file->Header.SetRecordCount(41);
      file->writes.clear();
      EXPECT_TRUE(file->FlushPagesAndHeader(false));
      EXPECT_EQ(file->writes, c.writes);
      EXPECT_FALSE(file->FlushPagesAndHeader(false));
      // The writer is closed before the file is opened again, so the values below come from the
      // disk and not from its cache.
      file.reset();

      TIndexFile reread(table_);
      reread.Path = folder_.Win("LEAD.IDX");
      reread.Open();
      EXPECT_EQ(reread.Header.RecordCount(), 41);
      for (int32_t number = 1; number <= 3; ++number) {
        const bool changed = std::find(c.dirty.begin(), c.dirty.end(), number) != c.dirty.end();
        TPage* page = nullptr;
        ASSERT_TRUE(reread.GetPage(cursor.Index(), cursor, number, false, page));
        EXPECT_EQ(page->Next, (changed ? 200 : 100) + number);
        reread.ReleasePage(page);
      }
      reread.Close();
      // The next case creates the same path anew.
      ProcessFileList().DeleteFile(folder_.Win("LEAD.IDX"), false);
    }
  }
}

// The tree over the real file, flushed and re-read from disk along the way.
TEST_F(IndexFileTest, TreeSurvivesFlushesAndRereads) {
  // The uncompressed round runs on a plain file and the fully compressed one on an enciphered
  // file, so two combinations cover both settings.
  for (uint8_t mode : {kCompressNone, kCompressFull}) {
    SCOPED_TRACE(int(mode));
    table_.encrypted = mode == kCompressFull;
    AddIndex(NewFile(), 40, mode);
    TTestCursor cursor(1, 40);
    // A fixed seed repeats the same operations in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // Holds the keys the tree should contain. std::string compares its bytes as unsigned, which
    // agrees with the bytewise order of the cursor.
    std::set<std::string> oracle;
    for (int op = 1; op <= 6000; ++op) {
      // The file object of the moment: Reopen replaces it.
      TIndexFile& file = *file_;
      TIndexPages pages(file, cursor.Index(), cursor.Order(), cursor);
      TIndexPath path;
      // Two of three operations insert while there are fewer than 1500 keys; from there on a
      // deletion must come first. The tree thus keeps growing and shrinking around that size, with
      // splits and freed pages along the way.
      if (oracle.size() < 1500 && random() % 3 != 0) {
        std::string key = KeyOf(static_cast<int>(random() % 100000), 40);
        // The index is unique, so a key drawn twice is skipped. The continue ends the round,
        // including the flush step below.
        if (!oracle.insert(key).second) continue;
        InsertKey(pages, path, reinterpret_cast<const uint8_t*>(key.data()), op);
      } else if (!oracle.empty()) {
        auto it = oracle.begin();
        std::advance(it, random() % oracle.size());
        DeleteKey(pages, path, reinterpret_cast<const uint8_t*>(it->data()));
        oracle.erase(it);
      }
      if (op % 1000 == 0) {
        // Pages and header are both written before the trim and a possible Reopen: the roots, free
        // lists and page counter live in the header, and the pages are of no use without them.
        file.FlushPages(false);
        file.WriteHeader(false);
        file.TrimPageCache();
        if (op % 2000 == 0) Reopen();
      }
    }
    TIndexFile& current = *file_;
    TIndexPages check(current, cursor.Index(), cursor.Order(), cursor);
    TTreeEntries entries;
    // The free list head and the page counter let the check account for pages outside the tree as
    // well as those in it.
    ASSERT_EQ(CheckIndexTree(check, current.Header.FreePageHead(1), current.Header.PageCounter(),
                             &entries),
              "");
    // Equal sizes are asserted first, because the loop below would otherwise step past the end of
    // the oracle.
    ASSERT_EQ(entries.size(), oracle.size());
    auto expected = oracle.begin();
    for (const auto& entry : entries) EXPECT_EQ(entry.first, *expected++);
  }
}

TEST_F(IndexFileTest, EmptyCutsTheFileBackToItsHeader) {
  TIndexFile& file = NewFile();
  AddIndex(file, 8, kCompressNone);
  TTestCursor cursor(1, 8);
  TPage* page = nullptr;
  ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, page));
  page->Type = kRootLeafPage;
  page->Dirty = true;
  file.Header.SetRootPage(1, page->Number);
  file.Header.SetRecordCount(3);
  // Released before the flush, which leaves out pages still in use.
  file.ReleasePage(page);
  file.FlushPages(false);
  file.WriteHeader(false);
  EXPECT_EQ(file.GetSize(), 2 * 4096);
  // The cached page 1 goes before the file is cut: with the counter back at 1, the next allocation
  // hands out number 1 again. The index descriptor survives, only its root and the counts are
  // reset.
  file.DropPages(false);
  file.Empty();
  EXPECT_EQ(file.GetSize(), 4096);
  EXPECT_EQ(file.Header.PageCounter(), 1);
  EXPECT_EQ(file.Header.RootPage(1), 0);
  EXPECT_EQ(file.Header.RecordCount(), 0);
  EXPECT_EQ(file.Header.GetIndexDescriptor(1).Name, "ByKey");
  EXPECT_TRUE(file.Header.Changed());
}

// Dropping pages skips the walk over the slots only while every cache is known empty:
// pages kept by a drop of the temporary indexes' pages, or cached after a drop that
// found none, are still dropped by the next drop that covers them.
TEST_F(IndexFileTest, DroppingPagesReachesEveryCachedPage) {
  TIndexFile& file = NewFile();
  AddIndex(file, 8, kCompressNone);
  AddIndex(file, 8, kCompressNone, /*temporary=*/true);
  // Allocates one page for the index and releases it at once, so it remains in that slot's cache
  // without being in use.
  const auto cacheOnePage = [&](uint8_t index) {
    TTestCursor cursor(index, 8);
    TPage* page = nullptr;
    ASSERT_TRUE(file.AllocatePage(cursor.Index(), cursor, page));
    file.ReleasePage(page);
  };
  cacheOnePage(1);
  cacheOnePage(2);
  file.DropPages(/*temporary=*/true);
  EXPECT_EQ(file.PageCache(1).Count(), 1);
  EXPECT_EQ(file.PageCache(2).Count(), 0);
  file.DropPages(/*temporary=*/true);  // nothing of its own left: the other page stays
  EXPECT_EQ(file.PageCache(1).Count(), 1);
  file.DropPages(/*temporary=*/false);
  EXPECT_EQ(file.PageCache(1).Count(), 0);
  file.DropPages(/*temporary=*/false);  // every cache empty
  // Caches a page after a drop that found every cache empty; the file has to notice this, or the
  // next drop would skip the page.
  cacheOnePage(1);
  file.DropPages(/*temporary=*/false);
  EXPECT_EQ(file.PageCache(1).Count(), 0);
}

// The counter of an enciphered header page is compared as deciphered, and the page
// taken whole when it differs.
TEST_F(IndexFileTest, RefreshTakesAnEncipheredHeaderWrittenElsewhere) {
  table_.encrypted = true;
  AddIndex(NewFile(), 8, kCompressNone);
  file_->WriteHeader(true);
  TIndexFile& file = Reopen();
  EXPECT_FALSE(file.RefreshHeader());
  // A second owner and file object on the same path play the other writer, with a header copy and
  // cache of their own.
  TTestTable other;
  other.encrypted = true;
  TIndexFile second(other);
  second.Path = file.Path;
  second.Open();
  EXPECT_EQ(second.Header.ChangeCounter(), file.Header.ChangeCounter());
  second.Header.SetRecordCount(12);
  // Writing raises the change counter on disk, so the first object's copy is now behind. Its
  // refresh takes the page, and the next refresh finds equal counters and returns false.
  second.WriteHeader(false);
  EXPECT_TRUE(file.RefreshHeader());
  EXPECT_EQ(file.Header.ChangeCounter(), second.Header.ChangeCounter());
  EXPECT_EQ(file.Header.RecordCount(), 12);
  EXPECT_EQ(file.Header.GetIndexDescriptor(1).Name, "ByKey");
  EXPECT_FALSE(file.RefreshHeader());
}

TEST_F(IndexFileTest, RefreshTakesAHeaderWrittenElsewhere) {
  NewFile().WriteHeader(true);
  TIndexFile& file = Reopen();
  TTestTable other;
  TIndexFile second(other);
  second.Path = file.Path;
  second.Open();
  second.Header.SetRecordCount(12);
  second.WriteHeader(false);
  EXPECT_TRUE(file.RefreshHeader());
  EXPECT_EQ(file.Header.RecordCount(), 12);
  EXPECT_FALSE(file.RefreshHeader());
  // Marks the header as changed although no field got a new value, so a later write is not
  // skipped.
  file.TouchHeader();
  EXPECT_TRUE(file.Header.Changed());
}
