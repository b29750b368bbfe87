// The index file's pages: fetching through the per-index caches, allocation from the
// free-page lists, freeing, flushing in runs of consecutive pages, and trimming.

#include <algorithm>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/TableCipher.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TTableWriteSink.h"
#include "engine/storage/TTransactionSpill.h"

namespace korvel {

int32_t TIndexFile::PageCounter(int index) const {
  return Header.IsTemporary(index) ? temporaryPageCounter_ : Header.PageCounter();
}

void TIndexFile::SetPageCounter(int index, int32_t counter) {
  if (Header.IsTemporary(index)) {
    temporaryPageCounter_ = counter;
  } else {
    Header.SetPageCounter(counter);
  }
}

TFileHandler& TIndexFile::FileOf(int index) {
  return Header.IsTemporary(index) && temporaryFile_ ? *temporaryFile_ : *this;
}

bool TIndexFile::GetPage(int index, TIndexFileCursor& check, int32_t number, bool newPage, TPage*& page,
                         bool packedLeaf) {
  page = nullptr;
  if (number <= 0) RaiseIndexFileError(KORVEL_INDEXCORRUPT);
  TIndexPageCache& cache = caches_[index];
  int32_t counter = PageCounter(index);
  // Only an allocation asks for the page after the last; a link to it or beyond, met
  // while reading, is damage.
  if (number > counter || (number == counter && !newPage)) RaiseIndexFileError(KORVEL_INDEXCORRUPT);
  if (number == counter) {
    // Appending: the page exists only in memory until it is flushed.
    if (counter > kMaxIndexPageCounter ||
        static_cast<int64_t>(number) * kIndexPageSize + kIndexPageSize > kMaxIndexFileBytes) {
      RaiseIndexFileError(KORVEL_TABLEFULL);
    }
    page = CachePage(cache, ObtainPage(index, number));
    ++page->PinCount;
    NotePageChange();
    SetPageCounter(index, counter + 1);
    return true;
  }
  if ((page = cache.Find(number)) != nullptr || (page = TakeBackSpilled(index, number, newPage, packedLeaf)) != nullptr) {
    page = HandOut(index, page, packedLeaf);
    return true;
  }
  if (!owner_.Session().StrictChangeDetection() && check.ResyncIfChanged()) return false;
  std::unique_ptr<TPage> loaded = ObtainPage(index, number);
  try {
    ReadPage(index, *loaded, newPage, packedLeaf);
  } catch (...) {
    pool_.Push(std::move(loaded));
    throw;
  }
  page = HandOut(index, CachePage(cache, std::move(loaded)), packedLeaf);
  if (page->Number != number) RaiseIndexFileError(KORVEL_INDEXCORRUPT);
  return true;
}

namespace {

// Compressed leaves handed out last that stay unpacked while nobody pins them: a
// change's path and the leaves on either side of it, and a few more for walks that
// come back to a leaf.
constexpr size_t kUnpackedLeaves = 32;

}  // namespace

TPage* TIndexFile::HandOut(int index, TPage* page, bool packedLeaf) {
  NotePageChange();
  TIndexPageCache& cache = caches_[index];
  if (packedLeaf && page->HeldPacked()) {
    ++page->PinCount;
    return page;
  }
  if (page->HeldPacked()) {
    page->HoldUnpacked();
    cache.Remeasure(*page);
  }
  ++page->PinCount;
  if (!page->IsCompressedLeaf()) return page;
  page->HandedOutAt = ++handOuts_;
  unpackedLeaves_.push_back({static_cast<uint8_t>(index), page->Number, page->HandedOutAt});
  while (unpackedLeaves_.size() > kUnpackedLeaves) {
    const THandedOutLeaf oldest = unpackedLeaves_.front();
    unpackedLeaves_.pop_front();
    TPage* leaf = caches_[oldest.Index].Peek(oldest.Number);
    if (leaf == nullptr || leaf->HandedOutAt != oldest.At || leaf->PinCount > 0) continue;
    if (leaf->HoldPacked()) caches_[oldest.Index].Remeasure(*leaf);
  }
  return page;
}

TPage* TIndexFile::CachePage(TIndexPageCache& cache, std::unique_ptr<TPage> page) {
  TPage* cached = cache.Add(std::move(page));
  mayHoldPages_ = true;
  // The page was cached already: the page counter went back under the cache.
  if (cached == nullptr) RaiseIndexFileError(KORVEL_INDEXCORRUPT);
  return cached;
}

std::unique_ptr<TPage> TIndexFile::ObtainPage(int index, int32_t number) {
  // The page taken over leaves its cache.
  NotePageChange();
  TIndexPageCache& cache = caches_[index];
  std::unique_ptr<TPage> page;
  if (!cache.Full() && budget_ != nullptr && budget_->Spent()) {
    // The table's caches hold their memory: within a cursor's descent, older objects
    // of the other indexes and files make room (TDescentRoom); else a clean page of
    // this index, as it would in a full cache; without one the cache grows (spilling
    // in a transaction), as nothing it holds may go unwritten.
    if (descending_ == index) MakeRoomForDescent(index);
    if (budget_->Spent()) {
      page = cache.TakeLeastRecentClean();
      if (!page) SpillPages(index);
    }
  }
  bool flushed = false;
  while (!page && cache.Full()) {
    page = cache.TakeLeastRecentClean();
    if (page) break;
    if (SpillPages(index)) continue;
    if (flushed || owner_.HoldsWriteLock()) {
      cache.SetCapacity(cache.Capacity() + 4);
      break;
    }
    FlushPages(Header.IsTemporary(index));
    flushed = true;
  }
  if (!page) page = pool_.Pop();
  page->Bind(number, static_cast<uint8_t>(index), Header.PageFormat(index));
  page->TableName = owner_.TableName();
  page->Clear();
  page->PinCount = 0;
  return page;
}

// Reads page n into the object. A short read is tolerated only for pages this process
// may have appended without writing yet.
void TIndexFile::ReadPage(int index, TPage& page, bool newPage, bool keepPacked) {
  TFileHandler& file = FileOf(index);
  const int32_t got =
      file.Read(static_cast<int64_t>(page.Number) * kIndexPageSize, transfer_.data(), kIndexPageSize, true);
  if (got < kIndexPageSize) {
    bool tolerated = owner_.WrittenToSinceOpen() &&
                     (Header.IsTemporary(index) || owner_.HoldsWriteLock());
    if (!tolerated) RaiseIndexFileError(KORVEL_READERR);
  } else if (TTableWriteSink* sink = owner_.WriteSink()) {
    // A page read for a change is overwritten by the flush that follows: the journal
    // takes its old contents from this read instead of reading them again.
    sink->Saw(file, static_cast<int64_t>(page.Number) * kIndexPageSize,
              std::span<const uint8_t>(transfer_.data(), kIndexPageSize));
  }
  LoadTransferred(page, newPage, keepPacked);
}

void TIndexFile::LoadTransferred(TPage& page, bool newPage, bool keepPacked) {
  if (owner_.Encrypted()) DecipherBlock(transfer_.data(), kIndexPageSize, kDataSeedPair);
  page.Load(transfer_.data(), newPage, keepPacked);
}

// ---- a transaction's pages beyond its caches ----------------------------------------

// The pages of temporary indexes never reach the index file and stay in their cache.
TTransactionSpill* TIndexFile::SpillOf(int index) {
  return Header.IsTemporary(index) ? nullptr : owner_.Spill();
}

bool TIndexFile::SpillPages(int index) {
  TTransactionSpill* spill = SpillOf(index);
  if (spill == nullptr) return false;
  size_t cached = 0;
  for (const TIndexPageCache& cache : caches_) cached += static_cast<size_t>(cache.Count());
  // Pages count at their size on disk, or at their size in memory where that is less
  // (leaves held packed): the spill keeps memory down, and a page's slots take more.
  if (!spill->ShouldSpill(std::min(cached * kIndexPageSize, countedBytes_))) return false;
  NotePageChange();
  const auto save = [this](TPage& page, uint8_t* image) {
    StorePage(page, image);
    page.Dirty = true;  // until the spill has the image
  };
  // The index whose least recently used page is the oldest of all gives up its pages
  // first: an index that takes ascending keys leaves cold pages behind, while one
  // that takes keys all over its tree keeps using them.
  int oldest = index;
  for (int i = 0; i < kIndexSlots; ++i) {
    if (SpillOf(i) != nullptr && caches_[i].OldestUse() < caches_[oldest].OldestUse()) oldest = i;
  }
  if (caches_[oldest].SpillOldest(*spill, pool_, save)) return true;
  return oldest != index && caches_[index].SpillOldest(*spill, pool_, save);
}

TPage* TIndexFile::TakeBackSpilled(int index, int32_t number, bool newPage, bool keepPacked) {
  TTransactionSpill* spill = SpillOf(index);
  if (spill == nullptr || !spill->Holds(kJournalIndex, number)) return nullptr;
  std::unique_ptr<TPage> page = ObtainPage(index, number);
  try {
    spill->TakeBack(kJournalIndex, number, transfer_);
    LoadTransferred(*page, newPage, keepPacked);
  } catch (...) {
    pool_.Push(std::move(page));
    throw;
  }
  page->Dirty = true;  // the file still holds what the transaction changed
  return CachePage(caches_[index], std::move(page));
}

bool TIndexFile::WriteSpilledPages() {
  TTransactionSpill* spill = owner_.Spill();
  if (spill == nullptr || !spill->HoldsAny(kJournalIndex)) return false;
  spill->WriteOut(kJournalIndex, [this](int32_t first, std::span<const uint8_t> run) {
    WriteTableBytes(owner_.WriteSink(), *this, static_cast<int64_t>(first) * kIndexPageSize, run.data(),
                    static_cast<int32_t>(run.size()));
  });
  owner_.MarkWrittenTo();
  return true;
}

void TIndexFile::ReleasePage(TPage* page) {
  if (page == nullptr) return;
  if (page->PinCount > 0) --page->PinCount;
  // A holder may have changed its entries: the page is counted at its size again.
  if (page->IndexNumber < kIndexSlots) caches_[page->IndexNumber].Remeasure(*page);
}

bool TIndexFile::AllocatePage(int index, TIndexFileCursor& check, TPage*& page) {
  int32_t head = Header.FreePageHead(index);
  int32_t number = head != 0 ? head : PageCounter(index);
  if (!GetPage(index, check, number, true, page)) return false;
  if (head != 0) Header.SetFreePageHead(index, page->Next);
  page->Bind(number, static_cast<uint8_t>(index), Header.PageFormat(index));
  page->Clear();
  return true;
}

void TIndexFile::FreePage(int index, TPage* page) {
  NotePageChange();
  page->Next = Header.FreePageHead(index);
  page->Freed = true;
  page->Dirty = true;
  Header.SetFreePageHead(index, page->Number);
}

bool TIndexFile::GetRootPage(int index, TIndexFileCursor& check, TPage*& page, bool packedLeaf) {
  page = nullptr;
  int32_t root = Header.RootPage(index);
  return root == 0 || GetPage(index, check, root, false, page, packedLeaf);
}

bool TIndexFile::GetParameterPage(int index, TIndexFileCursor& check, TPage*& page) {
  page = nullptr;
  int32_t first = Header.ParameterPage(index);
  return first == 0 || GetPage(index, check, first, false, page);
}

// ---- flushing and trimming ----------------------------------------------------------

// Indexes 0 to 30 by their temporary flag; 31 and 32 are always persistent.
bool TIndexFile::Flushable(int index, bool temporary) const {
  if (index >= kDeletedIndex) return !temporary;
  return Header.IsTemporary(index) == temporary;
}

// The dirty pages of the indexes kept in the index file, or in the temporary file;
// none while the header's index count is damaged.
std::vector<TPage*> TIndexFile::CollectDirtyPages(bool temporary) {
  std::vector<TPage*> dirty;
  if (Header.SecondaryCount() > kIndexSlots - 1) return dirty;
  for (int i = 0; i < kIndexSlots; ++i) {
    if (Flushable(i, temporary)) caches_[i].CollectDirty(dirty);
  }
  return dirty;
}

bool TIndexFile::FlushPages(bool temporary) {
  const bool wroteSpilled = !temporary && WriteSpilledPages();
  std::vector<TPage*> dirty = CollectDirtyPages(temporary);
  WriteDirtyPages(temporary && temporaryFile_ ? *temporaryFile_ : *this, dirty);
  return wroteSpilled || !dirty.empty();
}

bool TIndexFile::FlushPagesAndHeader(bool forceHeader) {
  const bool wroteSpilled = WriteSpilledPages();
  std::vector<TPage*> dirty = CollectDirtyPages(false);
  TPageCache::SortByNumber(dirty);
  // Pages 1 to n right behind the header page: one write from offset 0.
  const bool oneRunFromPageOne = !dirty.empty() && dirty.front()->Number == 1 &&
                                 dirty.back()->Number == static_cast<int32_t>(dirty.size()) &&
                                 dirty.size() < TPageCache::LongestRun(kIndexPageSize);
  if (oneRunFromPageOne && (forceHeader || Header.Changed())) {
    WriteRun(*this, dirty, true);
    Header.ClearChanged();
    return true;
  }
  WriteDirtyPages(*this, dirty);
  return WriteHeader(forceHeader) || wroteSpilled || !dirty.empty();
}

// Writes the pages in runs of consecutive numbers.
void TIndexFile::WriteDirtyPages(TFileHandler& file, std::vector<TPage*>& dirty) {
  TPageCache::WriteInRuns(dirty, [&](std::span<TPage* const> run) { WriteRun(file, run); },
                          TPageCache::LongestRun(kIndexPageSize));
  GiveBackIfLarge(writeBuffer_);
}

// One positioned write for pages of consecutive numbers. Packing marks a page clean;
// when the run cannot be packed or written, its pages are dirty again, so that the
// cache neither gives them up nor forgets that they still have to reach the disk. The
// journal is told which bytes of the pages stored over their last written images may
// have changed, so that it compares and keeps only those.
void TIndexFile::WriteRun(TFileHandler& file, std::span<TPage* const> run, bool header) {
  const size_t lead = header ? 1 : 0;
  int64_t bytes = static_cast<int64_t>(run.size() + lead) * kIndexPageSize;
  ResizeBuffer(bytes, kIndexPageSize, writeBuffer_);
  changedStretches_.clear();
  const auto changed = [this](size_t from, size_t to) {
    if (!changedStretches_.empty() && changedStretches_.back().End == from) {
      changedStretches_.back().End = static_cast<uint32_t>(to);
    } else {
      changedStretches_.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(to)});
    }
  };
  bool storedOverKnown = false;
  try {
    if (header) {
      HeaderImageForDisk(writeBuffer_.data());
      changed(0, kIndexPageSize);
    }
    const bool ownFile = &file == this;
    for (size_t i = 0; i < run.size(); ++i) {
      const size_t at = (i + lead) * kIndexPageSize;
      uint8_t* image = writeBuffer_.data() + at;
      TPage::TStoredStretch stretch;
      if (ownFile && StoreChangedEntries(*run[i], image, stretch)) {
        storedOverKnown = true;
        changed(at, at + kPageHeaderSize);
        if (stretch.Start < stretch.End) changed(at + static_cast<size_t>(stretch.Start), at + static_cast<size_t>(stretch.End));
      } else {
        StorePage(*run[i], image);
        changed(at, at + kIndexPageSize);
      }
    }
    const int64_t offset = static_cast<int64_t>(run.front()->Number - static_cast<int32_t>(lead)) * kIndexPageSize;
    if (storedOverKnown) {
      WriteTableBytes(owner_.WriteSink(), file, offset, std::span<const uint8_t>(writeBuffer_.data(), static_cast<size_t>(bytes)),
                      changedStretches_);
    } else {
      WriteTableBytes(owner_.WriteSink(), file, offset, writeBuffer_.data(), static_cast<int32_t>(bytes));
    }
    if (ownFile) {
      for (TPage* page : run) page->NoteWritten();
    }
  } catch (...) {
    for (TPage* page : run) page->Dirty = true;
    if (header) TakeBackHeaderWrite();
    throw;
  }
  owner_.MarkWrittenTo();
}

// A page whose image last written is known to the journal (a hot page written again)
// takes that image and re-stores only the entries changed since.
bool TIndexFile::StoreChangedEntries(TPage& page, uint8_t* image, TPage::TStoredStretch& stretch) {
  TTableWriteSink* sink = owner_.WriteSink();
  if (sink == nullptr || owner_.Encrypted() || !page.KnowsChangedEntries()) return false;
  if (!sink->CopyKnown(*this, static_cast<int64_t>(page.Number) * kIndexPageSize, {image, kIndexPageSize})) return false;
  stretch = page.StoreChangedEntries(image);
  return true;
}

void TIndexFile::StorePage(TPage& page, uint8_t* image) {
  page.Store(image);
  if (owner_.Encrypted()) EncipherBlock(image, kIndexPageSize, kDataSeedPair);
}

void TIndexFile::DropPages(bool temporary) {
  NotePageChange();
  if (TTransactionSpill* spill = owner_.Spill(); spill && !temporary) spill->Forget(kJournalIndex);
  if (!mayHoldPages_) return;
  // Most slots of a table hold no pages: those are passed over first.
  bool kept = false;
  for (int i = 0; i < kIndexSlots; ++i) {
    if (caches_[i].Count() == 0) continue;
    if (Flushable(i, temporary)) {
      caches_[i].DropAll(pool_);
    } else {
      kept = true;
    }
  }
  mayHoldPages_ = kept;
}

void TIndexFile::TrimPageCache() {
  NotePageChange();
  const int configured = ConfiguredCachePages();
  const bool release324 = IsRelease324();
  for (TIndexPageCache& cache : caches_) {
    if (cache.Count() > configured) cache.Trim(configured, pool_);
    cache.SetCapacity(release324 ? std::max(cache.Count(), configured) : cache.Count());
  }
}

}  // namespace korvel
