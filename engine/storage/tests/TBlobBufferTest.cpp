#include "engine/storage/TBlobBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "BlobTestFixture.h"
#include "engine/base/TableCipher.h"

using namespace korvel;
using namespace korvel::blobtests;

namespace {

class BlobBufferTest : public BlobFileTest {
 protected:
  // Saves a value of the given bytes as a new chain; returns its first block.
  int32_t SaveValue(const std::vector<uint8_t>& bytes, int32_t identifier, int32_t firstBlock = 0) {
    TBlobBuffer buffer(cursor_);
    buffer.SetBlobIdentifier(identifier);
    buffer.SetFirstBlock(firstBlock);
    buffer.SetSize(static_cast<int32_t>(bytes.size()));
    std::memcpy(buffer.Data(), bytes.data(), bytes.size());
    buffer.Save();
    EXPECT_FALSE(buffer.Modified());
    return buffer.FirstBlock();
  }
  std::vector<uint8_t> LoadValue(int32_t firstBlock, int32_t identifier) {
    TBlobBuffer buffer(cursor_);
    buffer.SetBlobIdentifier(identifier);
    buffer.SetFirstBlock(firstBlock);
    buffer.Load();
    EXPECT_FALSE(buffer.Modified());
    return {buffer.Data(), buffer.Data() + buffer.Size()};
  }
  TBlockHeader StoredBlockHeader(int32_t number) {
    std::vector<uint8_t> bytes = FileBytes();
    uint8_t header[18];
    std::memcpy(header, bytes.data() + BlobBlockOffset(number, 512), 18);
    if (table_.encrypted) DecipherBlock(header, 18, kDataSeedPair);
    return TBlockHeader::Decode(header);
  }
  TBlockHeader CachedBlockHeader(int32_t number) {
    TBlockPin block(file_->GetBlock(nullptr, number, 1, false));
    return TBlockHeader{block->Prior(), block->Next(), block->UsedBytes(), block->Identifier(), block->TotalSize()};
  }

  BlobTestCursor cursor_{nullptr};

  void SetUp() override {
    BlobFileTest::SetUp();
    cursor_ = BlobTestCursor(file_.get());
  }

  // Replaces the file with a new empty one made as the fixture's settings now say, and
  // the cursor with one over it.
  void NewFile() {
    file_ = MakeFile();
    file_->CreateNew();
    cursor_ = BlobTestCursor(file_.get());
  }
};

TEST_F(BlobBufferTest, ThousandBytesTakeThreeChainedBlocks) {
  std::vector<uint8_t> value = Pattern(1000);
  int32_t first = SaveValue(value, 5);
  EXPECT_EQ(first, 1);
  Flush();

  struct {
    int32_t number, prior, next, used, total;
  } expected[] = {{1, 0, 2, 494, 1000}, {2, 1, 3, 494, 0}, {3, 2, 0, 12, 0}};
  for (const auto& e : expected) {
    TBlockHeader h = StoredBlockHeader(e.number);
    EXPECT_EQ(h.prior, e.prior) << e.number;
    EXPECT_EQ(h.next, e.next) << e.number;
    EXPECT_EQ(h.usedBytes, e.used) << e.number;
    EXPECT_EQ(h.identifier, 5) << e.number;
    EXPECT_EQ(h.totalSize, e.total) << e.number;
  }
  std::vector<uint8_t> bytes = FileBytes();
  EXPECT_EQ(bytes.size(), 512u + 3 * 512);
  EXPECT_EQ(bytes[13], 4);  // block counter
  EXPECT_TRUE(std::equal(value.begin(), value.begin() + 494, bytes.begin() + 512 + 18));
  EXPECT_TRUE(std::equal(value.begin() + 988, value.end(), bytes.begin() + 512 + 2 * 512 + 18));

  Reopen();
  EXPECT_EQ(LoadValue(first, 5), value);
  // The first block with the two after it, in one read.
  EXPECT_EQ(file_->ReadOperations(), 1);
  EXPECT_EQ(file_->BlockReads(), 3);
}

// The first read of a value takes blocks ahead of its chain only while the values are
// read in file order: then a few wide reads serve them all; in any other order each
// value takes one read of the small window (four blocks), its own three and one more.
TEST_F(BlobBufferTest, AChainStartReadsAheadOnlyWhileTheValuesFollowOneAnother) {
  constexpr int32_t kValues = 40;  // 1000 bytes each: three blocks, 120 in all, twice the cache
  std::vector<int32_t> firsts;
  for (int32_t i = 0; i < kValues; ++i) firsts.push_back(SaveValue(Pattern(1000, static_cast<uint8_t>(i)), i + 1));
  const auto inOrder = [](int32_t step) {
    std::vector<int32_t> order;
    for (int32_t i = 0; i < kValues; ++i) order.push_back((i * step) % kValues);
    return order;
  };
  std::vector<int32_t> reversed = inOrder(1);
  std::reverse(reversed.begin(), reversed.end());
  const struct {
    const char* name;
    std::vector<int32_t> order;
    int64_t maxReads, maxBlockReads;
  } cases[] = {
      {"file order", inOrder(1), 12, 3 * kValues},
      {"every seventh", inOrder(7), kValues, 4 * kValues},
      {"backwards", reversed, kValues, 4 * kValues},
  };
  for (const auto& c : cases) {
    Reopen();
    for (int32_t i : c.order) {
      ASSERT_EQ(LoadValue(firsts[i], i + 1), Pattern(1000, static_cast<uint8_t>(i))) << c.name << " " << i;
    }
    EXPECT_LE(file_->ReadOperations(), c.maxReads) << c.name;
    EXPECT_LE(file_->BlockReads(), c.maxBlockReads) << c.name;
  }
}

// Values read in file order are read once: the blocks read ahead for them are kept as
// the bytes read, not made cache objects, so a scan leaves the blocks the cache held
// where they were, and reads up to 256 KB at a time whatever the cache holds.
TEST_F(BlobBufferTest, ValuesReadInFileOrderLeaveTheCachedBlocksCached) {
  constexpr int32_t kValues = 100;  // 1000 bytes each: three blocks, 300 in all, far past the cache
  std::vector<int32_t> firsts;
  for (int32_t i = 0; i < kValues; ++i) firsts.push_back(SaveValue(Pattern(1000, static_cast<uint8_t>(i)), i + 1));
  Reopen();
  const int32_t kept = firsts.back() + 2;  // the last value's last block
  TBlockPin(file_->GetBlock(nullptr, kept, 1, false));
  for (int32_t i = 0; i < kValues; ++i) {
    ASSERT_EQ(LoadValue(firsts[i], i + 1), Pattern(1000, static_cast<uint8_t>(i))) << i;
  }
  // Windows of 4, 8, 16, 32, 64, 128, then 256 blocks, and the rest of a chain a
  // window cut; only the reads before the order showed are cached.
  EXPECT_LE(file_->ReadOperations(), 14);
  EXPECT_LE(file_->CachedBlockCount(), 1u + 6);
  const int64_t reads = file_->BlockReads();
  TBlockPin(file_->GetBlock(nullptr, kept, 1, false));
  EXPECT_EQ(file_->BlockReads(), reads);
}

// The bytes read ahead stand for the file's blocks only until this file writes or
// drops its blocks: a block written since, then pushed out of the cache, and a block
// another writer changed, once the change check dropped the cache, read as the file
// now holds them.
TEST_F(BlobBufferTest, BytesReadAheadGiveWayToWritesAndDroppedBlocks) {
  for (const bool ownWrite : {true, false}) {
    NewFile();
    std::vector<int32_t> firsts;
    for (int32_t i = 0; i < 40; ++i) firsts.push_back(SaveValue(Pattern(100, static_cast<uint8_t>(i)), i + 1));
    Reopen();
    // The last window read is blocks 29 to 40.
    for (int32_t i = 0; i < 30; ++i) ASSERT_EQ(LoadValue(firsts[i], i + 1), Pattern(100, static_cast<uint8_t>(i)));
    const int32_t changed = firsts[30];  // read ahead, not yet asked for
    const std::vector<uint8_t> now = Pattern(100, 200);
    if (ownWrite) {
      SaveValue(now, 31, changed);
      Flush();
      // A value of 70 blocks takes the cache over, the written block first.
      SaveValue(Pattern(70 * 494), 99);
    } else {
      PatchFile(BlobBlockOffset(changed, 512) + 18, now);
      file_->DropBlocks();  // what the table's change check does
    }
    EXPECT_EQ(LoadValue(changed, 31), now) << (ownWrite ? "own write" : "another writer");
    EXPECT_EQ(LoadValue(firsts[31], 32), Pattern(100, 31)) << (ownWrite ? "own write" : "another writer");
  }
}

// A block changed in the cache and not yet written reads as changed, though the bytes
// read ahead still hold it as the file does.
TEST_F(BlobBufferTest, AChangedBlockReadsAsChangedBeforeItIsWritten) {
  std::vector<int32_t> firsts;
  for (int32_t i = 0; i < 40; ++i) firsts.push_back(SaveValue(Pattern(100, static_cast<uint8_t>(i)), i + 1));
  Reopen();
  for (int32_t i = 0; i < 30; ++i) ASSERT_EQ(LoadValue(firsts[i], i + 1), Pattern(100, static_cast<uint8_t>(i)));
  SaveValue(Pattern(100, 200), 31, firsts[30]);
  EXPECT_EQ(LoadValue(firsts[30], 31), Pattern(100, 200));
}

TEST_F(BlobBufferTest, InMemoryFileKeepsItsValuesBetweenOpens) {
  inMemory_ = true;
  NewFile();
  std::vector<uint8_t> value = Pattern(1000, 3);
  int32_t first = SaveValue(value, 2);
  Reopen();
  EXPECT_EQ(FileBytes().size(), 512u + 3 * 512);
  EXPECT_EQ(LoadValue(first, 2), value);
}

TEST_F(BlobBufferTest, EncryptedFileRoundTrips) {
  table_.encrypted = true;
  std::vector<uint8_t> value = Pattern(700, 9);
  int32_t first = SaveValue(value, 8);
  Reopen();
  EXPECT_EQ(StoredBlockHeader(1).totalSize, 700);
  std::vector<uint8_t> bytes = FileBytes();
  EXPECT_FALSE(std::equal(value.begin(), value.begin() + 100, bytes.begin() + 512 + 18));
  EXPECT_EQ(LoadValue(first, 8), value);
}

TEST_F(BlobBufferTest, ShrinkingRewriteFreesTheSurplusLastFreedFirst) {
  int32_t first = SaveValue(Pattern(1400), 5);  // blocks 1, 2, 3
  std::vector<uint8_t> shorter = Pattern(300, 4);
  EXPECT_EQ(SaveValue(shorter, 6, first), first);
  EXPECT_EQ(CachedBlockHeader(1).next, 0);
  EXPECT_EQ(CachedBlockHeader(1).totalSize, 300);
  // Blocks 2 then 3 were freed: 3 heads the list and leads to 2.
  EXPECT_EQ(file_->FreeBlockHead(), 3);
  EXPECT_EQ(CachedBlockHeader(3).next, 2);
  EXPECT_EQ(LoadValue(first, 6), shorter);

  std::vector<TBlock*> allocated;
  for (int i = 0; i < 3; ++i) allocated.push_back(file_->AllocateBlock(nullptr));
  EXPECT_EQ(allocated[0]->Number(), 3);
  EXPECT_EQ(allocated[1]->Number(), 2);
  EXPECT_EQ(allocated[2]->Number(), 4);
  for (TBlock* b : allocated) {
    EXPECT_EQ(b->Next(), 0);
    EXPECT_EQ(b->UsedBytes(), 0);
    EXPECT_FALSE(b->Dirty());
    file_->ReleaseBlock(b);
  }
  EXPECT_EQ(file_->FreeBlockHead(), 0);
}

TEST_F(BlobBufferTest, GrowingRewriteKeepsItsBlocksAndAppends) {
  int32_t other = SaveValue(Pattern(100), 1);    // block 1
  int32_t first = SaveValue(Pattern(600), 2);    // blocks 2, 3
  std::vector<uint8_t> longer = Pattern(1200, 3);
  EXPECT_EQ(SaveValue(longer, 3, first), first);  // 2, 3, then 4
  EXPECT_EQ(CachedBlockHeader(3).next, 4);
  EXPECT_EQ(CachedBlockHeader(4).prior, 3);
  Reopen();
  EXPECT_EQ(LoadValue(first, 3), longer);
  EXPECT_EQ(LoadValue(other, 1), Pattern(100));
}

TEST_F(BlobBufferTest, AnotherIdentifierInTheBlocksMeansRewritten) {
  int32_t first = SaveValue(Pattern(1000), 5);
  EXPECT_EQ(ErrorOf([&] { LoadValue(first, 4); }), KORVEL_KEYORRECDELETED);
  // A later block of the chain owned by another value.
  TBlockPin(file_->GetBlock(nullptr, 3, 1, false))->SetIdentifier(9);
  EXPECT_EQ(ErrorOf([&] { LoadValue(first, 5); }), KORVEL_KEYORRECDELETED);
}

TEST_F(BlobBufferTest, ChainLoopsAreCorrupt) {
  struct Case {
    const char* what;
    int32_t block, next;
  } cases[] = {{"block into itself", 2, 2}, {"back to the first block", 2, 1}};
  for (const Case& c : cases) {
    NewFile();
    int32_t first = SaveValue(Pattern(1400), 5);  // blocks 1, 2, 3
    TBlockPin(file_->GetBlock(nullptr, c.block, 1, false))->SetNext(c.next);
    EXPECT_EQ(ErrorOf([&] { LoadValue(first, 5); }), KORVEL_MEMOCORRUPT) << c.what;
    int32_t chain = first;
    EXPECT_EQ(ErrorOf([&] { file_->FreeChain(nullptr, chain, false, 5); }), KORVEL_MEMOCORRUPT) << c.what;
    // No block went onto the free list twice: walking it ends.
    std::set<int32_t> freeBlocks;
    for (int32_t n = file_->FreeBlockHead(); n != 0; n = CachedBlockHeader(n).next) {
      ASSERT_TRUE(freeBlocks.insert(n).second) << c.what;
    }
  }
}

// A reader's own bytes take the chain as a buffer loads it: grown only when smaller,
// and a chain that comes back to a block it passed long before is damage either way.
TEST_F(BlobBufferTest, AStoredReadGivesTheBytesAndErrorsOfALoad) {
  const std::vector<uint8_t> value = Pattern(19700);  // blocks 1 to 40
  const int32_t first = SaveValue(value, 5);
  std::vector<uint8_t> read(25000, 0xAB);
  EXPECT_EQ(TBlobBuffer::LoadStored(cursor_, first, 5, read), 19700);
  ASSERT_EQ(read.size(), 25000u);
  EXPECT_TRUE(std::equal(value.begin(), value.end(), read.begin()));
  EXPECT_EQ(read[19700], 0xAB);
  std::vector<uint8_t> small;
  EXPECT_EQ(TBlobBuffer::LoadStored(cursor_, first, 5, small), 19700);
  EXPECT_EQ(small, value);
  EXPECT_EQ(LoadValue(first, 5), value);
  EXPECT_EQ(ErrorOf([&] { TBlobBuffer::LoadStored(cursor_, first, 6, small); }), KORVEL_KEYORRECDELETED);
  // Back from the 36th block to the 3rd: past the numbers a short chain keeps in place.
  TBlockPin(file_->GetBlock(nullptr, 36, 1, false))->SetNext(3);
  EXPECT_EQ(ErrorOf([&] { LoadValue(first, 5); }), KORVEL_MEMOCORRUPT);
  EXPECT_EQ(ErrorOf([&] { TBlobBuffer::LoadStored(cursor_, first, 5, small); }), KORVEL_MEMOCORRUPT);
}

TEST_F(BlobBufferTest, AFreeListThatLoopsIsCorruptWhenSaving) {
  int32_t first = SaveValue(Pattern(1400), 5);  // blocks 1, 2, 3
  file_->FreeChain(nullptr, first, true, 5);     // free list 3, 2, 1
  TBlockPin(file_->GetBlock(nullptr, 1, 1, false))->SetNext(3);
  // Five blocks would take 3, 2, 1 and then 3 again: the value would run into itself.
  EXPECT_EQ(ErrorOf([&] { SaveValue(Pattern(2400), 6); }), KORVEL_MEMOCORRUPT);
  for (int32_t n = 1; n <= file_->LastBlockNumber(); ++n) {
    TBlockPin block(file_->GetBlock(nullptr, n, 1, false));
    EXPECT_EQ(block->PinCount(), 1) << n;
    EXPECT_NE(block->Next(), n) << n;
  }
}

// A rewrite over a long chain that comes back to a block it passed long before: past
// the numbers a short chain keeps in place, the save still finds the loop, whether the
// new value runs into it or the old chain's surplus starts with it.
TEST_F(BlobBufferTest, ARewriteOverALongChainThatLoopsIsCorrupt) {
  struct Case {
    const char* what;
    int32_t block, newBytes;
  } cases[] = {{"value runs into the loop", 36, 19700}, {"surplus starts in the chain", 35, 35 * 494}};
  for (const Case& c : cases) {
    NewFile();
    const int32_t first = SaveValue(Pattern(19700), 5);  // blocks 1 to 40
    TBlockPin(file_->GetBlock(nullptr, c.block, 1, false))->SetNext(3);
    EXPECT_EQ(ErrorOf([&] { SaveValue(Pattern(c.newBytes, 2), 6, first); }), KORVEL_MEMOCORRUPT) << c.what;
  }
}

TEST_F(BlobBufferTest, ChainNumbersOutOfRangeAreCorrupt) {
  int32_t first = SaveValue(Pattern(1000), 5);
  TBlockPin(file_->GetBlock(nullptr, 2, 1, false))->SetNext(99);
  EXPECT_EQ(ErrorOf([&] { LoadValue(first, 5); }), KORVEL_MEMOCORRUPT);
  EXPECT_EQ(GetErrorContext(kContextTable), "Cadres");
  EXPECT_EQ(GetErrorContext(kContextDatabase), "db");
  EXPECT_EQ(ErrorOf([&] { file_->GetBlock(nullptr, 0, 1, false); }), KORVEL_MEMOCORRUPT);
}

TEST_F(BlobBufferTest, ChainShorterThanItsSizeEndsPrematurely) {
  int32_t first = SaveValue(Pattern(1000), 5);
  {
    TBlockPin block(file_->GetBlock(nullptr, 2, 1, false));
    block->SetNext(0);
  }
  EXPECT_EQ(ErrorOf([&] { LoadValue(first, 5); }), KORVEL_ENDOFBLOB);
  // A size beyond what the whole file holds ends the same way, without taking memory for it.
  TBlockPin(file_->GetBlock(nullptr, first, 1, false))->SetTotalSize(0x7FFFFFFF);
  EXPECT_EQ(ErrorOf([&] { LoadValue(first, 5); }), KORVEL_ENDOFBLOB);
}

TEST_F(BlobBufferTest, FreeChainChecksOrRepairsTheOwner) {
  int32_t first = SaveValue(Pattern(1000), 5);
  int32_t chain = first;
  EXPECT_EQ(ErrorOf([&] { file_->FreeChain(nullptr, chain, false, 6); }), KORVEL_MEMOCORRUPT);
  EXPECT_EQ(chain, first);
  file_->FreeChain(nullptr, chain, true, 6);
  EXPECT_EQ(chain, 0);
  EXPECT_EQ(file_->FreeBlockHead(), 3);
  EXPECT_EQ(CachedBlockHeader(3).next, 2);
  EXPECT_EQ(CachedBlockHeader(2).next, 1);
  EXPECT_EQ(CachedBlockHeader(1).next, 0);
  EXPECT_EQ(CachedBlockHeader(1).identifier, 6);
}

TEST_F(BlobBufferTest, EmptyValueHasNoBlocks) {
  TBlobBuffer buffer(cursor_);
  buffer.Save();
  EXPECT_EQ(buffer.FirstBlock(), 0);
  EXPECT_EQ(file_->LastBlockNumber(), 0);

  buffer.SetSize(20);
  EXPECT_TRUE(buffer.Modified());
  buffer.Save();
  EXPECT_EQ(buffer.FirstBlock(), 1);
  buffer.FreeBlocks();
  EXPECT_EQ(buffer.FirstBlock(), 0);
  EXPECT_EQ(file_->FreeBlockHead(), 1);
}

TEST_F(BlobBufferTest, LoadStartsAgainAfterTheCursorResynchronised) {
  std::vector<uint8_t> value = Pattern(1000);
  int32_t first = SaveValue(value, 5);
  Reopen();
  int changes = 1;
  cursor_.onResync = [&] {
    if (changes == 0) return false;
    --changes;
    file_->DropBlocks();  // what the table's change check does
    return true;
  };
  EXPECT_EQ(LoadValue(first, 5), value);
  EXPECT_EQ(cursor_.resyncCalls, 2);  // refused once, then blocks 1-3

  table_.session.SetStrictChangeDetection(true);
  file_->DropBlocks();
  cursor_.resyncCalls = 0;
  EXPECT_EQ(LoadValue(first, 5), value);
  EXPECT_EQ(cursor_.resyncCalls, 0);
}

TEST_F(BlobBufferTest, RemoteCursorSendsInsteadOfWriting) {
  cursor_.remote = true;
  TBlobBuffer buffer(cursor_);
  buffer.SetRemoteHandle(17);
  buffer.SetSize(3);
  buffer.Data()[1] = 0xFE;
  buffer.Save();
  EXPECT_EQ(cursor_.sentHandle, 17);
  EXPECT_EQ(cursor_.sentBytes, (std::vector<uint8_t>{0, 0xFE, 0}));
  EXPECT_FALSE(buffer.Modified());
  buffer.FreeBlocks();
  EXPECT_EQ(cursor_.sentFreeSize, 3);
  EXPECT_EQ(file_->LastBlockNumber(), 0);
}

TEST_F(BlobBufferTest, SizeCopiesAndOpenCount) {
  TBlobBuffer buffer(cursor_);
  buffer.SetSize(4);
  buffer.Data()[3] = 7;
  buffer.KeepLoadedCopy();
  buffer.SetSize(2);
  buffer.SetSize(5);
  EXPECT_EQ(std::vector<uint8_t>(buffer.Data(), buffer.Data() + 5), (std::vector<uint8_t>(5, 0)));
  ASSERT_EQ(buffer.LoadedSize(), 4);
  EXPECT_EQ(buffer.LoadedData()[3], 7);
  buffer.SetModified(false);
  buffer.SetSize(5);
  EXPECT_FALSE(buffer.Modified());
  buffer.LowerOpenCount();
  EXPECT_EQ(buffer.OpenCount(), 0);
  buffer.RaiseOpenCount();
  EXPECT_EQ(buffer.OpenCount(), 1);
}

}  // namespace
