#pragma once
// TBlobFile: a table's blob file (".BLB"), a 512-byte header followed by blocks of the
// table's blob block size B (layouts in BlobFileLayout.h). A blob value is a chain of
// blocks. The file keeps the header image, one block cache for the whole file with a
// pool of spare block objects, and the free-block list through which freed blocks are
// reused, the most recently freed first. Blocks are read with read-ahead and written
// in runs of consecutive numbers.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/base/ResizeBuffer.h"
#include "engine/base/TFileHandler.h"
#include "engine/storage/BlobFileLayout.h"
#include "engine/storage/TBlock.h"
#include "engine/storage/TBlockCache.h"
#include "engine/storage/TBlockStack.h"
#include "engine/storage/TChainReadAhead.h"
#include "engine/storage/TTableCacheBudget.h"

namespace korvel {

class TBlobCursor;
class TBlobFileOwner;

class TBlobFile : public TFileHandler, private TTableCacheUser {
 public:
  explicit TBlobFile(TBlobFileOwner& owner);
  ~TBlobFile() override;

  TBlobFileOwner& Owner() const { return owner_; }

  // The block size B comes from the data file's header; the table sets it before it
  // opens or creates the file, while no block is cached. The spare block objects were
  // made for the old size and go.
  void SetBlockSize(uint32_t blockSize) {
    if (blockSize != blockSize_) pool_.Clear();
    blockSize_ = blockSize;
    RecountCache();
  }
  uint32_t BlockSize() const { return blockSize_; }
  size_t DataBytesPerBlock() const { return blockSize_ > kBlobBlockHeaderSize ? blockSize_ - kBlobBlockHeaderSize : 0; }
  int32_t LastBlockNumber() const { return header_.BlockCounter() - 1; }

  void CreateNew() override;
  void Open() override;
  void Close() override;

  // Header.
  void ReadHeader();
  // Reads the header from the file; false when its change counter equals the image's,
  // otherwise the image becomes the file's header and the result is true.
  bool RefreshHeader();
  // The same from the header's bytes (kBlobHeaderSize of them) read by the caller.
  bool RefreshHeaderFrom(const uint8_t* bytes);
  bool WriteHeader(bool force);
  void TouchHeader();
  // Cuts the file back to its header and frees every block (see CutTableFile).
  void Empty(bool privately = false);
  void CheckVersion() const;
  void VerifyHeader() const;
  // The change counter of the header image, which the table compares with its cursors'
  // copies and with the file's to detect other writers.
  int32_t ChangeCounter() const { return header_.ChangeCounter(); }
  int32_t FreeBlockHead() const { return header_.FreeBlockHead(); }
  void SetFreeBlockHead(int32_t head);
  const TBlobHeader& Header() const { return header_; }
  // A remote table takes the header from the server's open reply.
  void TakeRemoteHeader(const TBlobHeader::Bytes& bytes) { header_.bytes() = bytes; }

  // Transaction state, set by the table while it takes part in a transaction. Dirty
  // blocks then stay in the cache (it grows instead) until the commit writes them, so
  // that a rollback can discard every change.
  void SetInTransaction(bool value) { inTransaction_ = value; }
  bool InTransaction() const { return inTransaction_; }

  // Block n pinned, or nullptr when the cursor resynchronised after another process's
  // change and the caller must start its operation again. With read-ahead, up to
  // `count` consecutive blocks are read in one go.
  TBlock* GetBlock(TBlobCursor* cursor, int32_t number, int32_t count, bool readAhead);
  // As GetBlock, for the first block of a chain whose length it alone tells: the
  // blocks after it come with the read-ahead, as many as the chain read-ahead's
  // window (TChainReadAhead.h) and as far as the file holds them (a chain mostly lies
  // in consecutive blocks), and only this one must arrive.
  TBlock* GetChainStart(TBlobCursor* cursor, int32_t number);
  // For a reader that copies a value out and pins nothing: block n as GetChainStart and
  // GetBlock give it, but a block the cache lacks is not made a cache object while the
  // values are read in file order (TChainReadAhead): the blocks of the last read stay
  // as the bytes read and are viewed there, until the next read, a write or a drop of
  // this file's blocks. A cached or spilled block is taken as GetBlock takes it, and so
  // is every block of an enciphered file. false when the cursor resynchronised (where
  // GetBlock gives nullptr).
  bool ViewChainStart(TBlobCursor* cursor, int32_t number, TBlockView& view);
  bool ViewBlock(TBlobCursor* cursor, int32_t number, int32_t count, TBlockView& view);
  // GetBlock repeated until it gives the block: for callers under the table's write
  // lock, where a resynchronisation drops no cached block.
  TBlock* FetchBlock(TBlobCursor* cursor, int32_t number, int32_t count, bool readAhead);
  void ReleaseBlock(TBlock* block);
  // A pinned, cleared block from the free-block list, or appended at the end.
  TBlock* AllocateBlock(TBlobCursor* cursor);
  void FreeBlock(TBlock* block);
  // Frees every block of the chain that starts at `firstBlock` and sets it to 0. A
  // block owned by another identifier is corrupt, or, with `repair`, taken over.
  void FreeChain(TBlobCursor* cursor, int32_t& firstBlock, bool repair, int32_t identifier);

  bool FlushBlocks();
  // Forgets every cached block without writing it. Pinned blocks go too: a caller
  // that holds a block across a fetch that may resynchronise gives it back first.
  void DropBlocks();
  void TrimBlockCache();

  // Statistics, cleared on open and close.
  int64_t BlockRequests() const { return blockRequests_; }
  int64_t BlockReads() const { return blockReads_; }
  int64_t ReadOperations() const { return readOperations_; }
  size_t CachedBlockCount() const { return cache_.Count(); }
  size_t CacheCapacity() const { return cache_.Capacity(); }

  [[noreturn]] void RaiseError(uint16_t code) const;

 private:
  // min(blob buffer bytes div B, blob buffer count) of the session.
  size_t ConfiguredBlockCount() const;
  // TTableCacheUser: the cached blocks, each at its size in memory; an open blob file
  // brings the session's blob buffer bytes into the table's budget.
  size_t CachedBytes() const override;
  // Counts the cache anew for the budget: after every change of the blocks it holds or
  // of the block size.
  void RecountCache() { countedBytes_ = TBlobFile::CachedBytes(); }
  // Raises 8961 for a block size that cannot hold a block.
  void CheckBlockSize() const;
  void PrepareCache();
  void ClearStatistics();
  void ReadHeaderBytes(TBlobHeader::Bytes& bytes);
  TBlock* AppendBlock(int32_t number);
  // Puts a block object into the cache as the most recent.
  TBlock* InsertCached(std::unique_ptr<TBlock> object);
  // The fetch of GetBlock and GetChainStart: up to `count` blocks read from `number` on
  // when it is not cached; with `firstNeeded` only it must arrive.
  TBlock* Fetch(TBlobCursor* cursor, int32_t number, int32_t count, bool firstNeeded);
  // Reads up to `count` blocks from `first` on; those the cache lacks become cache
  // objects with `cacheBlocks`, and stay only as the bytes read otherwise.
  void ReadBlocks(int32_t first, int32_t count, bool firstNeeded, bool cacheBlocks = true);
  bool View(TBlobCursor* cursor, int32_t number, int32_t count, bool firstNeeded, TBlockView& view);
  // Whether block n is among the bytes of the last read, and its view there.
  bool ReadAheadHolds(int32_t number) const { return number >= aheadFirst_ && number - aheadFirst_ < aheadCount_; }
  TBlockView ReadAheadView(int32_t number) const;
  // The bytes of the last read no longer stand for the file's blocks: it was written,
  // cut or its blocks dropped.
  void ForgetReadAhead() { aheadCount_ = 0; }
  bool ShortReadTolerated() const;
  // A block object for the cache: cleared, unless `toLoad` says the caller loads it
  // whole from the file's bytes at once (then a taken-over block keeps its old bytes
  // until then).
  std::unique_ptr<TBlock> ObtainBlockObject(bool toLoad = false);
  std::unique_ptr<TBlock> TakeOverCleanBlock(bool toLoad);
  bool MayWriteBlocksNow() const;
  bool InsideReadWindow(int32_t number) const;
  void WriteRun(std::span<TBlock* const> run);
  // A transaction's blocks beyond its cache (TTransactionSpill.h): the oldest dirty
  // ones moved to the spill (false when the cache is to grow instead), whether the
  // spill holds a block, a block taken back into the cache (nullptr when not spilled),
  // and the spilled blocks written to the file by a flush.
  bool SpillBlocks();
  bool Spilled(int32_t number) const;
  TBlock* TakeBackSpilled(int32_t number);
  bool WriteSpilledBlocks();
  void CheckChainNumber(int32_t number) const;
  void CheckOwnerIdentifier(TBlock* block, bool repair, int32_t identifier);

  TBlobFileOwner& owner_;
  TTableCacheBudget* budget_ = nullptr;
  TBlobHeader header_;
  ByteBuffer readBuffer_;
  // The whole blocks of the last read in readBuffer_, from aheadFirst_ on: as the file
  // held them, for every block that is neither cached nor spilled, until
  // ForgetReadAhead. A block the cache holds may be newer there.
  int32_t aheadFirst_ = 0;
  int32_t aheadCount_ = 0;
  // A flush's runs on their way to the file. It grows without zeroing: the blocks of
  // a run fill every byte of it that is written.
  std::unique_ptr<uint8_t[]> writeBuffer_;
  size_t writeBufferBytes_ = 0;
  uint32_t blockSize_ = 512;
  TBlockCache cache_;
  std::vector<TBlock*> pendingWrites_;
  TBlockStack pool_;
  int32_t readAheadCount_ = 0;
  int32_t uncachedAheadCount_ = 1;  // the widest read of blocks that stay uncached
  TChainReadAhead chainReadAhead_;
  int64_t readWindowStart_ = 0;
  int64_t readWindowLength_ = 0;
  bool inTransaction_ = false;
  int64_t blockRequests_ = 0;
  int64_t blockReads_ = 0;
  int64_t readOperations_ = 0;
};

}  // namespace korvel
