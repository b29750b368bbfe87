#pragma once
// TGatheredKeys: keys gathered for an index inside a transaction (TIndexHandle::GatherKey),
// held until they go into the tree together, sorted by their bytes.
//
// The gathered keys are those of the full-text index: (field, word, record) triples,
// where a few thousand words recur in every record and a record's keys come one after
// the other. So a key is kept as its head (every byte but the last four, the record
// identifier's), stored once for all the keys that share it, and the record it came
// with: the records are numbered as they come (a record: adds in a row with the same
// last bytes and slot, kept once), and each head lists the numbers of its records as
// the steps from one to the next, seven bits a byte (one byte as a rule). A key of a
// word that recurs takes about a byte instead of the key's 68, so the memory of a few
// hundred thousand whole keys holds millions: a bulk write's keys go into the tree in
// a few runs instead of dozens, and every run visits every leaf of the index (each
// visit unpacks the leaf and packs it again, and at a large index reads it back from
// the spill file).
//
// Sorting needs no comparison of keys: the distinct heads are sorted, and the keys of
// one head come in the order they were added, which is the order of their last bytes
// as a rule (records are appended with rising identifiers); a head whose keys did not
// come so has them sorted when its turn comes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/TPage.h"

namespace korvel {

class TGatheredKeys {
 public:
  explicit TGatheredKeys(int keyLength);

  // Keeps the key (keyLength bytes) for the record slot.
  void Add(const uint8_t* key, int32_t slot);
  size_t Size() const { return count_; }
  // What the gathered keys take (with what sorting them adds, a few bytes a head).
  size_t MemoryBytes() const;

  // Puts the keys in the order of their bytes, keys with equal bytes in the order they
  // were added, and starts handing them out from the first. Keys may still be added
  // after it (those handed out stay gathered until the keys are dropped).
  void Sort();
  // After Sort: the next key (a pointer valid until the call after next), with its
  // slot; nullptr after the last. Of keys with equal bytes only the first is handed
  // out, and of neighbours with different heads that `order` holds equal, the first:
  // inserting every key unless the index holds it would keep those.
  const uint8_t* Next(const TKeyOrder& order, int32_t& slot);

 private:
  // The last bytes and slot of the keys added in a row with them: a record's keys.
  struct TRecord {
    uint32_t tail;  // the last bytes, big-endian: ordered as their bytes
    int32_t slot;
  };
  // A head's records, as steps from one record number to the next in a chain of
  // chunks: each chunk's first four bytes name the chunk after it.
  struct THeadRecords {
    uint32_t first;
    uint32_t last;
    uint32_t used;        // step bytes written into the last chunk
    uint32_t lastRecord;  // the record the last step reached
  };
  static constexpr uint32_t kNoChunk = UINT32_MAX;
  static constexpr uint32_t kChunkBytes = 32;
  static constexpr uint32_t kChunkSteps = kChunkBytes - 4;
  static constexpr uint32_t kChunksPerBlock = 2048;  // 64 KiB blocks, never moved

  const uint8_t* HeadBytes(uint32_t head) const { return heads_.data() + size_t{head} * headLength_; }
  size_t HeadCount() const { return headRecords_.size(); }
  uint32_t FindOrAddHead(const uint8_t* head);
  void RehashHeads();
  size_t HashOfHead(const uint8_t* head) const;
  uint8_t* Chunk(uint32_t chunk) const {
    return blocks_[chunk / kChunksPerBlock].get() + size_t{chunk % kChunksPerBlock} * kChunkBytes;
  }
  uint32_t NewChunk();
  void PutStep(THeadRecords& records, uint32_t step);
  // Makes headRecordNumbers_ the head's records in the order of their last bytes.
  void TakeHead(uint32_t head);
  // Writes the key whole into the buffer handed out next.
  const uint8_t* Materialize(uint32_t head, uint32_t tail);

  size_t keyLength_;
  size_t headLength_;  // keyLength - tailLength
  size_t tailLength_;  // at most 4
  size_t count_ = 0;
  std::vector<uint8_t> heads_;
  std::vector<uint32_t> headTable_;  // head + 1 in each used place, 0 in a free one
  std::vector<THeadRecords> headRecords_;
  std::vector<TRecord> records_;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  uint32_t chunkCount_ = 0;

  // Handing out: the heads in the order of their bytes, the records of the head being
  // handed out, and the key handed out last.
  static constexpr uint32_t kNoHead = UINT32_MAX;
  std::vector<uint32_t> headOrder_;
  size_t nextHead_ = 0;
  uint32_t head_ = kNoHead;
  std::vector<uint32_t> headRecordNumbers_;
  size_t nextRecord_ = 0;
  uint32_t lastHead_ = kNoHead;
  uint32_t lastTail_ = 0;
  std::vector<uint8_t> buffers_[2];
  int buffer_ = 0;
  // The head each buffer holds (kNoHead: none yet).
  std::array<uint32_t, 2> bufferHeads_ = {kNoHead, kNoHead};
};

}  // namespace korvel
