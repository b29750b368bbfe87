#pragma once
// TIndexKeyRun: the keys of many records gathered for one index that is being built
// (a new index, an index rebuilt in place, the indexes of a table a restructure fills),
// then sorted in the index's order. Handed out in that order they fill the tree from
// its right edge, one key after the other, instead of taking one descent from the root
// per key; and a key that a unique index would meet twice is found in the sorted run,
// without a search of the tree. The run of a unique index whose records come one by
// one answers, as each comes, whether it holds the record's key already, as the index
// filled record by record would.

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/storage/TPage.h"

namespace korvel {

// The hash of a key of up to eight bytes: every byte moves the low bits a hash table
// takes its place from (keys that differ only in their last bytes, such as a group
// followed by a number, spread as well as any).
size_t HashOfShortKey(const uint8_t* key, size_t length);

class TIndexKeyRun {
 public:
  explicit TIndexKeyRun(int keyLength) : keyLength_(static_cast<size_t>(keyLength)), held_(TEntryOrder{this}) {}
  // The held keys' order refers to the run itself: a moved run orders them anew.
  TIndexKeyRun(TIndexKeyRun&& other);
  TIndexKeyRun& operator=(TIndexKeyRun&&) = delete;

  // Room for that many keys, taken at once: a run grown step by step would hold up to
  // twice its keys' bytes while it copies them over.
  void Reserve(size_t count);
  // Keeps the key (keyLength bytes) of a record slot; slots come in ascending order.
  void Add(const uint8_t* key, int32_t slot);
  size_t Size() const { return slots_.size(); }
  // Room (at least `bytes`) for the key of a record that is checked against the run
  // before it is added; AddChecked then keeps that key for the record's slot.
  uint8_t* CheckedKey(size_t bytes) {
    if (checked_.size() < bytes) checked_.resize(bytes);
    return checked_.data();
  }
  void AddChecked(int32_t slot) { Add(checked_.data(), slot); }

  // From now on the run keeps track of the keys added under the index's order, for
  // HoldsEqual: a unique index's run, set before the first key.
  void RefuseRepeats(const TKeyOrder& order) { refusing_ = &order; }
  // After RefuseRepeats: whether a key equal to this one in the index's order was added.
  // While the keys come ascending (a table copied in its key order) one comparison with
  // the last answers most; keys out of order are kept from then on in a hash table
  // where equal keys have equal bytes, else in a search tree.
  bool HoldsEqual(const uint8_t* key) const;

  // Sorts the keys in the index's order, equal keys by slot, and starts handing them
  // out from the first.
  void Sort(const TKeyOrder& order);
  // Sorts the keys so that keys with equal bytes lie together (the one added first
  // first) and keys that share their first sixteen bytes follow each other, ordered by
  // their last eight; and starts handing them out from the first. For keys that go
  // into a tree one after the other, where only neighbours matter: much quicker than
  // the index's order, and where that differs, only fewer keys fall where the one
  // before them went.
  void SortForNeighbours();
  // After Sort: hands out only the first of keys that are equal in the index's order
  // (the one added first), as inserting each key unless the index holds it would.
  void DropRepeats(const TKeyOrder& order);
  // After Sort: the lowest slot whose key a lower slot has already, i.e. the slot at
  // which adding the keys one by one in slot order would first meet a key twice; 0
  // when every key is distinct.
  int32_t FirstRepeatSlot(const TKeyOrder& order) const;
  // After Sort: the next key in order, with its slot; nullptr after the last.
  const uint8_t* Next(int32_t& slot);

 private:
  const uint8_t* KeyAt(uint32_t entry) const { return keys_.data() + entry * keyLength_; }
  void SortByLeadingBytes();
  uint64_t LeadingBytes(const uint8_t* key, size_t from) const;

  // Orders entries of the run, and an entry against a key being looked for.
  struct TEntryOrder {
    using is_transparent = void;
    const TIndexKeyRun* run;
    bool operator()(uint32_t a, uint32_t b) const { return Compare(run->KeyAt(a), run->KeyAt(b)) < 0; }
    bool operator()(uint32_t a, const uint8_t* key) const { return Compare(run->KeyAt(a), key) < 0; }
    bool operator()(const uint8_t* key, uint32_t b) const { return Compare(key, run->KeyAt(b)) < 0; }
    int Compare(const uint8_t* a, const uint8_t* b) const { return run->refusing_->CompareKeys(a, b); }
  };

  // The hash table of entries, for an order whose equal keys have equal bytes.
  size_t HashOf(const uint8_t* key) const;
  void HashEntry(uint32_t entry);
  bool HashHolds(const uint8_t* key) const;

  size_t keyLength_;
  std::vector<uint8_t> keys_;
  std::vector<int32_t> slots_;
  std::vector<uint32_t> sorted_;  // entries in key order
  size_t next_ = 0;
  const TKeyOrder* refusing_ = nullptr;  // set by RefuseRepeats
  bool ascending_ = true;                // every key so far above the one before
  std::set<uint32_t, TEntryOrder> held_;  // every entry, once the keys stopped ascending
  // Or, hashed: entry + 1 in each used place, 0 in a free one; at most half are used.
  std::vector<uint32_t> hashed_;
  std::vector<uint8_t> checked_;  // see CheckedKey
};

}  // namespace korvel
