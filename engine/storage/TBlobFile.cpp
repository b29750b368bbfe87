#include "engine/storage/TBlobFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "engine/base/EngineErrors.h"
#include "engine/base/TableCipher.h"
#include "engine/base/EngineRelease.h"
#include "engine/storage/TBlobCursor.h"
#include "engine/storage/TBlobFileOwner.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableWriteSink.h"
#include "engine/storage/TTransactionSpill.h"

namespace korvel {
namespace {

constexpr int32_t kMaxBlockCounter = 2'000'000'000;
constexpr int64_t kMaxFileBytes = 4'000'000'000;
// The widest read of a chain's start while the values are read in file order (a scan
// of a table's memos). Every read that misses the cache takes the table's read lock
// and checks the headers before it reads: a wide window serves many values with one
// lock and one check.
constexpr int32_t kReadAheadBytes = 65536;
// The same for blocks that stay uncached (values read in file order): they push no
// cached block out, so only the read buffer bounds the window.
constexpr int32_t kUncachedReadAheadBytes = 262144;
// A chain's first read before the order of the values read is known.
constexpr int32_t kChainStartBytes = 2048;
constexpr size_t kCacheGrowth = 32;
constexpr int64_t kReadBufferBlock = 4096;
// One write moves at most this many bytes, so that a long run of dirty blocks never
// passes what a single transfer can carry.
// A block holds its header and at least one data byte, and its used-bytes count is
// 16 bits wide.
constexpr uint32_t kMinBlockSize = kBlobBlockHeaderSize + 1;
constexpr uint32_t kMaxBlockSize = kBlobBlockHeaderSize + 65535;

}  // namespace

TBlobFile::TBlobFile(TBlobFileOwner& owner) : owner_(owner), pool_(*this) {
  budget_ = owner_.CacheBudget();
  if (budget_) budget_->Join(*this, &owner_.Session().BlobBufferBytes, &Opened);
}

TBlobFile::~TBlobFile() {
  TBlobFile::Close();
  if (budget_) budget_->Leave(*this);
}

void TBlobFile::RaiseError(uint16_t code) const {
  ErrorContext context;
  context.database = owner_.DatabaseName();
  context.table = owner_.TableName();
  RaiseErrorWithContext(code, context);
}

// ---- open, create, close ----

size_t TBlobFile::ConfiguredBlockCount() const {
  const TDataSession& session = owner_.Session();
  int32_t count = std::max(session.BlobBufferCount, 0);
  if (blockSize_ == 0) return static_cast<size_t>(count);
  return static_cast<size_t>(std::min<int64_t>(std::max(session.BlobBufferBytes, 0) / blockSize_, count));
}

size_t TBlobFile::CachedBytes() const {
  // A block is charged at kBlockObjectBytes, its B bytes and its cache entry: a little
  // over what it holds (the object with its B - 18 data bytes in one allocation, and
  // the heap's header), which keeps the table's budget split between records, index
  // pages and blocks as the caches' sharing of it was measured (look-ups after a walk
  // keep their whole index cached).
  constexpr size_t kBlockObjectBytes = 64;
  static_assert(sizeof(TBlock) + 2 * sizeof(void*) <= kBlockObjectBytes);
  return cache_.Count() * (kBlockObjectBytes + blockSize_ + TBlockCache::kEntryBytes);
}

void TBlobFile::PrepareCache() {
  cache_.SetCapacity(ConfiguredBlockCount());
  ClearStatistics();
  // A window wider than the cache would push out the blocks it read before they are
  // used. Blocks viewed in file order are not cached: their window is the widest read.
  const int32_t cached = static_cast<int32_t>(std::min<size_t>(cache_.Capacity(), kReadAheadBytes));
  uncachedAheadCount_ =
      blockSize_ == 0 ? 1 : std::max<int32_t>(1, kUncachedReadAheadBytes / static_cast<int32_t>(blockSize_));
  readAheadCount_ = std::min(uncachedAheadCount_, std::max(cached, 1));
  chainReadAhead_.Reset(blockSize_ == 0 ? 1 : kChainStartBytes / static_cast<int32_t>(blockSize_), uncachedAheadCount_);
}

void TBlobFile::ClearStatistics() { blockRequests_ = blockReads_ = readOperations_ = 0; }

void TBlobFile::CheckBlockSize() const {
  // The block size comes from the data file's header: a damaged one must not make
  // blocks overlap or lose the end of their data.
  if (blockSize_ < kMinBlockSize || blockSize_ > kMaxBlockSize) RaiseError(KORVEL_HEADERCORRUPT);
}

void TBlobFile::CreateNew() {
  CheckBlockSize();
  TFileHandler::CreateNew();
  ForgetReadAhead();
  header_ = TBlobHeader::NewFile();
  PrepareCache();
}

void TBlobFile::Open() {
  if (Opened) return;
  CheckBlockSize();
  readAheadCount_ = 0;
  ForgetReadAhead();
  TFileHandler::Open();
  try {
    ReadHeader();
  } catch (...) {
    TFileHandler::Close();
    throw;
  }
  PrepareCache();
}

void TBlobFile::Close() {
  if (!Opened) return;
  DropBlocks();
  ClearStatistics();
  TFileHandler::Close();
}

// ---- header ----

void TBlobFile::ReadHeaderBytes(TBlobHeader::Bytes& bytes) {
  Read(0, bytes.data(), kBlobHeaderSize, false);
  if (owner_.Encrypted()) DecipherBlock(bytes.data(), kBlobHeaderSize, kDataSeedPair);
}

void TBlobFile::ReadHeader() {
  ReadHeaderBytes(header_.bytes());
  header_.SetChanged(false);
}

bool TBlobFile::RefreshHeader() {
  TBlobHeader::Bytes bytes;
  Read(0, bytes.data(), kBlobHeaderSize, false);
  return RefreshHeaderFrom(bytes.data());
}

bool TBlobFile::RefreshHeaderFrom(const uint8_t* bytes) {
  TBlobHeader onDisk;
  std::memcpy(onDisk.bytes().data(), bytes, kBlobHeaderSize);
  if (owner_.Encrypted()) DecipherBlock(onDisk.bytes().data(), kBlobHeaderSize, kDataSeedPair);
  if (onDisk.ChangeCounter() == header_.ChangeCounter()) return false;
  header_ = onDisk;
  header_.SetChanged(false);
  return true;
}

bool TBlobFile::WriteHeader(bool force) {
  if (!force && !header_.Changed()) return false;
  header_.SetChangeCounter(header_.ChangeCounter() + 1);
  TBlobHeader::Bytes image = header_.bytes();
  if (owner_.Encrypted()) EncipherBlock(image.data(), kBlobHeaderSize, kDataSeedPair);
  try {
    WriteTableBytes(owner_.WriteSink(), *this, 0, image.data(), kBlobHeaderSize);
  } catch (...) {
    // As for the data file's header: a counter the file does not hold would make the
    // next change check reload the old header (and hand out blocks twice).
    header_.SetChangeCounter(header_.ChangeCounter() - 1);
    throw;
  }
  owner_.MarkWrittenTo();
  header_.SetChanged(false);
  return true;
}

void TBlobFile::TouchHeader() {
  header_.SetChangeCounter(header_.ChangeCounter() + 1);
  header_.SetChanged(true);
  owner_.MarkWrittenTo();
}

void TBlobFile::Empty(bool privately) {
  ForgetReadAhead();
  CutTableFile(owner_.WriteSink(), *this, kBlobHeaderSize, privately, owner_.Session().ForceBufferFlush());
  header_.SetVersion(kBlobFormatVersion);
  header_.SetBlockCounter(1);
  header_.SetFreeBlockHead(0);
  header_.SetChanged(true);
}

void TBlobFile::CheckVersion() const {
  if (header_.Version() != kBlobFormatVersion) RaiseError(KORVEL_OLDVERSION);
}

void TBlobFile::VerifyHeader() const {
  CheckVersion();
  int32_t counter = header_.BlockCounter();
  int32_t head = header_.FreeBlockHead();
  bool headValid = head == 0 || (head >= 1 && head <= counter - 1);
  if (counter < 1 || !headValid) RaiseError(KORVEL_HEADERCORRUPT);
}

void TBlobFile::SetFreeBlockHead(int32_t head) {
  if (head == header_.FreeBlockHead()) return;
  header_.SetFreeBlockHead(head);
  header_.SetChanged(true);
}

// ---- fetching blocks ----

TBlock* TBlobFile::GetBlock(TBlobCursor* cursor, int32_t number, int32_t count, bool readAhead) {
  return Fetch(cursor, number, readAhead ? count : 1, false);
}

TBlock* TBlobFile::GetChainStart(TBlobCursor* cursor, int32_t number) {
  return Fetch(cursor, number, std::numeric_limits<int32_t>::max(), true);
}

TBlock* TBlobFile::Fetch(TBlobCursor* cursor, int32_t number, int32_t count, bool firstNeeded) {
  ++blockRequests_;
  // A number beyond the blocks any file can hold is damage too (and would overflow
  // the read-ahead's end).
  if (number <= 0 || number > kMaxBlockCounter) RaiseError(KORVEL_MEMOCORRUPT);
  int32_t counter = header_.BlockCounter();
  if (number == counter) return AppendBlock(number);

  TBlock* block = cache_.Find(number);
  if (block == nullptr) block = TakeBackSpilled(number);
  if (block == nullptr) {
    if (cursor != nullptr && !owner_.Session().StrictChangeDetection() && cursor->ResyncIfChanged()) return nullptr;
    if (firstNeeded) count = chainReadAhead_.WindowFor(number);
    const int32_t blocks = std::max(1, std::min({readAheadCount_, count, counter - number}));
    ReadBlocks(number, blocks, firstNeeded);
    chainReadAhead_.NoteRead(number, number + blocks);
    block = cache_.Find(number);
    // The file ended before the block: it was never written.
    if (block == nullptr) RaiseError(KORVEL_READERR);
    if (firstNeeded) chainReadAhead_.NoteChainSize(block->TotalSize(), static_cast<int64_t>(DataBytesPerBlock()));
  } else if (firstNeeded) {
    chainReadAhead_.NoteCachedStart(number);
  }
  cache_.Touch(block);
  block->Pin();
  return block;
}

bool TBlobFile::ViewChainStart(TBlobCursor* cursor, int32_t number, TBlockView& view) {
  return View(cursor, number, std::numeric_limits<int32_t>::max(), true, view);
}

bool TBlobFile::ViewBlock(TBlobCursor* cursor, int32_t number, int32_t count, TBlockView& view) {
  return View(cursor, number, count, false, view);
}

TBlockView TBlobFile::ReadAheadView(int32_t number) const {
  const uint8_t* bytes = readBuffer_.data() + static_cast<size_t>(number - aheadFirst_) * blockSize_;
  const TBlockHeader header = TBlockHeader::Decode(bytes);
  return {header.next, header.usedBytes, header.identifier, header.totalSize, bytes + kBlobBlockHeaderSize};
}

// Fetch's steps, but a block the cache lacks is viewed among the bytes read.
bool TBlobFile::View(TBlobCursor* cursor, int32_t number, int32_t count, bool firstNeeded, TBlockView& view) {
  // A number the file does not hold (Fetch raises or appends), a block a transaction
  // spilled, a block to decipher: as Fetch gives them.
  if (number <= 0 || number >= header_.BlockCounter() || Spilled(number) || owner_.Encrypted()) {
    TBlockPin block(Fetch(cursor, number, count, firstNeeded));
    if (!block) return false;
    view = block->View();
    return true;
  }
  ++blockRequests_;
  TBlock* block = cache_.Find(number);
  if (block == nullptr && !ReadAheadHolds(number)) {
    if (cursor != nullptr && !owner_.Session().StrictChangeDetection() && cursor->ResyncIfChanged()) return false;
    if (firstNeeded) count = chainReadAhead_.WindowFor(number);
    // Values read in file order are read once: their blocks would only push the
    // cached ones out. A value read alone keeps its blocks cached for the next read.
    const bool cacheBlocks = !chainReadAhead_.Following();
    const int32_t widest = cacheBlocks ? readAheadCount_ : uncachedAheadCount_;
    const int32_t blocks = std::max(1, std::min({widest, count, header_.BlockCounter() - number}));
    ReadBlocks(number, blocks, firstNeeded, cacheBlocks);
    chainReadAhead_.NoteRead(number, number + blocks);
    block = cache_.Find(number);
    // The file ended before the block: it was never written.
    if (block == nullptr && !ReadAheadHolds(number)) RaiseError(KORVEL_READERR);
    view = block != nullptr ? block->View() : ReadAheadView(number);
    if (firstNeeded) chainReadAhead_.NoteChainSize(view.totalSize, static_cast<int64_t>(DataBytesPerBlock()));
  } else {
    if (firstNeeded) chainReadAhead_.NoteCachedStart(number);
    view = block != nullptr ? block->View() : ReadAheadView(number);
  }
  if (block != nullptr) cache_.Touch(block);
  return true;
}

TBlock* TBlobFile::FetchBlock(TBlobCursor* cursor, int32_t number, int32_t count, bool readAhead) {
  for (;;) {
    if (TBlock* block = GetBlock(cursor, number, count, readAhead)) return block;
  }
}

void TBlobFile::ReleaseBlock(TBlock* block) {
  if (block != nullptr) block->Unpin();
}

TBlock* TBlobFile::AppendBlock(int32_t number) {
  if (number > kMaxBlockCounter || static_cast<int64_t>(number) * blockSize_ + kBlobHeaderSize > kMaxFileBytes) {
    RaiseError(KORVEL_TABLEFULL);
  }
  std::unique_ptr<TBlock> object = ObtainBlockObject();
  object->SetNumber(number);
  TBlock* block = InsertCached(std::move(object));
  block->Pin();
  header_.SetBlockCounter(number + 1);
  header_.SetChanged(true);
  return block;
}

bool TBlobFile::ShortReadTolerated() const {
  // Blocks appended since the last flush may lie beyond the end of the file; they
  // are still in the cache, so a read-ahead that runs past the end is harmless.
  return owner_.WrittenToSinceOpen() && (Temporary || owner_.HoldsWriteLock() || inTransaction_);
}

void TBlobFile::ReadBlocks(int32_t first, int32_t count, bool firstNeeded, bool cacheBlocks) {
  readWindowStart_ = BlobBlockOffset(first, blockSize_);
  readWindowLength_ = static_cast<int64_t>(count) * blockSize_;
  struct WindowReset {
    TBlobFile& file;
    ~WindowReset() { file.readWindowStart_ = file.readWindowLength_ = 0; }
  } windowReset{*this};

  ForgetReadAhead();
  ResizeBuffer(readWindowLength_, kReadBufferBlock, readBuffer_);
  // Blocks read only in case they continue the first one's chain may lie past the
  // file's end (appended and still in the cache): they are taken as far as the file
  // holds them, and Fetch finds out whether the first one arrived.
  const int64_t arrived = Read(readWindowStart_, readBuffer_.data(), static_cast<int32_t>(readWindowLength_),
                               ShortReadTolerated() || firstNeeded);
  ++readOperations_;
  int32_t whole = static_cast<int32_t>(std::max<int64_t>(arrived, 0) / blockSize_);
  // The bytes stand for the blocks from now on (an enciphered file's only once
  // deciphered into the cache); a write below, making room in the cache, forgets them.
  aheadFirst_ = first;
  aheadCount_ = owner_.Encrypted() ? 0 : whole;
  // From the last block down, so that the block asked for is the most recent one even
  // when the cache must take over blocks of this run for the others.
  for (int32_t i = whole - 1; i >= 0; --i) {
    int32_t number = first + i;
    const uint8_t* bytes = readBuffer_.data() + static_cast<size_t>(i) * blockSize_;
    if (TBlock* cached = cache_.Find(number)) {
      if (!cached->Dirty() && cached->PinCount() == 0) cached->LoadFrom(bytes);
    } else if (Spilled(number)) {
      continue;  // the file holds an older image than the spill
    } else if (cacheBlocks) {
      std::unique_ptr<TBlock> object = ObtainBlockObject(true);
      object->SetNumber(number);
      object->LoadFrom(bytes);
      InsertCached(std::move(object));
    }
    ++blockReads_;
  }
}

// ---- block objects ----

TBlock* TBlobFile::InsertCached(std::unique_ptr<TBlock> object) {
  TBlock* block = cache_.Insert(std::move(object));
  RecountCache();
  // The block was cached already: the header's block counter went back under the cache.
  if (block == nullptr) RaiseError(KORVEL_MEMOCORRUPT);
  return block;
}

std::unique_ptr<TBlock> TBlobFile::TakeOverCleanBlock(bool toLoad) {
  TBlock* victim = cache_.LeastRecentlyUsedClean();
  if (victim == nullptr) return nullptr;
  std::unique_ptr<TBlock> object = cache_.Remove(victim);
  RecountCache();
  if (!toLoad) object->Clear();
  return object;
}

bool TBlobFile::MayWriteBlocksNow() const {
  // Not in the middle of a write operation, nor while a transaction keeps its changes
  // in the cache.
  return !owner_.HoldsWriteLock() && !inTransaction_;
}

std::unique_ptr<TBlock> TBlobFile::ObtainBlockObject(bool toLoad) {
  if (cache_.Full()) {
    if (std::unique_ptr<TBlock> object = TakeOverCleanBlock(toLoad)) return object;
    if (MayWriteBlocksNow() && FlushBlocks()) {
      if (std::unique_ptr<TBlock> object = TakeOverCleanBlock(toLoad)) return object;
    }
    if (!SpillBlocks()) cache_.SetCapacity(cache_.Capacity() + kCacheGrowth);
  } else if (budget_ != nullptr && budget_->Spent()) {
    // The table's caches hold their memory: a clean block of this file makes room, as
    // it would in a full cache; without one the cache grows (spilling in a
    // transaction), as nothing it holds may go unwritten.
    if (std::unique_ptr<TBlock> object = TakeOverCleanBlock(toLoad)) return object;
    SpillBlocks();
  }
  return pool_.Pop();
}

// ---- a transaction's blocks beyond its cache ----

bool TBlobFile::SpillBlocks() {
  TTransactionSpill* spill = owner_.Spill();
  if (spill == nullptr || !spill->ShouldSpill(cache_.Count() * static_cast<size_t>(blockSize_))) return false;
  std::vector<std::unique_ptr<TBlock>> spilled = SpillOldest(
      cache_, *spill, kJournalBlob, blockSize_, [](TBlock& block, uint8_t* image) { block.SaveTo(image); });
  for (std::unique_ptr<TBlock>& block : spilled) pool_.Push(std::move(block));
  RecountCache();
  return !spilled.empty();
}

bool TBlobFile::Spilled(int32_t number) const {
  const TTransactionSpill* spill = owner_.Spill();
  return spill != nullptr && spill->Holds(kJournalBlob, number);
}

TBlock* TBlobFile::TakeBackSpilled(int32_t number) {
  if (!Spilled(number)) return nullptr;
  std::unique_ptr<TBlock> object = ObtainBlockObject();
  std::vector<uint8_t> image(blockSize_);
  owner_.Spill()->TakeBack(kJournalBlob, number, image);
  object->SetNumber(number);
  object->LoadFrom(image.data());
  object->MarkDirty();  // the file still holds what the transaction changed
  return InsertCached(std::move(object));
}

bool TBlobFile::WriteSpilledBlocks() {
  TTransactionSpill* spill = owner_.Spill();
  if (spill == nullptr || !spill->HoldsAny(kJournalBlob)) return false;
  ForgetReadAhead();
  spill->WriteOut(kJournalBlob, [this](int32_t first, std::span<const uint8_t> run) {
    WriteTableBytes(owner_.WriteSink(), *this, BlobBlockOffset(first, blockSize_), run.data(),
                    static_cast<int32_t>(run.size()));
  });
  owner_.MarkWrittenTo();
  return true;
}

// ---- free-block list ----

TBlock* TBlobFile::AllocateBlock(TBlobCursor* cursor) {
  int32_t head = header_.FreeBlockHead();
  int32_t number = head;
  if (head == 0) {
    number = header_.BlockCounter();
  } else {
    CheckChainNumber(head);
  }
  TBlock* block = FetchBlock(cursor, number, 1, false);
  // A block appended at the end is a cleared object already; one of the free-block
  // list still holds its old chain's bytes.
  if (head == 0) return block;
  SetFreeBlockHead(block->Next());
  block->Clear();
  return block;
}

void TBlobFile::FreeBlock(TBlock* block) {
  block->SetNext(header_.FreeBlockHead());
  SetFreeBlockHead(block->Number());
}

void TBlobFile::CheckChainNumber(int32_t number) const {
  if (number < 1 || number > LastBlockNumber()) RaiseError(KORVEL_MEMOCORRUPT);
}

void TBlobFile::CheckOwnerIdentifier(TBlock* block, bool repair, int32_t identifier) {
  if (block->Identifier() == identifier) return;
  if (!repair) RaiseError(KORVEL_MEMOCORRUPT);
  block->SetIdentifier(identifier);
}

void TBlobFile::FreeChain(TBlobCursor* cursor, int32_t& firstBlock, bool repair, int32_t identifier) {
  if (firstBlock == 0 || !owner_.HasBlobFields() || !Opened) return;
  CheckChainNumber(firstBlock);
  TBlockPin current(FetchBlock(cursor, firstBlock, 1, false));
  CheckOwnerIdentifier(current.get(), repair, identifier);
  int32_t perBlock = static_cast<int32_t>(std::max<size_t>(DataBytesPerBlock(), 1));
  int32_t readAhead = (std::max(current->TotalSize(), 0) + perBlock - 1) / perBlock - 1;
  // Every block of the chain seen so far: a chain that comes back to one of them runs
  // into itself, and freeing a block twice would tie the free-block list into a loop.
  std::unordered_set<int32_t> seen{firstBlock};
  while (current->Next() != 0) {
    int32_t next = current->Next();
    CheckChainNumber(next);
    if (!seen.insert(next).second) RaiseError(KORVEL_MEMOCORRUPT);
    TBlockPin following(FetchBlock(cursor, next, std::max(readAhead, 1), true));
    --readAhead;
    CheckOwnerIdentifier(following.get(), repair, identifier);
    FreeBlock(current.get());
    current.reset(following.release());
  }
  FreeBlock(current.get());
  current.reset();
  firstBlock = 0;
}

// ---- writing, dropping, trimming ----

bool TBlobFile::InsideReadWindow(int32_t number) const {
  int64_t offset = BlobBlockOffset(number, blockSize_);
  return readWindowLength_ > 0 && offset >= readWindowStart_ && offset < readWindowStart_ + readWindowLength_;
}

bool TBlobFile::FlushBlocks() {
  const bool wroteSpilled = WriteSpilledBlocks();
  pendingWrites_.clear();
  // Blocks inside the read window wait for the next flush.
  cache_.CollectDirty(pendingWrites_, [this](const TBlock& block) { return !InsideReadWindow(block.Number()); });
  if (pendingWrites_.empty()) return wroteSpilled;
  TBlockCache::WriteInRuns(pendingWrites_, [this](std::span<TBlock* const> run) { WriteRun(run); },
                           TBlockCache::LongestRun(blockSize_));
  pendingWrites_.clear();
  GiveBackIfLarge(pendingWrites_);
  GiveBackIfLarge(writeBuffer_, writeBufferBytes_);
  return true;
}

void TBlobFile::WriteRun(std::span<TBlock* const> run) {
  ForgetReadAhead();
  int64_t bytes = static_cast<int64_t>(run.size()) * blockSize_;
  if (writeBufferBytes_ < static_cast<size_t>(bytes)) {
    writeBuffer_.reset(new uint8_t[static_cast<size_t>(bytes)]);
    writeBufferBytes_ = static_cast<size_t>(bytes);
  }
  for (size_t i = 0; i < run.size(); ++i) run[i]->SaveTo(writeBuffer_.get() + i * blockSize_);
  WriteTableBytes(owner_.WriteSink(), *this, BlobBlockOffset(run.front()->Number(), blockSize_), writeBuffer_.get(),
                  static_cast<int32_t>(bytes));
  for (TBlock* block : run) block->MarkClean();
  owner_.MarkWrittenTo();
}

void TBlobFile::DropBlocks() {
  ForgetReadAhead();
  if (TTransactionSpill* spill = owner_.Spill()) spill->Forget(kJournalBlob);
  for (std::unique_ptr<TBlock>& block : cache_.TakeAll()) pool_.Push(std::move(block));
  RecountCache();
}

void TBlobFile::TrimBlockCache() {
  size_t limit = ConfiguredBlockCount();
  while (cache_.Count() > limit) {
    TBlock* victim = cache_.LeastRecentlyUsedClean();
    if (victim == nullptr && !inTransaction_ && FlushBlocks()) victim = cache_.LeastRecentlyUsedClean();
    if (victim == nullptr) break;  // every block left is pinned, or dirty in a transaction
    pool_.Push(cache_.Remove(victim));
    RecountCache();
  }
  cache_.SetCapacity(IsRelease324() ? std::max(cache_.Count(), limit) : cache_.Count());
}

}  // namespace korvel
