#pragma once
// TGatheredKeys: keys gathered for an index inside a transaction (TIndexHandle::GatherKey),
// held until they go into the tree together, sorted by their bytes.
//
// The gathered keys are those of the full-text index: (field, word, record) triples,
// where a few thousand words recur in every record. So a key is kept as its head (every
// byte but the last four, the record identifier's) stored once for all the keys that
// share it, and its last four bytes beside the record slot: 12 bytes a key instead of
// the key's 68. The memory whole keys took then holds eight times as many, and every
// leaf the keys go into is visited that many times less often (each visit unpacks the
// leaf and packs it again, and at a large index reads it back from the spill file).
//
// Sorting needs no comparison of keys: the distinct heads are sorted, the keys counted
// into their heads' places, and the keys of one head come in the order they were added,
// which is the order of their last bytes as a rule (records are appended with rising
// identifiers); a head whose keys did not come so has them sorted.

#include <cstddef>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/storage/TPage.h"

namespace korvel {

class TGatheredKeys {
 public:
  // Room for `bound` keys is taken at once (only what the keys fill is touched): a
  // list grown step by step would hold up to twice its keys' bytes while it copies them.
  TGatheredKeys(int keyLength, size_t bound);

  // Keeps the key (keyLength bytes) for the record slot.
  void Add(const uint8_t* key, int32_t slot);
  size_t Size() const { return keys_.size(); }
  // What the gathered keys take, with what sorting them adds.
  size_t MemoryBytes() const;

  // Puts the keys in the order of their bytes, keys with equal bytes in the order they
  // were added, and starts handing them out from the first.
  void Sort();
  // After Sort: the next key (a pointer valid until the call after next), with its
  // slot; nullptr after the last. Of keys with equal bytes only the first is handed
  // out, and of neighbours with different heads that `order` holds equal, the first:
  // inserting every key unless the index holds it would keep those.
  const uint8_t* Next(const TKeyOrder& order, int32_t& slot);

 private:
  struct TKey {
    uint32_t head;  // index of the head
    uint32_t tail;  // the last bytes, big-endian: ordered as their bytes
    int32_t slot;
  };
  const uint8_t* HeadBytes(uint32_t head) const { return heads_.data() + size_t{head} * headLength_; }
  uint32_t FindOrAddHead(const uint8_t* head);
  void RehashHeads();
  size_t HashOfHead(const uint8_t* head) const;
  // Writes the key whole into the buffer handed out next.
  const uint8_t* Materialize(const TKey& key);

  size_t keyLength_;
  size_t headLength_;  // keyLength - tailLength
  size_t tailLength_;  // at most 4
  std::vector<uint8_t> heads_;
  std::vector<uint32_t> headTable_;  // head + 1 in each used place, 0 in a free one
  std::vector<TKey> keys_;
  std::vector<uint32_t> sorted_;  // keys in order
  size_t next_ = 0;
  const TKey* last_ = nullptr;  // the key handed out last
  std::vector<uint8_t> buffers_[2];
  int buffer_ = 0;
  // The head each buffer holds (kNoHead: none yet).
  static constexpr uint32_t kNoHead = UINT32_MAX;
  std::array<uint32_t, 2> bufferHeads_ = {kNoHead, kNoHead};
};

}  // namespace korvel
