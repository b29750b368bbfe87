#pragma once
// TPage: one 4096-byte page of an index file in memory, and its byte layout on disk.
//
// Page on disk (integers little-endian):
//   0   1     page type: 0 root branch, 1 branch, 2 leaf, 3 root that is the only leaf,
//             4 full-text parameter page
//   1   2     number of entries (0 for a freed page)
//   3   4     prior page at the same level, 0 for none
//   7   4     next page at the same level; of a freed page the next free page; of a
//             parameter page the next parameter page
//   11  2     packed size of the entries (compressed leaves only, else 0)
//   13  4083  entries packed without gaps, the rest zero
//
// Entries, with k the key length of the index:
//   branch with counts       key (k), child page (4), leaf entries below the child (4)
//   branch without counts    key (k), child page (4)       ("Sys Text", no-count indexes)
//   leaf, compression 0      key (k), record slot (4)
//   leaf, compression 1      L, key bytes L..k-1, record slot
//   leaf, compression 2      T, key bytes 0..k-T-1, record slot                (unique)
//                            T, key bytes 0..k-T-5, last 4 key bytes, record slot
//   leaf, compression 3      L, T, key bytes L..k-T-1, record slot  (unique or k-L < 5)
//                            L, T, key bytes L..k-T-5, last 4 key bytes, record slot
// L counts the leading bytes shared with the previous key (0 in the first entry), T the
// zero bytes that end the key (of a non-unique key: that end just before its 4-byte
// record identifier); both at most 254.
//
// In memory every entry is a fixed-size slot of k + 10 bytes: the full key, the child
// page or record slot (4), the subtree count (4), L (1) and T (1). Entries are numbered
// from 1. On a compressed leaf L and T of every slot and the packed size are kept in
// step with the keys by every change of the entries. A compressed leaf that nobody uses
// may be held as its packed entries instead (HoldPacked).

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/base/TRecordsBitmap.h"
#include "engine/storage/TPageArea.h"

namespace korvel {

constexpr int kIndexPageSize = 4096;
constexpr int kPageHeaderSize = 13;
constexpr int kPageEntryArea = kIndexPageSize - kPageHeaderSize;  // 4083

enum TPageType : uint8_t {
  kRootBranchPage = 0,
  kBranchPage = 1,
  kLeafPage = 2,
  kRootLeafPage = 3,
  kParameterPage = 4,
};

enum TLeafCompression : uint8_t {
  kCompressNone = 0,
  kCompressLeading = 1,
  kCompressTrailing = 2,
  kCompressFull = 3,
};

// The index properties a page needs, copied from the descriptor when it is bound.
struct TPageFormat {
  uint16_t KeyLength = 0;
  bool Descending = false;
  bool Unique = false;
  bool NoCount = false;  // branches carry no subtree counts
  uint8_t Compression = kCompressNone;
};

// The order of two keys of one index (-1, 0, 1), as its key order (TCursorIndex) gives it.
class TKeyOrder {
 public:
  virtual ~TKeyOrder() = default;
  virtual int CompareKeys(const uint8_t* a, const uint8_t* b) const = 0;
  // As CompareKeys, and in `deciding` how many leading bytes of `a` decide the answer:
  // every key whose first `deciding` bytes are those of `a` compares to `b` as `a`
  // does. A scan of packed entries, each sharing its leading bytes with the key before
  // it, compares only the keys that differ from the one before within those bytes.
  // An order that cannot tell names more bytes than any key has.
  virtual int CompareKeysDeciding(const uint8_t* a, const uint8_t* b, int& deciding) const {
    deciding = kIndexPageSize;
    return CompareKeys(a, b);
  }
  // Whether two keys are equal in this order only when their bytes are.
  virtual bool EqualKeysHaveEqualBytes() const { return false; }
  // Whether keys are ordered as their bytes, unsigned, from the first.
  virtual bool OrdersAsAscendingBytes() const { return false; }
  // The leading bytes after which two keys equal in them are ordered as the bytes that
  // follow, unsigned, from the first that differs; more than any key has where no
  // number of bytes does. An append of ascending keys tells from one scan of the bytes
  // a key shares with the last both its order and its packing.
  virtual int BytesDecideAfter() const { return kIndexPageSize; }
};

class TPage {
 public:
  // Binding to an index (done by the page cache).
  int32_t Number = 0;
  uint8_t IndexNumber = 0;
  TPageFormat Format;
  std::string_view TableName;  // error context

  // Cache state.
  bool Dirty = false;
  int32_t PinCount = 0;
  bool Freed = false;
  // What the page's cache counts it at (MemoryBytes when last measured); 0 while no
  // cache counts it.
  size_t CountedBytes = 0;
  // When its file last handed the page out (by the file's count of hand-outs); 0 since
  // it was bound.
  uint64_t HandedOutAt = 0;

  // Header fields.
  uint8_t Type = kRootBranchPage;
  int32_t Count = 0;
  int32_t Prior = 0;
  int32_t Next = 0;
  int32_t PackedSize = 0;

  void Bind(int32_t number, uint8_t indexNumber, const TPageFormat& format);

  bool IsLeaf() const { return Type == kLeafPage || Type == kRootLeafPage; }
  bool IsRoot() const { return Type == kRootBranchPage || Type == kRootLeafPage; }
  bool IsCompressedLeaf() const { return IsLeaf() && Format.Compression != kCompressNone; }
  bool KeepsCounts() const { return !IsLeaf() && !Format.NoCount; }

  // Entries that fit the 4083 bytes; a compressed leaf has no fixed capacity (0).
  int Capacity() const;
  bool IsOverfull() const;
  bool IsUnderfull() const;

  // Recomputes L and T of every slot and the packed size (0 unless compressed leaf).
  void ComputePackedSize();

  // From / into a 4096-byte page image (already deciphered / not yet enciphered).
  // Load with `newPage` takes only the header. A malformed image raises 8965. With
  // `keepPacked` a compressed leaf is held as its packed entries (HeldPacked).
  void Load(const uint8_t* buffer, bool newPage, bool keepPacked = false);
  // A compressed leaf packed above 4083 bytes raises 8965.
  void Store(uint8_t* buffer);
  // Whether the page knows which of its entries changed since its image last reached
  // its file (NoteWritten), so that StoreChangedEntries can be given that image.
  bool KnowsChangedEntries() const;
  // `buffer` holds the page's image as it last reached its file: rewrites the header,
  // moves the entries that moved since in one block, packs the entries changed since
  // and zeroes the entries it no longer holds, giving the bytes Store gives without
  // packing the entries that stayed. A flush of one key changes one or two entries of
  // a page holding hundreds. Returns where in the image it wrote entry bytes (the
  // header's 13 it rewrites always): every other byte is the one the buffer held.
  struct TStoredStretch {
    int Start = 0;  // offsets in the page image; none written when Start >= End
    int End = 0;
  };
  TStoredStretch StoreChangedEntries(uint8_t* buffer);
  // The image just stored reached the page's file: its entries are known as stored.
  void NoteWritten();
  void Assign(const TPage& other);
  // Whether `other` is this page as far as entries first..last go: the same number,
  // type, count, neighbours and key format, and those slots byte for byte. A reader
  // that kept a copy of a leaf checks the entries it is about to use against the
  // cached leaf instead of copying the whole leaf again.
  bool SameEntries(const TPage& other, int first, int last) const;
  void Clear();

  // Entry access, 1-based.
  uint8_t* Key(int i) { return Slot(i); }
  const uint8_t* Key(int i) const { return Slot(i); }
  // Child page or record slot; 0 on an empty page. Inline: walks read it per entry.
  int32_t Link(int i) const {
    if (Count == 0) return 0;
    int32_t link;
    std::memcpy(&link, Slot(i) + Format.KeyLength + kLinkOffset, sizeof link);
    return link;
  }
  int32_t EntryCount(int i) const;    // subtree count; 1 on a leaf
  void SetKey(int i, const uint8_t* key);
  void SetLink(int i, int32_t link);
  void SetEntryCount(int i, int32_t count);  // branches with counts only

  int32_t SubtreeCount() const;
  int32_t CountBefore(int i) const;

  // Makes room after position p (0 = in front), copies the key into entry p + 1 and
  // returns p + 1.
  int InsertEntry(int p, const uint8_t* key);
  // How a compressed leaf packs an entry after the key before it: the leading bytes
  // the two share, the zero bytes that end the key, and the bytes the entry packs into.
  // A Lead below 0: not worked out.
  struct TEntryPacking {
    int Lead = -1;
    int Trail = 0;
    int Size = 0;
  };
  // A new entry for InsertEntries: it goes after entry `after` of the page as it was.
  // On a compressed leaf, `packing` may hold the entry's packing after the key that
  // comes right before it in the page made (PackingAfter), so that it is not worked
  // out again.
  struct TNewEntry {
    int after;
    const uint8_t* key;
    int32_t link;
    TEntryPacking packing = {};
  };
  // Inserts n entries at once, in ascending order of `after` (entries with the same
  // `after` in their order): the page becomes the one that inserting them one at a time
  // makes, each entry of the page moved once.
  void InsertEntries(const TNewEntry* entries, int n);
  // Appends an entry after the last one: its key and child page or record slot (a
  // branch entry's count is 0 until set). On a compressed leaf `packing` may hold the
  // entry's packing after the last key (PackingAfter), which a caller that checked the
  // leaf's room for the entry has worked out already.
  void AppendEntry(const uint8_t* key, int32_t link, const TEntryPacking& packing);
  void AppendEntry(const uint8_t* key, int32_t link) { AppendEntry(key, link, TEntryPacking()); }
  // Removes entry p; returns the position that follows (at most the new count).
  int RemoveEntry(int p);
  // Moves whole slots between pages of one index: n slots of `source` from `from`
  // inserted before position `at` (Count + 1 appends), and removal of n slots.
  void InsertSlots(int at, const TPage& source, int from, int n);
  void RemoveSlots(int from, int n);
  // Moves entries from..Count into `empty`, a page of the same index that holds none, in
  // one block: the page that InsertSlots and RemoveSlots make, the entries' packed sizes
  // summed once (a split moves hundreds of entries).
  void MoveTailInto(TPage& empty, int from);
  // Gives back the slot area beyond what the entries need (a page that gave half of
  // its entries away keeps the area of all of them otherwise).
  void ReleaseSpareSlots();
  // Makes the slot area hold `count` entries, so that entries added up to that many
  // move none of those already there.
  void ReserveEntries(int count);

  // On a compressed leaf: how the entry for `key` packs, and the bytes it packs into,
  // when the entry with `before` precedes it (nullptr: it comes first on its page).
  // `sharedLead`: of the bytes of `before`, the first that many are known to be the key's.
  TEntryPacking PackingAfter(const uint8_t* before, const uint8_t* key, int sharedLead = 0) const;
  int PackedSizeAfter(const uint8_t* before, const uint8_t* key) const { return PackingAfter(before, key).Size; }
  // On a compressed leaf: the bytes entry i packs into, and the leading bytes it shares
  // with the entry before it (what its packed size grows by at most when another key
  // comes before it).
  int PackedEntrySize(int i) const;
  int SharedLead(int i) const;

  // The page's size in memory: the object and its entry area.
  size_t MemoryBytes() const { return sizeof(TPage) + entries_.size(); }

  // A compressed leaf out of use may be held as its packed entries, the bytes its file
  // holds: a text-index leaf takes some 30 KB as slots against its 4 KB packed, so a
  // cache of packed leaves holds eight times as many. A page held so answers only
  // HeldPacked, MemoryBytes, Store, Assign (whose copy is unpacked) and the header
  // fields; its cache unpacks it before it hands it out again.
  bool HeldPacked() const { return heldPacked_; }
  // Packs a compressed leaf that fits its page; whether the page is held packed.
  bool HoldPacked();
  // Back to slots (nothing when the page is not held packed).
  void HoldUnpacked();
  // On a leaf held packed, read entry by entry without making its slots (a search of a
  // text-index leaf wants the few entries of one word out of hundreds): adds the record
  // slots of the entries from the first above `low` (at or above it when `lowIncluded`;
  // from the first entry when `low` is nullptr, and `pastLow` set once one is) up to
  // `limit` (at or below it when `limitIncluded`). Whether every entry from there to
  // the leaf's end was taken, so that the range may go on in the next leaf.
  bool AddPackedSlotsBetween(const uint8_t* low, bool lowIncluded, const uint8_t* limit, bool limitIncluded,
                             const TKeyOrder& order, TRecordsBitmap& members, bool& pastLow) const;

  // Raw 4083 bytes of a parameter page.
  uint8_t* ParameterData();

  // Searches (bisection over entries 1..Count; "entry <= key" means a comparison of
  // entry and key giving -1 or 0). An empty page raises 8965 unless noted.
  int FindExact(const uint8_t* key, const TKeyOrder& order, bool& found) const;
  int FindForInsert(const uint8_t* key, const TKeyOrder& order) const;
  // The same for a key that is likely not below entry `from` (the place of the key
  // inserted before it): the search strides on from there.
  int FindForInsertFrom(const uint8_t* key, int from, const TKeyOrder& order) const;
  int FindForDelete(const uint8_t* key, const TKeyOrder& order) const;
  int FindCounted(const uint8_t* key, bool after, const TKeyOrder& order, int64_t& total,
                  bool& found) const;
  int FindLowerBound(const uint8_t* key, const TKeyOrder& order, int64_t& total) const;
  // The same entry without counting the keys before it, for walks that need no positions.
  int FindLowerBound(const uint8_t* key, const TKeyOrder& order) const;
  int FindUpperBound(const uint8_t* key, const TKeyOrder& order, int64_t& total) const;
  // The last entry not above the key, 0 when every entry is above it: in a leaf, the last
  // entry of a key range that ends at the key.
  int LastAtMost(const uint8_t* key, const TKeyOrder& order) const;
  int FirstPosition() const { return 1; }
  int LastPosition(int64_t& total) const;

  // Scans used by cursors and filters.
  int RunOfSlots(int i, int n, bool forward) const;
  bool SkipToSlotMember(int& i, bool forward, const TRecordsBitmap& members,
                        int64_t& skipped) const;
  bool SkipToSlotMemberWithinKey(int& i, bool forward, const TRecordsBitmap& members,
                                 const uint8_t* limit, const TKeyOrder& order,
                                 int64_t& skipped) const;
  // A limit not `included` takes the entries below it only.
  bool AddSlotsUpTo(int i, const uint8_t* limit, const TKeyOrder& order,
                    TRecordsBitmap& members, bool included = true) const;
  // The same, the slots appended to a list in key order.
  bool AddSlotsUpTo(int i, const uint8_t* limit, const TKeyOrder& order,
                    std::vector<int32_t>& slots, bool included = true) const;
  int DescendCounting(const uint8_t* key, const uint8_t* limit, bool after,
                      const TKeyOrder& order, int64_t& total, bool& found) const;

 private:
  // Where the child page or record slot lies in an in-memory slot, behind the key.
  static constexpr int kLinkOffset = 0;
  int SlotSize() const { return Format.KeyLength + 10; }
  uint8_t* Slot(int i) { return entries_.data() + static_cast<size_t>(i - 1) * SlotSize(); }
  const uint8_t* Slot(int i) const {
    return entries_.data() + static_cast<size_t>(i - 1) * SlotSize();
  }
  void ReserveSlots(int count);
  // The size the slot area grows to for `count` entries; 0 when it holds them already.
  size_t GrownSlotArea(int count) const;
  // L and T of slot i from its key and its predecessor's (of whose bytes the first
  // `sharedLead` are known to be the key's), and the packed length of the entry they
  // give.
  void ComputeLeadTrail(int i, int sharedLead = 0);
  // L and T of `key` after the key `before` (nullptr: none), of whose bytes the first
  // `sharedLead` are known to be the key's; and the packed length they give.
  struct TLeadTrail {
    int Lead;
    int Trail;
  };
  TLeadTrail LeadTrailOf(const uint8_t* before, const uint8_t* key, int sharedLead) const;
  int PackedLength(int lead, int trail) const;
  // Keeps L, T and the packed size right for slots first..last after a change.
  void RefreshPacking(int first, int last);
  // Entry `position`, just put on a compressed leaf, takes the packing its maker worked
  // out (PackingAfter), or works it out when none was (Lead < 0).
  void TakePacking(int position, const TEntryPacking& packing);
  // The last entry the limit takes (<= it, or < it when not `included`) among the
  // entries from `first` on, which ascend from the caller's bound.
  int LastWithinFrom(int first, const uint8_t* limit, bool included, const TKeyOrder& order) const;
  int LastWithinBetween(int low, int high, int none, const uint8_t* limit, bool included,
                        const TKeyOrder& order) const;
  int FirstAtLeast(const uint8_t* key, const TKeyOrder& order) const;
  void RequireEntries() const;
  [[noreturn]] void RaiseCorrupt() const;
  // One entry of a compressed leaf's packed form: the bytes it shares with the key before
  // it, the bytes stored after them, whether the key's last four bytes are stored apart,
  // and where they and the next entry begin.
  struct TPackedEntry {
    int Lead = 0;
    int Middle = 0;
    bool Split = false;
    const uint8_t* Stored = nullptr;
    const uint8_t* Next = nullptr;
  };
  TPackedEntry ParsePackedEntry(const uint8_t* in, const uint8_t* end, bool first) const;
  void RebuildKey(const TPackedEntry& entry, uint8_t* key, const uint8_t* before) const;
  void UnpackEntries(const uint8_t* area);
  bool LoadPacked(const uint8_t* area);
  void UnpackFixedEntries(const uint8_t* in, int entrySize);
  int PackEntries(uint8_t* area) const;
  // Entries first..last of an uncompressed page at their places in the entry area.
  void PackFixedEntries(uint8_t* area, int first, int last, int entrySize) const;
  int FixedEntrySize() const { return KeepsCounts() ? Format.KeyLength + 8 : Format.KeyLength + 4; }
  void NoteChanged(int low, int high) {
    if (low < changedLow_) changedLow_ = low;
    if (high > changedHigh_) changedHigh_ = high;
  }
  // Entries were put in (`by` > 0) or taken out (`by` < 0) at position `at`.
  void NoteMoved(int at, int by);
  void ForgetWrittenImage() { writtenEntrySize_ = 0; }

  TPageArea entries_;
  // The entry area holds the packed entries (PackedSize bytes), not slots.
  bool heldPacked_ = false;
  // Since the page's image last reached its file (each entry writtenEntrySize_ bytes
  // long there; 0: nothing known of that image): the entries from movedAt_ on stand
  // movedBy_ places from where the image holds them, entries changedLow_..changedHigh_
  // changed, every other entry stands where and as the image holds it.
  static constexpr int32_t kToTheEnd = INT32_MAX;
  int32_t writtenEntrySize_ = 0;
  int32_t movedAt_ = 0;
  int32_t movedBy_ = 0;
  int32_t changedLow_ = kToTheEnd;
  int32_t changedHigh_ = 0;
};

}  // namespace korvel
