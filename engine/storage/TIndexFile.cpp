// The index file as a file: opening, closing, the header page on disk, emptying, and
// the temporary file of temporary indexes.

#include "engine/storage/TIndexFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineTempFileName.h"
#include "engine/base/TableCipher.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableWriteSink.h"

namespace korvel {

namespace {

std::atomic<uint64_t> lastPageMark{0};

}  // namespace

void TIndexFile::NotePageChange() { pageMark_ = lastPageMark.fetch_add(1, std::memory_order_relaxed) + 1; }

TIndexFile::TIndexFile(TIndexFileOwner& owner) : owner_(owner) {
  NotePageChange();
  Header.SetErrorContext(owner.TableName(), owner.DatabaseName());
  budget_ = owner.CacheBudget();
  for (TIndexPageCache& cache : caches_) {
    cache.ShareClock(budget_ != nullptr ? budget_->Clock() : &pageClock_);
    // Their total is what the budget counts for the file.
    cache.ShareByteTotal(&countedBytes_);
  }
  if (budget_) budget_->Join(*this);
}

uint64_t TIndexFile::OldestUse() const {
  uint64_t oldest = UINT64_MAX;
  for (const TIndexPageCache& cache : caches_) oldest = std::min(oldest, cache.OldestUse());
  return oldest;
}

// The index whose least recently used page is the oldest gives up a page first.
bool TIndexFile::GiveUpOldestClean(uint64_t usedBefore, int spared) {
  std::array<bool, kIndexSlots> tried{};
  while (true) {
    int oldest = -1;
    for (int i = 0; i < kIndexSlots; ++i) {
      if (tried[i] || i == spared || caches_[i].Count() == 0) continue;
      if (oldest < 0 || caches_[i].OldestUse() < caches_[oldest].OldestUse()) oldest = i;
    }
    if (oldest < 0 || caches_[oldest].OldestUse() >= usedBefore) return false;
    if (std::unique_ptr<TPage> page = caches_[oldest].TakeLeastRecentCleanUsedBefore(usedBefore)) {
      NotePageChange();
      pool_.Push(std::move(page));
      return true;
    }
    tried[oldest] = true;
  }
}

void TIndexFile::MakeRoomForDescent(int index) {
  if (budget_ == nullptr || index < 0 || index >= kIndexSlots) return;
  const uint64_t usedBefore = caches_[index].OldestUse();
  while (budget_->Used() + kIndexPageSize > budget_->Limit() && GiveUpOldestClean(usedBefore, index)) {
  }
  budget_->TakeFromOthers(*this, kIndexPageSize);
}

TIndexFile::~TIndexFile() {
  TIndexFile::Close();
  if (budget_) budget_->Leave(*this);
}

void TIndexFile::RaiseIndexFileError(uint16_t code) const {
  RaiseErrorWithContext(code, "", "", owner_.DatabaseName(), owner_.TableName(), "", "", "");
}

void TIndexFile::Open() {
  if (Opened) return;
  TFileHandler::Open();
  ReadHeader();
  if (Header.SecondaryCount() > kIndexSlots - 1) RaiseIndexFileError(KORVEL_HEADERCORRUPT);
  ResetCaches();
}

void TIndexFile::Close() {
  if (!Opened) return;
  DropTemporaryIndexes();
  DropPages(true);
  DropPages(false);
  TFileHandler::Close();
}

void TIndexFile::CreateNew() {
  TFileHandler::CreateNew();
  Header.InitializeNew();
  ResetCaches();
}

void TIndexFile::ResetCaches() {
  NotePageChange();
  for (TIndexPageCache& cache : caches_) {
    cache.DropAll(pool_);
    cache.SetCapacity(ConfiguredCachePages());
  }
}

int TIndexFile::ConfiguredCachePages() const { return owner_.Session().RecordBufferBytes / 8192; }

// ---- header page --------------------------------------------------------------------

void TIndexFile::ReadHeader() {
  Read(0, transfer_.data(), kIndexPageSize, false);
  if (owner_.Encrypted()) DecipherBlock(transfer_.data(), kIndexPageSize, kDataSeedPair);
  Header.TakeImage(transfer_.data());
  Header.CheckKeyLengths();
}

// Only the change counter at the front of the page tells whether the header was
// written since: it is read alone, and the whole page only when it differs. The cipher
// runs byte by byte from the front of the page, so the counter's bytes decipher alone
// as they do within the page.
bool TIndexFile::RefreshHeader() {
  uint8_t counter[kChangeCounterBytes];
  Read(0, counter, sizeof counter, false);
  return RefreshHeaderFrom(counter);
}

bool TIndexFile::RefreshHeaderFrom(const uint8_t* counterBytes) {
  uint8_t counter[kChangeCounterBytes];
  std::memcpy(counter, counterBytes, sizeof counter);
  if (owner_.Encrypted()) DecipherBlock(counter, sizeof counter, kDataSeedPair);
  if (TIndexHeader::ChangeCounterOf(counter) == Header.ChangeCounter()) return false;
  ReadHeader();
  return true;
}

void TIndexFile::HeaderImageForDisk(uint8_t* image) {
  Header.BumpChangeCounter();
  Header.ImageForDisk(image);
  if (owner_.Encrypted()) EncipherBlock(image, kIndexPageSize, kDataSeedPair);
}

bool TIndexFile::WriteHeader(bool force) {
  if (!force && !Header.Changed()) return false;
  uint8_t image[kIndexPageSize];
  HeaderImageForDisk(image);
  try {
    WriteTableBytes(owner_.WriteSink(), *this, 0, image, kIndexPageSize);
  } catch (...) {
    TakeBackHeaderWrite();
    throw;
  }
  owner_.MarkWrittenTo();
  Header.ClearChanged();
  return true;
}

// A header write that failed leaves the file's counter as it was, and so must the
// table: its next change check would otherwise take its own unwritten header for
// another writer's and reload the old one under the pages still to be written.
void TIndexFile::TakeBackHeaderWrite() { Header.SetChangeCounter(Header.ChangeCounter() - 1); }

void TIndexFile::TouchHeader() {
  Header.BumpChangeCounter();
  Header.MarkChanged();
  owner_.MarkWrittenTo();
}

void TIndexFile::Empty(bool privately) {
  // A private file keeps its length: pages past the reset counters are made in memory.
  if (!privately) CutTableFile(owner_.WriteSink(), *this, kIndexPageSize, false, owner_.Session().ForceBufferFlush());
  Header.ResetPages();
  NotePageChange();
}

// ---- temporary indexes ------------------------------------------------------------

int TIndexFile::AddSecondaryIndex(const TIndexDescriptor& descriptor,
                                  const TIndexFieldCatalog& fields) {
  // Pages still cached for the slot belong to the index file (an index removed from
  // it, or the free pages it left): they reach the file before the slot's cache is
  // emptied, or the file would lose them, free-list links included.
  const int firstFree = Header.SecondaryCount() + 1;
  if (firstFree < kIndexSlots) {
    std::vector<TPage*> dirty;
    caches_[firstFree].CollectDirty(dirty);
    WriteDirtyPages(*this, dirty);
  }
  NotePageChange();
  int slot = Header.AddSecondaryIndex(descriptor, fields);
  if (descriptor.Temporary && !temporaryFile_) {
    auto file = std::make_unique<TFileHandler>();
    file->Path = NewTempFileName(owner_.Session().GetPrivateDir(), ".IDX", InMemory);
    file->InMemory = InMemory;
    file->Temporary = true;
    file->CreateNew();
    temporaryFile_ = std::move(file);
    temporaryPageCounter_ = 1;
  }
  caches_[slot].DropAll(pool_);
  return slot;
}

void TIndexFile::RemoveIndexDescriptor(int index, bool remove) {
  const int oldCount = Header.SecondaryCount();
  const bool moves = remove && index >= 1 && index <= kMaxSecondaryIndexes;
  const bool temporary = moves && Header.IsTemporary(index);
  Header.RemoveIndexDescriptor(index, remove);
  NotePageChange();
  if (!moves) return;
  // As the descriptors: every later slot's cache down one, the removed index's cache
  // to the slot where its descriptor is parked (with the pages its free list names).
  for (int i = index; i < kMaxSecondaryIndexes; ++i) caches_[i].Swap(caches_[i + 1]);
  // A temporary index parks nothing and its pages belong to the temporary file: a
  // flush of the slot would write them into the index file over other indexes' pages.
  if (temporary) {
    caches_[kMaxSecondaryIndexes].DropAll(pool_);
    return;
  }
  if (oldCount < 1 || oldCount > kMaxSecondaryIndexes) return;
  caches_[oldCount].Swap(caches_[kMaxSecondaryIndexes]);
}

void TIndexFile::DropTemporaryIndexes() {
  // Their pages go first: the slots may take other indexes later.
  DropPages(true);
  // The other indexes close up over the temporary ones' slots, and their page caches
  // with them. The sources ascend and never lie below their targets, so exchanging
  // target and source in order leaves only the emptied caches behind.
  const auto order = Header.PersistentSlotOrder();
  Header.DropTemporaryDescriptors();
  NotePageChange();
  for (int to = 1; to <= kMaxSecondaryIndexes; ++to) {
    if (order[to] != 0 && order[to] != to) caches_[to].Swap(caches_[order[to]]);
  }
  if (temporaryFile_) {
    temporaryFile_->Close();
    if (temporaryFile_->Exists()) temporaryFile_->Delete();
    temporaryFile_.reset();
  }
  temporaryPageCounter_ = 1;
}

}  // namespace korvel
