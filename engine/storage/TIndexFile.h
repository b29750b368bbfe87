#pragma once
// TIndexFile: a table's index file ("<name>.IDX"), a sequence of 4096-byte pages. Page
// 0 is the header page (TIndexHeader: the record count and the descriptors of the 33
// index slots); pages 1 and up are B-tree pages (TPage) and full-text parameter pages,
// at offset page number x 4096. An encrypted table has the header page and every page
// enciphered as one 4096-byte block.
//
// In memory it keeps the header image, a page cache per index with a pool of spare
// page objects, and for temporary indexes (which never reach the header on disk) a
// private temporary file with its own page counter. Dirty pages are written in runs of
// consecutive page numbers, one positioned write per run.

#include <array>
#include <deque>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/base/ResizeBuffer.h"
#include "engine/base/TFileHandler.h"
#include "engine/storage/TIndexFileOwner.h"
#include "engine/storage/TIndexHeader.h"
#include "engine/storage/TIndexPageCache.h"
#include "engine/storage/TIndexPageStore.h"
#include "engine/storage/TPageStack.h"
#include "engine/storage/TTableCacheBudget.h"
#include "engine/storage/TTableWriteSink.h"

namespace korvel {

class TTransactionSpill;

// An index file of at most 4,000,000,000 bytes: page 976561 is the last.
constexpr int64_t kMaxIndexFileBytes = 4000000000LL;
constexpr int32_t kMaxIndexPageCounter = 2000000000;

class TIndexFile : public TFileHandler, private TTableCacheUser {
 public:
  explicit TIndexFile(TIndexFileOwner& owner);
  ~TIndexFile() override;

  // Opens and reads the header; a secondary count above 32 raises 8961.
  void Open() override;
  // Drops temporary indexes and every cached page (unwritten), then closes.
  void Close() override;
  // Creates the file with a new header image (not yet written).
  void CreateNew() override;

  TIndexHeader Header;

  void ReadHeader();
  // Re-reads the header; false (image kept) when its change counter is unchanged.
  bool RefreshHeader();
  // The bytes at the front of the file whose counter RefreshHeader compares.
  static constexpr int32_t kChangeCounterBytes = sizeof(int32_t);
  // The same from those bytes, read by the caller.
  bool RefreshHeaderFrom(const uint8_t* counterBytes);
  // Writes the header when forced or changed; returns whether it wrote.
  bool WriteHeader(bool force);
  // Writes the dirty pages of the file's indexes, then the header when forced or
  // changed; returns whether it wrote. When the dirty pages are one run from page 1,
  // the header page leads them in the same write (one write instead of two, in the
  // same order).
  bool FlushPagesAndHeader(bool forceHeader);
  // Counts a change without writing (transactions keep changes in memory).
  void TouchHeader();
  // Cuts the file back to its header page and resets every index to empty; a private
  // file (nobody else reads it) keeps its length and is not synced.
  void Empty(bool privately = false);

  // Takes an index's descriptor out as the header does (secondary indexes after it
  // move down one slot, the removed descriptor is parked past the new end) and moves
  // the page caches with the descriptors, so that every cached page stays with its
  // index and its file.
  void RemoveIndexDescriptor(int index, bool remove);
  // Adds a secondary index; a temporary one gets the private temporary file.
  int AddSecondaryIndex(const TIndexDescriptor& descriptor, const TIndexFieldCatalog& fields);
  // Zeroes the temporary descriptors, forgets their pages and deletes the temporary file.
  void DropTemporaryIndexes();

  // The page counter of index i: the temporary file's for a temporary index.
  int32_t PageCounter(int index) const;
  void SetPageCounter(int index, int32_t counter);

  // Page n of index `index`, pinned. False (no page) when a read from disk found the
  // table changed under the cursor (`check`), which has resynchronised: the request
  // must start again. With `newPage` a page read from disk takes only its header. With
  // `packedLeaf` a compressed leaf held packed is handed out so (TPage::HeldPacked), for
  // a reader that reads its packed entries.
  bool GetPage(int index, TIndexFileCursor& check, int32_t number, bool newPage, TPage*& page,
               bool packedLeaf = false);
  void ReleasePage(TPage* page);
  // A fresh page for the index: the head of its free-page list, else a new page at the
  // end of the file.
  bool AllocatePage(int index, TIndexFileCursor& check, TPage*& page);
  // Chains the page into the free-page list of the index.
  void FreePage(int index, TPage* page);
  // The pages named at descriptor offset 86 / 96 of the index; true with no page when
  // the field is 0.
  bool GetRootPage(int index, TIndexFileCursor& check, TPage*& page, bool packedLeaf = false);
  bool GetParameterPage(int index, TIndexFileCursor& check, TPage*& page);

  // Writes the dirty unpinned pages of the temporary or persistent indexes; returns
  // whether anything was written.
  bool FlushPages(bool temporary);
  // Forgets the cached pages of the temporary or persistent indexes, unwritten.
  void DropPages(bool temporary);
  // Shrinks each index's cache back to the configured number of pages.
  void TrimPageCache();

  const TIndexPageCache& PageCache(int index) const { return caches_[index]; }
  // While a cursor descends index `index` holding no object of the table's caches
  // unpinned (its leaves and record are copies): a page the index reads in while the
  // table's caches hold their budget takes the room of the clean objects of the file's
  // other indexes, then of the table's other files, that are older than any cached
  // page of the index (TTableCacheBudget.h), before one of the index's own. So pages
  // and records left from earlier work (an append's records, another index's walk) do
  // not keep the index being read to the pages it held then. Room is made only for a
  // page read in: a descent through cached pages leaves the caches as they are.
  class TDescentRoom {
   public:
    TDescentRoom(TIndexFile& file, int index) : file_(file), saved_(file.descending_) { file.descending_ = index; }
    ~TDescentRoom() { file_.descending_ = saved_; }
    TDescentRoom(const TDescentRoom&) = delete;
    TDescentRoom& operator=(const TDescentRoom&) = delete;

   private:
    TIndexFile& file_;
    int saved_;
  };
  // A mark that changes whenever a cached page may change or leave its cache: with
  // every page handed out (its holder may change it), made, dropped, given up or
  // spilled. A copy of a cached page taken while the mark stays as it was holds what
  // the cache holds. The marks come from one count for every index file of the
  // process, so two files never show the same mark.
  uint64_t PageMark() const { return pageMark_; }
  std::string_view TableName() const { return owner_.TableName(); }
  std::string_view DatabaseName() const { return owner_.DatabaseName(); }

 private:
  // Pages cached per index: the session's record buffer bytes div 8192.
  int ConfiguredCachePages() const;
  // TTableCacheUser: the pages of every index, each at its size in memory; they count
  // against the record buffer bytes, which the data file brings into the budget.
  size_t CachedBytes() const override { return countedBytes_; }
  uint64_t OldestUse() const override;
  bool GiveUpOldestClean(uint64_t usedBefore) override { return GiveUpOldestClean(usedBefore, -1); }
  // The same, from every index but `spared` (none: -1).
  bool GiveUpOldestClean(uint64_t usedBefore, int spared);
  // An object for page n of index i: a clean unpinned page taken over, else a new or
  // pooled one (growing the cache by 4 when every page is dirty or pinned).
  std::unique_ptr<TPage> ObtainPage(int index, int32_t number);
  // Adds the page to the cache as the most recent.
  TPage* CachePage(TIndexPageCache& cache, std::unique_ptr<TPage> page);
  // A cached page about to be handed out, pinned: unpacked if it was held packed, and
  // noted among the compressed leaves handed out last, of which only the most recent
  // few stay unpacked once nobody pins them (TPage::HoldPacked). With `packedLeaf` a
  // leaf held packed stays so.
  TPage* HandOut(int index, TPage* page, bool packedLeaf);
  void ReadPage(int index, TPage& page, bool newPage, bool keepPacked);
  // The page image in transfer_ into the page object (deciphered first); with
  // `keepPacked` a compressed leaf is held packed (TPage::Load).
  void LoadTransferred(TPage& page, bool newPage, bool keepPacked);
  // The page's image as the file holds it (enciphered).
  void StorePage(TPage& page, uint8_t* image);
  // `stretch`: where it wrote entry bytes (TPage::StoreChangedEntries).
  bool StoreChangedEntries(TPage& page, uint8_t* image, TPage::TStoredStretch& stretch);
  // A transaction's pages beyond its caches (TTransactionSpill.h): the spill an
  // index's pages may go to, the oldest dirty pages of an index moved there (false
  // when the cache is to grow instead), a page taken back into its cache (nullptr
  // when not spilled), and the spilled pages written to the file by a flush.
  TTransactionSpill* SpillOf(int index);
  bool SpillPages(int index);
  TPage* TakeBackSpilled(int index, int32_t number, bool newPage, bool keepPacked);
  bool WriteSpilledPages();
  TFileHandler& FileOf(int index);
  bool Flushable(int index, bool temporary) const;
  // Writes a run of pages; with `header` the run starts at page 1 and the header page
  // goes first in the same write.
  void WriteRun(TFileHandler& file, std::span<TPage* const> run, bool header = false);
  // The header image as it goes to the disk (change counter raised, enciphered).
  void HeaderImageForDisk(uint8_t* image);
  void TakeBackHeaderWrite();
  std::vector<TPage*> CollectDirtyPages(bool temporary);
  void WriteDirtyPages(TFileHandler& file, std::vector<TPage*>& dirty);
  void ResetCaches();
  void NotePageChange();
  [[noreturn]] void RaiseIndexFileError(uint16_t code) const;

  TIndexFileOwner& owner_;
  TPageStack pool_;
  std::array<TIndexPageCache, kIndexSlots> caches_;
  // The index a cursor descends under a TDescentRoom; -1 outside one.
  int descending_ = -1;
  // For a page of the index descended (see TDescentRoom): the older objects of the
  // file's other indexes and of the table's other files give up one page's room.
  void MakeRoomForDescent(int index);
  // The compressed leaves handed out last, oldest first, each with its hand-out count
  // (a page handed out again since is noted again, and its older note is void).
  struct THandedOutLeaf {
    uint8_t Index;
    int32_t Number;
    uint64_t At;
  };
  std::deque<THandedOutLeaf> unpackedLeaves_;
  uint64_t handOuts_ = 0;
  uint64_t pageMark_ = 0;
  uint64_t pageClock_ = 0;  // numbers the uses of every cache's pages
  TTableCacheBudget* budget_ = nullptr;
  // False only while every cache is known empty: set by each page cached, cleared by a
  // DropPages that found no cache holding a page. A table emptied again and again
  // (a statement's result) then skips the walk over all its slots.
  bool mayHoldPages_ = true;
  std::array<uint8_t, kIndexPageSize> transfer_{};
  ByteBuffer writeBuffer_;
  // The bytes of a run being written that may differ from what its file holds.
  std::vector<TChangedStretch> changedStretches_;
  std::unique_ptr<TFileHandler> temporaryFile_;
  int32_t temporaryPageCounter_ = 1;
};

// The pages of one index as the B-tree changes use them, with the change check of the
// cursor they work for.
class TIndexPages : public TIndexPageStore {
 public:
  TIndexPages(TIndexFile& file, uint8_t index, const TKeyOrder& order, TIndexFileCursor& check)
      : file_(file), index_(index), order_(order), check_(check) {}
  bool GetPage(int32_t number, bool newPage, TPage*& page) override {
    return file_.GetPage(index_, check_, number, newPage, page);
  }
  void ReleasePage(TPage* page) override { file_.ReleasePage(page); }
  bool AllocatePage(TPage*& page) override { return file_.AllocatePage(index_, check_, page); }
  void FreePage(TPage* page) override { file_.FreePage(index_, page); }
  int32_t RootPage() const override { return file_.Header.RootPage(index_); }
  void SetRootPage(int32_t number) override { file_.Header.SetRootPage(index_, number); }
  const TKeyOrder& KeyOrder() const override { return order_; }
  std::string_view TableName() const override { return file_.TableName(); }

 private:
  TIndexFile& file_;
  uint8_t index_;
  const TKeyOrder& order_;
  TIndexFileCursor& check_;
};

}  // namespace korvel
