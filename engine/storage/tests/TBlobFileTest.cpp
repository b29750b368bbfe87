/*
 * Checks a blob file's header, its numbered blocks and the block cache between them and the disk,
 * against the raw bytes of the file and against counters of reads and writes. The usual path is to
 * append blocks, which stay changed in the cache until FlushBlocks writes them, then write the
 * header, reopen and read back. The fixture's table_ steers the file through its encryption flag,
 * write lock flag and cache budget, while file_ holds the cache under test. A flush skips pinned
 * blocks, so tests drop their pins before they expect a block on disk. Unless a test sets another
 * size, a block is 512 bytes: an 18-byte header and 494 bytes of data.
 */
#include "engine/storage/TBlobFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BlobTestFixture.h"
#include "WriteRecorder.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/TableCipher.h"
#include "platform/tests/ChildProcess.h"

using namespace korvel;
using namespace korvel::blobtests;

namespace {

// The four bytes as the header stores a number: 7812500 (0x773594) gives 94 35 77 00. The cast to
// unsigned lets -1 come out as four FF bytes.
std::vector<uint8_t> LittleEndian(int32_t value) {
  auto v = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// Dirties blocks 1..count by appending them with a little data each.
void AppendDirtyBlocks(TBlobFile& file, int count) {
  // The numbers go on from the file's last block, so a second call does not start at 1 again. Each
  // pin ends with its round, which leaves the block free to be flushed or evicted. The single byte
  // written makes UsedBytes 1, which later tests look for.
  for (int i = 0; i < count; ++i) {
    TBlockPin block(file.AllocateBlock(nullptr));
    uint8_t byte = static_cast<uint8_t>(i);
    block->WriteData(0, 1, &byte);
  }
}

// A new header counts as changed, so the first unforced write goes through. With nothing changed
// since, the next unforced one returns false, while a forced one still writes and counts up. Byte
// 17 is the changed flag as it stood before each write: 1 the first time, 0 the second.
TEST_F(BlobFileTest, NewHeaderReachesTheFile) {
  EXPECT_TRUE(file_->WriteHeader(false));
  EXPECT_TRUE(table_.written);
  std::vector<uint8_t> bytes = FileBytes();
  ASSERT_EQ(bytes.size(), 512u);
  std::vector<uint8_t> expected(512, 0);
  expected[0] = 1;   // change counter after the first write
  expected[8] = 5;
  expected[13] = 1;
  expected[17] = 1;  // written as it was in memory
  EXPECT_EQ(bytes, expected);
  EXPECT_FALSE(file_->WriteHeader(false));
  EXPECT_TRUE(file_->WriteHeader(true));
  EXPECT_EQ(FileBytes()[0], 2);
  EXPECT_EQ(FileBytes()[17], 0);
}

// The header is enciphered as one run of 512 bytes, so the test deciphers it whole before looking
// at single fields. Opening the file again shows that the reader undoes the same step.
TEST_F(BlobFileTest, EncryptedHeaderIsEnciphered) {
  table_.encrypted = true;
  file_->WriteHeader(true);
  std::vector<uint8_t> bytes = FileBytes();
  DecipherBlock(bytes.data(), 512, kDataSeedPair);
  EXPECT_EQ(bytes[8], 5);
  EXPECT_EQ(bytes[13], 1);
  file_->Close();
  file_->Open();
  file_->CheckVersion();
  EXPECT_EQ(file_->LastBlockNumber(), 0);
}

// Two handlers on one file each keep their own header in memory. The second goes on seeing no
// blocks until RefreshHeader finds the other's change counter in the file, and a header taken over
// that way is not marked as changed.
TEST_F(BlobFileTest, RefreshHeaderSeesAnotherWriter) {
  Reopen();  // a created file is this handler's alone
  std::unique_ptr<TBlobFile> other = MakeFile();
  other->Open();
  EXPECT_FALSE(other->RefreshHeader());
  AppendDirtyBlocks(*file_, 1);
  // Blocks go out before the header that counts them; the other way round, a reader could meet a
  // header naming blocks the file does not hold yet.
  file_->FlushBlocks();
  file_->WriteHeader(false);
  EXPECT_EQ(other->LastBlockNumber(), 0);
  EXPECT_TRUE(other->RefreshHeader());
  EXPECT_EQ(other->ChangeCounter(), file_->ChangeCounter());
  EXPECT_EQ(other->LastBlockNumber(), 1);
  EXPECT_FALSE(other->Header().Changed());
}

TEST_F(BlobFileTest, RefreshHeaderSeesAnotherProcess) {
  Reopen();
  platform::ChildProcess child([&] {
    // The child opens its own handler on the path, so the parent can learn of the two blocks only
    // through the file.
    TBlobFile other(table_);
    other.Path = file_->Path;
    other.SetBlockSize(512);
    other.Open();
    AppendDirtyBlocks(other, 2);
    other.FlushBlocks();
    return other.WriteHeader(false);
  });
  ASSERT_TRUE(child.Ready());
  EXPECT_TRUE(file_->RefreshHeader());
  EXPECT_EQ(file_->LastBlockNumber(), 2);
  EXPECT_FALSE(file_->RefreshHeader());
  EXPECT_EQ(child.Finish(), 0);
}

// The counter moves in memory and the header is marked as changed, but the byte in the file keeps
// the old count until a header write.
TEST_F(BlobFileTest, TouchHeaderCountsWithoutWriting) {
  file_->WriteHeader(true);
  int32_t counter = file_->ChangeCounter();
  file_->TouchHeader();
  EXPECT_EQ(file_->ChangeCounter(), counter + 1);
  EXPECT_TRUE(file_->Header().Changed());
  EXPECT_EQ(FileBytes()[0], counter);
}

// The counter is the number the next new block will get, so a free list may start at 0 (empty) up
// to counter - 1. With counter 4 the blocks are 1 to 3: head 3 passes, 4 and -1 are corrupt. With
// counter 1 there are no blocks, and even head 1 is corrupt.
TEST_F(BlobFileTest, VerifyHeaderChecksVersionAndFreeList) {
  struct Case {
    uint8_t version;
    int32_t freeHead, counter;
    uint16_t error;
  } cases[] = {
      {5, 0, 1, 0},   {5, 0, 4, 0}, {5, 3, 4, 0}, {5, 1, 1, KORVEL_HEADERCORRUPT}, {5, 4, 4, KORVEL_HEADERCORRUPT},
      {5, -1, 4, KORVEL_HEADERCORRUPT}, {4, 0, 1, KORVEL_OLDVERSION},
  };
  file_->WriteHeader(true);
  for (const Case& c : cases) {
    PatchFile(8, {c.version});
    PatchFile(9, LittleEndian(c.freeHead));
    PatchFile(13, LittleEndian(c.counter));
    file_->ReadHeader();
    EXPECT_EQ(ErrorOf([&] { file_->VerifyHeader(); }), c.error) << int(c.version) << " " << c.freeHead << " " << c.counter;
  }
  // Relies on the last case, which left version 4 in the header just read.
  EXPECT_EQ(ErrorOf([&] { file_->CheckVersion(); }), KORVEL_OLDVERSION);
}

// Empty shortens the file at once, but its reset header is only marked as changed in memory. The
// cached blocks are dropped as well, since they stand for blocks that no longer exist.
TEST_F(BlobFileTest, EmptyCutsTheFileBackToItsHeader) {
  AppendDirtyBlocks(*file_, 3);
  TBlockPin(file_->GetBlock(nullptr, 2, 1, false));
  Flush();
  ASSERT_EQ(FileBytes().size(), 512u + 3 * 512);
  file_->Empty();
  file_->DropBlocks();
  EXPECT_EQ(FileBytes().size(), 512u);
  EXPECT_EQ(file_->LastBlockNumber(), 0);
  EXPECT_EQ(file_->FreeBlockHead(), 0);
  EXPECT_TRUE(file_->Header().Changed());
}

// Block n ends at 512 + n * blockSize. For 512 bytes, block 7812499 ends at exactly 4,000,000,000.
// For 19 bytes, block 210526288 ends at 3,999,999,984, and one more would end at 4,000,000,003,
// past the limit.
TEST_F(BlobFileTest, AppendingStopsAtTheFileLimits) {
  struct Case {
    int32_t counter;
    uint32_t blockSize;
    uint16_t error;
  } cases[] = {
      {7812499, 512, 0},                    // ends exactly at 4,000,000,000 bytes
      {7812500, 512, KORVEL_TABLEFULL},
      {210526288, 19, 0},                   // the smallest block size a file may have
      {210526289, 19, KORVEL_TABLEFULL},
  };
  file_->WriteHeader(true);
  for (const Case& c : cases) {
    PatchFile(13, LittleEndian(c.counter));
    file_->Close();
    file_->SetBlockSize(c.blockSize);
    file_->Open();
    // Asking for the number just after the last block appends it. A refused append must leave the
    // last block number as it was.
    EXPECT_EQ(ErrorOf([&] { file_->ReleaseBlock(file_->GetBlock(nullptr, c.counter, 1, false)); }), c.error)
        << c.counter;
    EXPECT_EQ(file_->LastBlockNumber(), c.error == 0 ? c.counter : c.counter - 1);
  }
}

// 19 bytes is the block header and one data byte. 65553 is 18 + 65535, the most data the two-byte
// used count in a block header can state. Opening and creating must refuse the same sizes.
TEST_F(BlobFileTest, ABlockSizeThatCannotHoldABlockIsRefused) {
  struct Case {
    uint32_t blockSize;
    uint16_t error;
  } cases[] = {{0, KORVEL_HEADERCORRUPT}, {18, KORVEL_HEADERCORRUPT}, {19, 0},
               {65553, 0},  {65554, KORVEL_HEADERCORRUPT}};
  Flush();
  file_->Close();
  for (const Case& c : cases) {
    file_->SetBlockSize(c.blockSize);
    EXPECT_EQ(ErrorOf([&] { file_->Open(); }), c.error) << c.blockSize;
    EXPECT_EQ(file_->Opened, c.error == 0) << c.blockSize;
    file_->Close();
    auto created = MakeFile();
    created->Path = folder_.Win("OTHER.BLB");
    created->SetBlockSize(c.blockSize);
    EXPECT_EQ(ErrorOf([&] { created->CreateNew(); }), c.error) << c.blockSize;
    if (c.error == 0) {
      created->Close();
      created->Delete();
    }
  }
}

// A write sets the used count to where it ends, even if the block held more: after 494 bytes and
// then 10, only 10 are left to read. A read asking for more than is used gets what there is, but
// one asking past the block's 494 bytes is an error.
TEST_F(BlobFileTest, BlockDataStaysWithinTheBlock) {
  TBlockPin block(file_->AllocateBlock(nullptr));
  std::vector<uint8_t> bytes(495, 1);
  EXPECT_EQ(ErrorOf([&] { block->WriteData(0, 495, bytes.data()); }), KORVEL_INVALIDBLOBLEN);
  EXPECT_EQ(ErrorOf([&] { block->WriteData(10, 494, bytes.data()); }), KORVEL_INVALIDBLOBLEN);
  EXPECT_EQ(ErrorOf([&] { block->ReadData(0, 495, bytes.data()); }), KORVEL_INVALIDBLOBLEN);
  block->WriteData(0, 494, bytes.data());
  block->WriteData(0, 10, bytes.data());
  EXPECT_EQ(block->UsedBytes(), 10);
  EXPECT_EQ(block->ReadData(0, 494, bytes.data()), 10);
}

// The block objects kept from the first size hold 494 data bytes: the file made
// again with 1024-byte blocks must not hand them out.
TEST_F(BlobFileTest, AFileMadeAgainWithAnotherBlockSizeHoldsWholeBlocksOfIt) {
  AppendDirtyBlocks(*file_, 3);
  Flush();
  file_->Close();  // the blocks go to the pool of spare objects
  file_->SetBlockSize(1024);
  file_->CreateNew();
  // 1006 is 1024 less the 18-byte block header, so the value fills the new block to its last byte.
  std::vector<uint8_t> bytes(1006);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  {
    TBlockPin block(file_->AllocateBlock(nullptr));
    EXPECT_EQ(ErrorOf([&] { block->WriteData(0, 1006, bytes.data()); }), 0);
  }
  Reopen();
  TBlockPin block(file_->GetBlock(nullptr, 1, 1, false));
  std::vector<uint8_t> read(1006);
  ASSERT_EQ(block->ReadData(0, 1006, read.data()), 1006);
  EXPECT_EQ(read, bytes);
}

TEST_F(BlobFileTest, DirtyBlocksAreWrittenInRunsOfConsecutiveNumbers) {
  AppendDirtyBlocks(*file_, 6);
  Flush();
  // Blocks 1, 2, 3, 5 and 6 changed: two runs, two writes.
  for (int32_t n : {1, 2, 3, 5, 6}) TBlockPin(file_->GetBlock(nullptr, n, 1, false))->SetIdentifier(40 + n);
  int64_t writes = Writes();
  EXPECT_TRUE(file_->FlushBlocks());
  EXPECT_EQ(Writes() - writes, 2);
  // The result tells whether anything was written, so a second flush with no change in between
  // returns false.
  EXPECT_FALSE(file_->FlushBlocks());

  // A pinned block is left for later and splits its run.
  for (int32_t n : {1, 2, 3}) TBlockPin(file_->GetBlock(nullptr, n, 1, false))->SetIdentifier(50 + n);
  TBlockPin pinned(file_->GetBlock(nullptr, 2, 1, false));
  writes = Writes();
  EXPECT_TRUE(file_->FlushBlocks());
  // With block 2 held back, 1 and 3 are no longer neighbours and take a write each.
  EXPECT_EQ(Writes() - writes, 2);
  EXPECT_TRUE(pinned->Dirty());

  Reopen();
  // Block 5 still has 40 + 5 from the first round; 1 and 3 have 51 and 53 from the second.
  for (int32_t n : {1, 3, 5}) EXPECT_EQ(TBlockPin(file_->GetBlock(nullptr, n, 1, false))->Identifier(), n == 5 ? 45 : 50 + n);
}

TEST_F(BlobFileTest, ReadAheadFillsTheCacheInOneRead) {
  AppendDirtyBlocks(*file_, 140);
  Reopen();
  // 65536 bytes' worth of 512-byte blocks, or fewer when the cache holds fewer.
  const int32_t window = std::min<int32_t>(128, static_cast<int32_t>(file_->CacheCapacity()));
  ASSERT_GE(window, 32);
  TBlockPin(file_->GetBlock(nullptr, 5, 1000, true));
  EXPECT_EQ(file_->ReadOperations(), 1);
  EXPECT_EQ(file_->BlockReads(), window);
  // Each block of the window must come from the cache, so the count of reads stays at one.
  for (int32_t n = 5; n < 5 + window; ++n) TBlockPin(file_->GetBlock(nullptr, n, 1, false));
  EXPECT_EQ(file_->ReadOperations(), 1);
  // Bounded by the end of the file.
  TBlockPin(file_->GetBlock(nullptr, 138, 1000, true));
  // Only blocks 138, 139 and 140 are left to read, whatever number was asked for.
  EXPECT_EQ(file_->BlockReads(), window + 3);
}

// The read ahead covers blocks 1 to 4 while 3 is changed in the cache. Putting the file's copy
// over it would lose the identifier 77.
TEST_F(BlobFileTest, ReadAheadKeepsChangedBlocks) {
  AppendDirtyBlocks(*file_, 4);
  Reopen();
  TBlockPin(file_->GetBlock(nullptr, 3, 1, false))->SetIdentifier(77);
  file_->ReleaseBlock(file_->GetBlock(nullptr, 1, 4, true));
  EXPECT_EQ(TBlockPin(file_->GetBlock(nullptr, 3, 1, false))->Identifier(), 77);
}

class BlobCacheTest : public BlobFileTest {
 protected:
  void SetUp() override {
    // Set before the base class makes the file, so that its cache starts with room for four
    // blocks.
    table_.session.BlobBufferBytes = 4 * 512;  // four blocks
    BlobFileTest::SetUp();
  }
};

TEST_F(BlobCacheTest, FullCacheTakesOverTheLeastRecentlyUsedCleanBlock) {
  AppendDirtyBlocks(*file_, 6);
  Reopen();
  ASSERT_EQ(file_->CacheCapacity(), 4u);
  for (int32_t n = 1; n <= 4; ++n) TBlockPin(file_->GetBlock(nullptr, n, 1, false));
  TBlockPin(file_->GetBlock(nullptr, 1, 1, false));  // 2 is now the oldest
  // Block 5 takes the place of 2. Block 1, used again just before, is still there without a read,
  // while 2 has to be read once more.
  TBlockPin(file_->GetBlock(nullptr, 5, 1, false));
  EXPECT_EQ(file_->CachedBlockCount(), 4u);
  int64_t reads = file_->BlockReads();
  TBlockPin(file_->GetBlock(nullptr, 1, 1, false));
  EXPECT_EQ(file_->BlockReads(), reads);
  TBlockPin(file_->GetBlock(nullptr, 2, 1, false));
  EXPECT_EQ(file_->BlockReads(), reads + 1);
}

TEST_F(BlobCacheTest, OutsideATransactionDirtyBlocksAreWrittenToMakeRoom) {
  AppendDirtyBlocks(*file_, 4);
  int64_t writes = Writes();
  AppendDirtyBlocks(*file_, 1);
  EXPECT_EQ(Writes() - writes, 1);  // blocks 1-4 in one run
  EXPECT_EQ(file_->CacheCapacity(), 4u);
}

// While the table is write locked, making room must not write. The fifth block finds four changed
// ones and the cache grows by a step of 32 instead.
TEST_F(BlobCacheTest, UnderTheWriteLockTheCacheGrowsInstead) {
  table_.writeLocked = true;
  int64_t writes = Writes();
  AppendDirtyBlocks(*file_, 5);
  EXPECT_EQ(Writes(), writes);
  EXPECT_EQ(file_->CacheCapacity(), 4u + 32);
}

// Changed blocks must not reach the file before the transaction ends, so the cache goes past its
// four blocks and trimming leaves all five. The file stays at its 512-byte header, which is what
// makes the rollback below possible.
TEST_F(BlobCacheTest, InATransactionDirtyBlocksStayInTheCache) {
  file_->WriteHeader(true);
  file_->SetInTransaction(true);
  int64_t writes = Writes();
  AppendDirtyBlocks(*file_, 5);  // between operations: no write lock held
  file_->TrimBlockCache();
  EXPECT_EQ(Writes(), writes);
  EXPECT_EQ(file_->CachedBlockCount(), 5u);
  EXPECT_EQ(FileBytes().size(), 512u);

  // A rollback drops the cache and rereads the header: nothing of it is left.
  file_->DropBlocks();
  // Without this reread the header in memory would still count the five dropped blocks.
  file_->ReadHeader();
  file_->SetInTransaction(false);
  EXPECT_EQ(file_->LastBlockNumber(), 0);
}

TEST_F(BlobCacheTest, InATransactionReadAheadMayPassTheEndOfTheFile) {
  AppendDirtyBlocks(*file_, 3);
  Reopen();
  table_.written = false;
  file_->SetInTransaction(true);
  file_->TouchHeader();
  AppendDirtyBlocks(*file_, 3);  // blocks 4-6 live only in the cache
  file_->TrimBlockCache();       // blocks 1-3 leave it
  EXPECT_EQ(file_->CachedBlockCount(), 3u);
  // The header counts six blocks and the file holds three, so the read ahead comes up short. In a
  // transaction that is expected: block 2 is still served, and the changed block 5 stays as it is
  // in the cache.
  TBlockPin block(file_->GetBlock(nullptr, 2, 10, true));
  EXPECT_EQ(block->UsedBytes(), 1);
  EXPECT_EQ(TBlockPin(file_->GetBlock(nullptr, 5, 1, false))->Dirty(), true);

  file_->SetInTransaction(false);
  file_->TrimBlockCache();
  // Outside a transaction the same short read is an error.
  EXPECT_EQ(ErrorOf([&] { file_->ReleaseBlock(file_->GetBlock(nullptr, 1, 10, true)); }), KORVEL_READERR);
}

// The first block of a chain brings the blocks after it as far as the file holds
// them, also where an ordinary read-ahead finds the file short of what its header
// says; a first block the file does not hold is the read error.
TEST_F(BlobCacheTest, AChainStartReadsAheadAsFarAsTheFileHolds) {
  AppendDirtyBlocks(*file_, 3);
  Reopen();
  file_->SetInTransaction(true);
  file_->TouchHeader();
  AppendDirtyBlocks(*file_, 3);  // blocks 4-6 live only in the cache
  file_->SetInTransaction(false);
  file_->DropBlocks();  // and are gone: the header counts blocks the file lacks
  EXPECT_EQ(ErrorOf([&] { file_->ReleaseBlock(file_->GetBlock(nullptr, 2, 10, true)); }), KORVEL_READERR);
  const int64_t readsBefore = file_->ReadOperations();
  EXPECT_EQ(TBlockPin(file_->GetChainStart(nullptr, 2))->UsedBytes(), 1);
  EXPECT_EQ(TBlockPin(file_->GetBlock(nullptr, 3, 1, false))->UsedBytes(), 1);
  EXPECT_EQ(file_->ReadOperations(), readsBefore + 1);  // blocks 2 and 3 in one read
  EXPECT_EQ(ErrorOf([&] { file_->ReleaseBlock(file_->GetChainStart(nullptr, 5)); }), KORVEL_READERR);
}

// Ten blocks under the write lock make the cache grow. Once the lock is gone, trimming writes the
// changed blocks and brings both the count and the capacity back to four.
TEST_F(BlobCacheTest, TrimReleasesDownToTheConfiguredCount) {
  table_.writeLocked = true;
  AppendDirtyBlocks(*file_, 10);
  table_.writeLocked = false;
  struct {
    EngineRelease release;
    size_t capacity;
  } cases[] = {{EngineRelease::R312, 4}, {EngineRelease::R324, 4}};
  for (auto c : cases) {
    SetEngineRelease(c.release);
    file_->TrimBlockCache();
    EXPECT_EQ(file_->CachedBlockCount(), 4u);
    EXPECT_EQ(file_->CacheCapacity(), c.capacity);
  }
  EXPECT_FALSE(file_->FlushBlocks());  // trimming wrote what it had to release
  // A budget raised while the file is open counts at the next trim only under R324; under R312 the
  // capacity stays at four.
  table_.session.BlobBufferBytes = 8 * 512;
  SetEngineRelease(EngineRelease::R312);
  file_->TrimBlockCache();
  EXPECT_EQ(file_->CacheCapacity(), 4u);
  SetEngineRelease(EngineRelease::R324);
  file_->TrimBlockCache();
  EXPECT_EQ(file_->CacheCapacity(), 8u);
  // The release is set by a free function and not held by the fixture, so the last value set
  // outlives this test.
  SetEngineRelease(EngineRelease::R312);
}

}  // namespace

// With 10,000 cached blocks a flush writes the blocks changed since the last one, and
// only those, in ascending runs of consecutive blocks.
TEST_F(BlobFileTest, ALargeCacheWritesOnlyItsDirtyBlocksInAscendingRuns) {
  constexpr int kBlocks = 10000;
  table_.session.BlobBufferBytes = kBlocks * 512;
  table_.session.BlobBufferCount = kBlocks;
  korvel::testing::TWriteRecorder<TBlobFile> file(table_);
  file.Path = folder_.Win("LARGE.BLB");
  file.InMemory = true;
  file.SetBlockSize(512);
  file.CreateNew();
  AppendDirtyBlocks(file, kBlocks);
  ASSERT_TRUE(file.FlushBlocks());
  ASSERT_FALSE(file.FlushBlocks());
  ASSERT_EQ(file.CachedBlockCount(), static_cast<size_t>(kBlocks));

  // Changed out of order on purpose: the ascending runs 5 to 7, 2000 to 2001 and 9999 to 10000
  // must come from the flush, not from the order of use. Block 5 starts at 512 + 4 * 512 = 2560.
  for (int32_t n : {9999, 2001, 5, 10000, 2000, 6, 7}) {
    TBlockPin(file.GetBlock(nullptr, n, 1, false))->SetIdentifier(n);
  }
  TBlockPin(file.GetBlock(nullptr, 4000, 1, false));  // used, left clean
  TBlockPin pinned(file.GetBlock(nullptr, 8000, 1, false));
  pinned->SetIdentifier(8000);
  file.writes.clear();
  EXPECT_TRUE(file.FlushBlocks());
  using korvel::testing::TRecordedWrite;
  auto at = [](int32_t n) { return BlobBlockOffset(n, 512); };
  EXPECT_EQ(file.writes, (std::vector<TRecordedWrite>{{at(5), 3 * 512}, {at(2000), 2 * 512}, {at(9999), 2 * 512}}));
  file.writes.clear();
  // Block 8000 is still changed, but its pin keeps it from being written, so the flush has nothing
  // to do and returns false. Once the pin is dropped, the next flush writes it alone.
  EXPECT_FALSE(file.FlushBlocks());
  pinned.reset();
  EXPECT_TRUE(file.FlushBlocks());
  EXPECT_EQ(file.writes, (std::vector<TRecordedWrite>{{at(8000), 512}}));
  EXPECT_EQ(file.CachedBlockCount(), static_cast<size_t>(kBlocks));
}
