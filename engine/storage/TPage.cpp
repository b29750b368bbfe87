#include "engine/storage/TPage.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineKeyBytes.h"
#include "engine/base/EngineErrors.h"

namespace korvel {

namespace {

// The shortest packed leaf entry: a lead or trail count and the record slot.
constexpr int kMinPackedEntrySize = 5;
// The step in which a page's slot area grows.
constexpr int64_t kSlotAreaStep = 256;

// Offsets inside an in-memory slot behind the key (the link's: TPage::kLinkOffset).
constexpr int kCountOffset = 4;
constexpr int kLeadOffset = 8;
constexpr int kTrailOffset = 9;

int32_t GetSlotInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void PutSlotInt(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// Copies `bytes` (at least 4) in 4-, 8- or 16-byte moves, the last one overlapping the
// one before it where the length is not a multiple (a text-index key shares some 64
// bytes with the key before it).
inline void CopyShort(uint8_t* to, const uint8_t* from, size_t bytes) {
  if (bytes < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + bytes - 4, from + bytes - 4, 4);
    return;
  }
  if (bytes >= 16) {
    for (size_t done = 0; done + 16 < bytes; done += 16) std::memcpy(to + done, from + done, 16);
    std::memcpy(to + bytes - 16, from + bytes - 16, 16);
    return;
  }
  std::memcpy(to, from, 8);
  std::memcpy(to + bytes - 8, from + bytes - 8, 8);
}

// The part of a key a compressed entry keeps (a few bytes, or none) after `to`; the
// position after it.
inline uint8_t* CopyKeyPart(uint8_t* to, const uint8_t* from, int bytes) {
  if (bytes >= 4) {
    CopyShort(to, from, static_cast<size_t>(bytes));
  } else if (bytes > 0) {
    // One to three bytes (a text-index entry keeps a byte or two of its identifier):
    // the first, the second and the last cover them.
    to[0] = from[0];
    if (bytes > 1) {
      to[1] = from[1];
      to[bytes - 1] = from[bytes - 1];
    }
  }
  return to + std::max(bytes, 0);
}

// Zeroes `bytes` (none when 0 or less) in 8-byte stores where it can, the last one
// overlapping the one before it.
inline void ZeroKeyPart(uint8_t* to, int bytes) {
  if (bytes >= 8) {
    const uint64_t zero = 0;
    for (int done = 0; done + 8 < bytes; done += 8) std::memcpy(to + done, &zero, 8);
    std::memcpy(to + bytes - 8, &zero, 8);
    return;
  }
  for (int i = 0; i < bytes; ++i) to[i] = 0;
}

}  // namespace

void TPage::Bind(int32_t number, uint8_t indexNumber, const TPageFormat& format) {
  Number = number;
  IndexNumber = indexNumber;
  Format = format;
  HandedOutAt = 0;
  heldPacked_ = false;
  ForgetWrittenImage();
}

int TPage::Capacity() const {
  int k = Format.KeyLength;
  if (IsLeaf()) return Format.Compression == kCompressNone ? kPageEntryArea / (k + 4) : 0;
  return Format.NoCount ? kPageEntryArea / (k + 4) : kPageEntryArea / (k + 8);
}

bool TPage::IsOverfull() const {
  if (IsCompressedLeaf()) return PackedSize > kPageEntryArea;
  return Count > Capacity();
}

bool TPage::IsUnderfull() const {
  if (IsCompressedLeaf()) return Count == 0;
  return Count < Capacity() / 2;
}

// ---- entry access -------------------------------------------------------------------

int32_t TPage::EntryCount(int i) const {
  if (IsLeaf()) return 1;
  return GetSlotInt(Slot(i) + Format.KeyLength + kCountOffset);
}

void TPage::SetKey(int i, const uint8_t* key) {
  NoteChanged(i, i);
  std::memmove(Slot(i), key, Format.KeyLength);
  if (IsCompressedLeaf()) {
    // L and T are still those of the old key: take their sizes off, then recompute.
    PackedSize -= PackedEntrySize(i) + (i < Count ? PackedEntrySize(i + 1) : 0);
    RefreshPacking(i, i + 1);
  }
  Dirty = true;
}

void TPage::SetLink(int i, int32_t link) {
  NoteChanged(i, i);
  PutSlotInt(Slot(i) + Format.KeyLength + kLinkOffset, link);
  Dirty = true;
}

void TPage::SetEntryCount(int i, int32_t count) {
  if (!KeepsCounts()) return;
  NoteChanged(i, i);
  PutSlotInt(Slot(i) + Format.KeyLength + kCountOffset, count);
  Dirty = true;
}

int32_t TPage::SubtreeCount() const {
  if (IsLeaf()) return Count;
  return CountBefore(Count + 1);
}

// Counts come from the file: a negative one, or a sum no record count can reach, is
// damage rather than a number to compute with.
int32_t TPage::CountBefore(int i) const {
  if (IsLeaf()) return i - 1;
  int64_t sum = 0;
  for (int j = 1; j < i; ++j) {
    const int32_t count = EntryCount(j);
    if (count < 0) RaiseCorrupt();
    sum += count;
  }
  if (sum > INT32_MAX) RaiseCorrupt();
  return static_cast<int32_t>(sum);
}

uint8_t* TPage::ParameterData() {
  ForgetWrittenImage();
  heldPacked_ = false;
  entries_.Grow(kIndexPageSize);
  return entries_.data();
}

// The slot area grows in small steps: a cache holds up to a thousand pages per index,
// and rounding every page up to whole page sizes (or doubling it) made a page cost
// twice what its slots need. It grows by an eighth of itself at least: a compressed
// leaf holds hundreds of short entries, and growing its area one step at a time
// copied the whole area every few inserts.
void TPage::ReserveSlots(int count) {
  if (const size_t size = GrownSlotArea(count); size > 0) entries_.Grow(size);
}

size_t TPage::GrownSlotArea(int count) const {
  const int64_t needed = static_cast<int64_t>(count) * SlotSize();
  const int64_t held = static_cast<int64_t>(entries_.size());
  if (held >= needed) return 0;
  const int64_t wanted = std::max(needed, held + held / 8);
  return static_cast<size_t>((wanted + kSlotAreaStep - 1) / kSlotAreaStep * kSlotAreaStep);
}

void TPage::ReserveEntries(int count) {
  // An empty page's area is taken anew: there is nothing to copy, and every slot is
  // written whole as an entry comes into it.
  if (const size_t size = GrownSlotArea(count); size > 0 && Count == 0) {
    entries_.Free();
    entries_.Renew(size);
    return;
  }
  ReserveSlots(count);
}

void TPage::ReleaseSpareSlots() {
  const int64_t needed = static_cast<int64_t>(std::max(Count, 0)) * SlotSize();
  const size_t rounded = static_cast<size_t>((needed + kSlotAreaStep - 1) / kSlotAreaStep * kSlotAreaStep);
  if (entries_.size() <= rounded + kSlotAreaStep) return;
  entries_.Shrink(rounded);
}

// ---- inserting and removing entries ------------------------------------------------

int TPage::InsertEntry(int p, const uint8_t* key) {
  bool packed = IsCompressedLeaf();
  int follower = packed && p + 1 <= Count ? PackedEntrySize(p + 1) : 0;
  ReserveSlots(Count + 1);
  NoteMoved(p + 1, 1);
  size_t slot = SlotSize();
  std::memmove(Slot(p + 2), Slot(p + 1), (Count - p) * slot);
  std::memset(Slot(p + 1), 0, slot);
  std::memcpy(Slot(p + 1), key, Format.KeyLength);
  ++Count;
  if (packed) {
    PackedSize -= follower;
    RefreshPacking(p + 1, p + 2);
  }
  Dirty = true;
  return p + 1;
}

// From the last new entry back: the page's entries after its place move up by the new
// entries up to it, once. A compressed leaf then packs each new entry and each entry
// that follows a run of new ones anew, as InsertEntry does for one.
void TPage::InsertEntries(const TNewEntry* entries, int n) {
  if (n <= 0) return;
  const bool packed = IsCompressedLeaf();
  const auto lastOfItsPlace = [&](int j) { return j + 1 == n || entries[j + 1].after != entries[j].after; };
  // The larger area is taken before anything about the page changes, so that running
  // out of memory leaves the page and what it notes of its changes as they were.
  const size_t grown = GrownSlotArea(Count + n);
  TPageArea area;
  if (grown > 0) area.Renew(grown);
  if (packed) {
    for (int j = 0; j < n; ++j) {
      if (lastOfItsPlace(j) && entries[j].after + 1 <= Count) PackedSize -= PackedEntrySize(entries[j].after + 1);
    }
  }
  // As InsertEntry notes each (a page whose written image is known writes the entries
  // from the first new one on).
  for (int j = 0; j < n; ++j) NoteMoved(entries[j].after + j + 1, 1);
  const size_t slot = SlotSize();
  const auto make = [&](uint8_t* made, const TNewEntry& entry) {
    std::memset(made, 0, slot);
    std::memcpy(made, entry.key, Format.KeyLength);
    PutSlotInt(made + Format.KeyLength + kLinkOffset, entry.link);
  };
  if (grown > 0) {
    // The entries go straight to their places in the larger area: each byte is copied
    // once, not copied over and then moved up.
    int from = 1;  // the first entry of the page not yet copied
    for (int j = 0; j < n; ++j) {
      const int after = entries[j].after;
      if (after >= from) {
        std::memcpy(area.data() + static_cast<size_t>(from - 1 + j) * slot, Slot(from),
                    static_cast<size_t>(after - from + 1) * slot);
        from = after + 1;
      }
      make(area.data() + static_cast<size_t>(after + j) * slot, entries[j]);
    }
    const size_t used = static_cast<size_t>(Count + n) * slot;
    if (from <= Count) {
      std::memcpy(area.data() + static_cast<size_t>(from - 1 + n) * slot, Slot(from),
                  static_cast<size_t>(Count - from + 1) * slot);
    }
    std::memset(area.data() + used, 0, grown - used);
    entries_.swap(area);
  } else {
    int moveEnd = Count;
    for (int j = n - 1; j >= 0; --j) {
      const int after = entries[j].after;
      std::memmove(Slot(after + j + 2), Slot(after + 1), static_cast<size_t>(moveEnd - after) * slot);
      make(Slot(after + j + 1), entries[j]);
      moveEnd = after;
    }
  }
  Count += n;
  if (packed) {
    for (int j = 0; j < n; ++j) {
      const int position = entries[j].after + j + 1;
      TakePacking(position, entries[j].packing);
      if (lastOfItsPlace(j)) RefreshPacking(position + 1, position + 1);
    }
  }
  Dirty = true;
}

void TPage::AppendEntry(const uint8_t* key, int32_t link, const TEntryPacking& packing) {
  const bool compressed = IsCompressedLeaf();
  // A compressed leaf filled by appends takes hundreds of entries one after the other:
  // its area grows by half, not by an eighth, so that it is copied a few times, not
  // forty (it is held packed again once out of use).
  if (static_cast<size_t>(Count + 1) * SlotSize() > entries_.size()) {
    ReserveSlots(compressed ? Count + Count / 2 + 1 : Count + 1);
  }
  ++Count;
  NoteChanged(Count, Count);
  const int k = Format.KeyLength;
  uint8_t* slot = Slot(Count);
  // In line: an append of a run of keys copies hundreds of thousands of them.
  if (k >= 4) {
    CopyShort(slot, key, static_cast<size_t>(k));
  } else {
    std::memcpy(slot, key, static_cast<size_t>(k));
  }
  std::memset(slot + k, 0, kTrailOffset + 1);  // link, count, L and T: the slot's bytes behind its key
  PutSlotInt(slot + k + kLinkOffset, link);
  if (compressed) TakePacking(Count, packing);
  Dirty = true;
}

void TPage::TakePacking(int position, const TEntryPacking& packing) {
  if (packing.Lead < 0) {
    RefreshPacking(position, position);
    return;
  }
  uint8_t* slot = Slot(position);
  const int k = Format.KeyLength;
  slot[k + kLeadOffset] = static_cast<uint8_t>(packing.Lead);
  slot[k + kTrailOffset] = static_cast<uint8_t>(packing.Trail);
  PackedSize += packing.Size;
}

int TPage::RemoveEntry(int p) {
  RemoveSlots(p, 1);
  return std::min(p, Count);
}

void TPage::InsertSlots(int at, const TPage& source, int from, int n) {
  if (n <= 0) return;
  bool packed = IsCompressedLeaf();
  int follower = packed && at <= Count ? PackedEntrySize(at) : 0;
  ReserveSlots(Count + n);
  NoteMoved(at, n);
  size_t slot = SlotSize();
  std::memmove(Slot(at + n), Slot(at), (Count - at + 1) * slot);
  std::memcpy(Slot(at), source.Slot(from), n * slot);
  Count += n;
  if (packed) {
    PackedSize -= follower;
    if (source.IsCompressedLeaf()) {
      // Slots after the first moved one follow the slot they followed in the source,
      // whose leaf keeps their L and T right: only the first and the follower change
      // (a split moves hundreds of slots).
      for (int i = at + 1; i < at + n; ++i) PackedSize += PackedEntrySize(i);
      RefreshPacking(at, at);
      RefreshPacking(at + n, at + n);
    } else {
      RefreshPacking(at, at + n);
    }
  }
  Dirty = true;
}

void TPage::RemoveSlots(int from, int n) {
  if (n <= 0) return;
  NoteMoved(from, -n);
  bool packed = IsCompressedLeaf();
  int removed = 0;
  if (packed) {
    for (int i = from; i <= std::min(from + n, Count); ++i) removed += PackedEntrySize(i);
  }
  size_t slot = SlotSize();
  std::memmove(Slot(from), Slot(from + n), (Count - from - n + 1) * slot);
  Count -= n;
  if (packed) {
    PackedSize -= removed;
    RefreshPacking(from, from);
  }
  Dirty = true;
}

void TPage::MoveTailInto(TPage& empty, int from) {
  const int n = Count - from + 1;
  if (n <= 0) return;
  if (empty.Count != 0) RaiseCorrupt();
  empty.ReserveSlots(n);
  empty.NoteMoved(1, n);
  NoteMoved(from, -n);
  std::memcpy(empty.Slot(1), Slot(from), static_cast<size_t>(n) * SlotSize());
  empty.Count = n;
  Count -= n;
  if (IsCompressedLeaf()) {
    // Each entry after the first keeps the entry before it, and so its packing; the
    // first comes first on its page now.
    int moved = 0;
    for (int i = 1; i <= n; ++i) moved += empty.PackedEntrySize(i);
    PackedSize -= moved;
    empty.PackedSize += moved - empty.PackedEntrySize(1);
    empty.RefreshPacking(1, 1);
  }
  Dirty = true;
  empty.Dirty = true;
}

// ---- leaf compression ----------------------------------------------------------------

// Inline: every entry of a leaf unpacked, and every key a leaf takes, is packed by it.
[[gnu::always_inline]] inline TPage::TLeadTrail TPage::LeadTrailOf(const uint8_t* before, const uint8_t* key,
                                                                   int sharedLead) const {
  const int k = Format.KeyLength;
  const bool suffix = !Format.Unique && k >= 4;  // non-unique keys end with the record identifier
  int lead = 0;
  int trail = 0;
  const uint8_t mode = Format.Compression;
  if ((mode == kCompressLeading || mode == kCompressFull) && before != nullptr) {
    const int longest = std::min(k, static_cast<int>(kMaxCompressedRun));
    const int known = std::min(sharedLead, longest);
    // A leaf read from its file knows each lead already: most keys differ right after it.
    lead = known < longest && before[known] == key[known]
               ? known + static_cast<int>(CommonPrefixLength(before + known, key + known,
                                                             static_cast<size_t>(longest - known)))
               : known;
  }
  if (mode == kCompressTrailing) {
    trail = static_cast<int>(suffix ? TrailingZeroCount(key + k - 5, k - 4)
                                    : TrailingZeroCount(key + k - 1, k));
  } else if (mode == kCompressFull && k - lead >= 5) {
    trail = static_cast<int>(suffix ? TrailingZeroCount(key + k - 5, k - lead - 4)
                                    : TrailingZeroCount(key + k - 1, k - lead));
  }
  return {lead, trail};
}

[[gnu::always_inline]] inline void TPage::ComputeLeadTrail(int i, int sharedLead) {
  const int k = Format.KeyLength;
  uint8_t* key = Slot(i);
  const TLeadTrail packing = LeadTrailOf(i > 1 ? Slot(i - 1) : nullptr, key, sharedLead);
  key[k + kLeadOffset] = static_cast<uint8_t>(packing.Lead);
  key[k + kTrailOffset] = static_cast<uint8_t>(packing.Trail);
}

TPage::TEntryPacking TPage::PackingAfter(const uint8_t* before, const uint8_t* key, int sharedLead) const {
  const TLeadTrail packing = LeadTrailOf(before, key, sharedLead);
  return {packing.Lead, packing.Trail, PackedLength(packing.Lead, packing.Trail)};
}

int TPage::PackedEntrySize(int i) const {
  const uint8_t* slot = Slot(i);
  return PackedLength(slot[Format.KeyLength + kLeadOffset], slot[Format.KeyLength + kTrailOffset]);
}

int TPage::SharedLead(int i) const { return Slot(i)[Format.KeyLength + kLeadOffset]; }

int TPage::PackedLength(int lead, int trail) const {
  const int k = Format.KeyLength;
  switch (Format.Compression) {
    case kCompressLeading: return k - lead + 5;
    case kCompressTrailing: return k - trail + 5;
    case kCompressFull: return k - lead - trail + 6;
    default: return k + 4;
  }
}

void TPage::RefreshPacking(int first, int last) {
  last = std::min(last, Count);
  for (int i = std::max(first, 1); i <= last; ++i) {
    ComputeLeadTrail(i);
    PackedSize += PackedEntrySize(i);
  }
}

void TPage::ComputePackedSize() {
  PackedSize = 0;
  if (IsCompressedLeaf()) RefreshPacking(1, Count);
}

// ---- held packed -------------------------------------------------------------------

bool TPage::HoldPacked() {
  if (heldPacked_) return true;
  if (!IsCompressedLeaf() || Freed || Count <= 0 || PackedSize <= 0 || PackedSize > kPageEntryArea) return false;
  uint8_t image[kPageEntryArea];
  if (PackEntries(image) != PackedSize) RaiseCorrupt();
  TPageArea packed;
  packed.Renew(static_cast<size_t>(PackedSize));
  std::memcpy(packed.data(), image, static_cast<size_t>(PackedSize));
  entries_.swap(packed);
  heldPacked_ = true;
  return true;
}

void TPage::HoldUnpacked() {
  if (!heldPacked_) return;
  uint8_t image[kPageEntryArea];
  const size_t packed = static_cast<size_t>(PackedSize);
  std::memcpy(image, entries_.data(), packed);
  std::memset(image + packed, 0, sizeof image - packed);
  entries_.Free();
  heldPacked_ = false;
  UnpackEntries(image);
}

// ---- page image ----------------------------------------------------------------------

void TPage::Clear() {
  heldPacked_ = false;
  Count = 0;
  Type = kRootBranchPage;
  Prior = 0;
  Next = 0;
  PackedSize = 0;
  Freed = false;
  Dirty = false;
  ForgetWrittenImage();
}

void TPage::Assign(const TPage& other) {
  if (this == &other) return;
  Number = other.Number;
  IndexNumber = other.IndexNumber;
  Format = other.Format;
  TableName = other.TableName;
  Dirty = other.Dirty;
  PinCount = other.PinCount;
  Freed = other.Freed;
  Type = other.Type;
  Count = other.Count;
  Prior = other.Prior;
  Next = other.Next;
  PackedSize = other.PackedSize;
  ForgetWrittenImage();
  heldPacked_ = false;
  if (other.heldPacked_) {
    // A copy is for reading: it gets the slots.
    entries_.Renew(other.entries_.size());
    std::memcpy(entries_.data(), other.entries_.data(), other.entries_.size());
    heldPacked_ = true;
    HoldUnpacked();
    return;
  }
  // Only the slots in use are copied (a parameter page uses its whole area): a walk or
  // descent copies a leaf at every step.
  const size_t used = Type == kParameterPage
                          ? other.entries_.size()
                          : std::min(other.entries_.size(), static_cast<size_t>(std::max(Count, 0)) * SlotSize());
  if (used == 0) return;
  // The copy overwrites what the area held: a larger one is taken without moving or
  // clearing the old bytes.
  entries_.Renew((used + kIndexPageSize - 1) / kIndexPageSize * kIndexPageSize);
  std::memcpy(entries_.data(), other.entries_.data(), used);
}

bool TPage::SameEntries(const TPage& other, int first, int last) const {
  if (heldPacked_ || other.heldPacked_) return false;
  if (Number != other.Number || Type != other.Type || Count != other.Count || Prior != other.Prior ||
      Next != other.Next || Format.KeyLength != other.Format.KeyLength ||
      Format.Compression != other.Format.Compression) {
    return false;
  }
  if (first < 1 || last < first || last > Count) return false;
  const size_t bytes = static_cast<size_t>(last - first + 1) * SlotSize();
  if (static_cast<size_t>(last) * SlotSize() > std::min(entries_.size(), other.entries_.size())) return false;
  return std::memcmp(Slot(first), other.Slot(first), bytes) == 0;
}

void TPage::Load(const uint8_t* buffer, bool newPage, bool keepPacked) {
  Type = buffer[0];
  Count = GetU16(buffer + 1);
  Prior = GetI32(buffer + 3);
  Next = GetI32(buffer + 7);
  PackedSize = GetU16(buffer + 11);
  Freed = false;
  Dirty = false;
  heldPacked_ = false;
  ForgetWrittenImage();
  if (newPage) {
    Count = 0;
    PackedSize = 0;
    return;
  }
  if (Type == kParameterPage) {
    // Its count describes no slots; should a damaged tree lead to it, the entries it
    // claims must still lie inside the entry area (zeros past the data). The slots are
    // reserved first: a count of 0 would let the data go.
    ReserveSlots(Count);
    std::memcpy(ParameterData(), buffer + kPageHeaderSize, kPageEntryArea);
    return;
  }
  if (Type > kParameterPage) RaiseCorrupt();
  if (keepPacked && LoadPacked(buffer + kPageHeaderSize)) return;
  UnpackEntries(buffer + kPageHeaderSize);
}

void TPage::Store(uint8_t* buffer) {
  std::memset(buffer, 0, kIndexPageSize);
  buffer[0] = Type;
  PutU16(buffer + 1, static_cast<uint16_t>(Freed ? 0 : Count));
  PutI32(buffer + 3, Prior);
  PutI32(buffer + 7, Next);
  if (Type == kParameterPage) {
    std::memcpy(buffer + kPageHeaderSize, ParameterData(), kPageEntryArea);
  } else if (!Freed) {
    if (IsCompressedLeaf() && PackedSize > kPageEntryArea) RaiseCorrupt();
    PutU16(buffer + 11, static_cast<uint16_t>(IsCompressedLeaf() ? PackedSize : 0));
    if (heldPacked_) {
      std::memcpy(buffer + kPageHeaderSize, entries_.data(), static_cast<size_t>(PackedSize));
    } else {
      PackEntries(buffer + kPageHeaderSize);
    }
  }
  Dirty = false;
}

bool TPage::KnowsChangedEntries() const {
  return writtenEntrySize_ != 0 && Type != kParameterPage && !Freed && !IsCompressedLeaf() &&
         writtenEntrySize_ == FixedEntrySize();
}

TPage::TStoredStretch TPage::StoreChangedEntries(uint8_t* buffer) {
  const int entrySize = FixedEntrySize();
  if (Count * entrySize > kPageEntryArea) RaiseCorrupt();
  // The image was stored whole by this page, zeros behind its entries: only the entries
  // it held beyond the new ones are zeroed.
  const int heldBefore = std::min<int>(GetU16(buffer + 1) * entrySize, kPageEntryArea);
  buffer[0] = Type;
  PutU16(buffer + 1, static_cast<uint16_t>(Count));
  PutI32(buffer + 3, Prior);
  PutI32(buffer + 7, Next);
  PutU16(buffer + 11, 0);
  uint8_t* area = buffer + kPageHeaderSize;
  // The stretch of the entry area written, in its own offsets.
  int start = kPageEntryArea;
  int end = 0;
  const auto wrote = [&](int from, int to) {
    if (from >= to) return;
    start = std::min(start, from);
    end = std::max(end, to);
  };
  if (movedBy_ != 0) {
    const int from = movedAt_ - movedBy_;  // where the image holds the first moved entry
    const int moved = std::min(heldBefore / entrySize - from + 1, Count - movedAt_ + 1);
    if (from >= 1 && moved > 0) {
      std::memmove(area + static_cast<size_t>(movedAt_ - 1) * entrySize, area + static_cast<size_t>(from - 1) * entrySize,
                   static_cast<size_t>(moved) * entrySize);
      wrote((movedAt_ - 1) * entrySize, (movedAt_ - 1 + moved) * entrySize);
    }
  }
  const int first = std::max(changedLow_, 1);
  const int last = std::min(changedHigh_, Count);
  PackFixedEntries(area, first, last, entrySize);
  if (first <= last) wrote((first - 1) * entrySize, last * entrySize);
  const int used = Count * entrySize;
  if (heldBefore > used) {
    std::memset(area + used, 0, static_cast<size_t>(heldBefore - used));
    wrote(used, heldBefore);
  }
  Dirty = false;
  if (start >= end) return {};
  return {kPageHeaderSize + start, kPageHeaderSize + end};
}

void TPage::NoteWritten() {
  if (Type == kParameterPage || Freed || IsCompressedLeaf()) {
    ForgetWrittenImage();
    return;
  }
  writtenEntrySize_ = FixedEntrySize();
  movedAt_ = 0;
  movedBy_ = 0;
  changedLow_ = kToTheEnd;
  changedHigh_ = 0;
}

// One move is kept as a move; a second one, rarer (a split or merge after a key went
// in), has every entry from the first place either touched on stored again.
void TPage::NoteMoved(int at, int by) {
  if (writtenEntrySize_ == 0) return;
  if (movedBy_ != 0) {
    NoteChanged(std::min(movedAt_ - std::max(movedBy_, 0), at), kToTheEnd);
    movedAt_ = 0;
    movedBy_ = 0;
    return;
  }
  // The changed entries at or behind the place move with the others.
  if (by > 0) {
    if (changedHigh_ >= at) {
      if (changedLow_ >= at) changedLow_ += by;
      if (changedHigh_ != kToTheEnd) changedHigh_ += by;
    }
    NoteChanged(at, at + by - 1);
    movedAt_ = at + by;
  } else {
    const int removed = -by;
    if (changedHigh_ >= at) {
      changedLow_ = changedLow_ >= at + removed ? changedLow_ - removed : std::min(changedLow_, at);
      if (changedHigh_ != kToTheEnd) changedHigh_ = std::max(changedHigh_ - removed, at);
    }
    movedAt_ = at;
  }
  movedBy_ = by;
}

// Writes the entries into the 4083-byte area; returns the bytes used. An uncompressed
// page holding more entries than fit is refused rather than written past the page.
int TPage::PackEntries(uint8_t* area) const {
  int k = Format.KeyLength;
  if (!IsCompressedLeaf()) {
    const int entrySize = FixedEntrySize();
    if (Count * entrySize > kPageEntryArea) RaiseCorrupt();
    PackFixedEntries(area, 1, Count, entrySize);
    return Count * entrySize;
  }
  bool suffix = !Format.Unique && k >= 4;
  uint8_t* out = area;
  for (int i = 1; i <= Count; ++i) {
    const uint8_t* key = Slot(i);
    int lead = key[k + kLeadOffset];
    int trail = key[k + kTrailOffset];
    switch (Format.Compression) {
      case kCompressLeading:
        *out++ = static_cast<uint8_t>(lead);
        out = CopyKeyPart(out, key + lead, k - lead);
        break;
      case kCompressTrailing:
        *out++ = static_cast<uint8_t>(trail);
        if (suffix) {
          out = CopyKeyPart(out, key, k - trail - 4);
          std::memcpy(out, key + k - 4, 4), out += 4;
        } else {
          out = CopyKeyPart(out, key, k - trail);
        }
        break;
      default:  // both
        *out++ = static_cast<uint8_t>(lead);
        *out++ = static_cast<uint8_t>(trail);
        if (!suffix || k - lead < 5) {
          out = CopyKeyPart(out, key + lead, k - lead - trail);
        } else {
          out = CopyKeyPart(out, key + lead, k - lead - trail - 4);
          std::memcpy(out, key + k - 4, 4), out += 4;
        }
        break;
    }
    PutI32(out, GetSlotInt(key + k + kLinkOffset));
    out += 4;
  }
  return static_cast<int>(out - area);
}

void TPage::PackFixedEntries(uint8_t* area, int first, int last, int entrySize) const {
  const int k = Format.KeyLength;
  uint8_t* out = area + static_cast<size_t>(first - 1) * entrySize;
  for (int i = first; i <= last; ++i) {
    const uint8_t* slot = Slot(i);
    if constexpr (std::endian::native == std::endian::little) {
      // The stored entry is the front of its slot (UnpackFixedEntries says why).
      CopyShort(out, slot, static_cast<size_t>(entrySize));
    } else {
      std::memcpy(out, slot, k);
      PutI32(out + k, GetSlotInt(slot + k + kLinkOffset));
      if (KeepsCounts()) PutI32(out + k + 4, GetSlotInt(slot + k + kCountOffset));
    }
    out += entrySize;
  }
}

// An uncompressed entry is stored as the front of its slot: the key, the link and a
// branch's count, little-endian as a little-endian machine keeps them in the slot. So
// there each entry is copied whole and the rest of its slot zeroed, in moves short
// enough to stay inline: a cold page has hundreds of entries of a few bytes.
void TPage::UnpackFixedEntries(const uint8_t* in, int entrySize) {
  static_assert(kLinkOffset == 0 && kCountOffset == 4, "the slot begins as the stored entry does");
  const int k = Format.KeyLength;
  const int slotSize = SlotSize();
  uint8_t* slot = entries_.data();
  for (int i = 1; i <= Count; ++i, in += entrySize, slot += slotSize) {
    if constexpr (std::endian::native == std::endian::little) {
      CopyShort(slot, in, static_cast<size_t>(entrySize));
    } else {
      std::memcpy(slot, in, static_cast<size_t>(k));
      PutSlotInt(slot + k + kLinkOffset, GetI32(in + k));
      if (entrySize == k + 8) PutSlotInt(slot + k + kCountOffset, GetI32(in + k + 4));
    }
    if (entrySize == k + 4) PutSlotInt(slot + k + kCountOffset, 0);
    slot[k + kLeadOffset] = 0;
    slot[k + kTrailOffset] = 0;
  }
}

// The parts of the packed entry at `in`, each length checked against the key length and
// `end`, so that a damaged page is refused instead of read past its end. Inline: every
// entry of a leaf read packed or unpacked goes through it.
[[gnu::always_inline]] inline TPage::TPackedEntry TPage::ParsePackedEntry(const uint8_t* in, const uint8_t* end, bool first) const {
  const int k = Format.KeyLength;
  const auto need = [&](int bytes) {
    if (bytes < 0 || end - in < bytes) RaiseCorrupt();
  };
  TPackedEntry entry;
  if (Format.Compression != kCompressTrailing) {
    need(1);
    entry.Lead = *in++;
    if (entry.Lead > k || (first && entry.Lead != 0)) RaiseCorrupt();
  }
  int trail = 0;
  if (Format.Compression != kCompressLeading) {
    need(1);
    trail = *in++;
  }
  // Bytes stored between the shared prefix and the zero run, and whether the last
  // four key bytes (a non-unique key's record identifier) follow them separately.
  const bool suffix = !Format.Unique && k >= 4;
  entry.Split = suffix && (Format.Compression == kCompressTrailing ||
                           (Format.Compression == kCompressFull && k - entry.Lead >= 5));
  entry.Middle = Format.Compression == kCompressLeading ? k - entry.Lead : k - entry.Lead - trail - (entry.Split ? 4 : 0);
  if (entry.Middle < 0) RaiseCorrupt();
  need(entry.Middle + (entry.Split ? 8 : 4));
  entry.Stored = in;
  entry.Next = in + entry.Middle + (entry.Split ? 8 : 4);
  return entry;
}

// The shared prefix from the key before (already in place when `before` is `key`), the
// stored bytes, the zero run (what is left before the last four bytes, or the key's
// end) and the last four bytes.
[[gnu::always_inline]] inline void TPage::RebuildKey(const TPackedEntry& entry, uint8_t* key,
                                                     const uint8_t* before) const {
  const int k = Format.KeyLength;
  if (entry.Lead > 0 && before != key) CopyKeyPart(key, before, entry.Lead);
  CopyKeyPart(key + entry.Lead, entry.Stored, entry.Middle);
  const int valueEnd = entry.Split ? k - 4 : k;
  ZeroKeyPart(key + entry.Lead + entry.Middle, valueEnd - entry.Lead - entry.Middle);
  if (entry.Split) std::memcpy(key + k - 4, entry.Stored + entry.Middle, 4);
}

// Rebuilds full keys from the packed entries.
void TPage::UnpackEntries(const uint8_t* area) {
  int k = Format.KeyLength;
  // The count is checked before slots are made for it: a damaged count would leave a
  // page object (kept in the pool) with a buffer that every later copy of it copies.
  // A compressed entry takes at least five bytes.
  const int entrySize = IsCompressedLeaf() ? kMinPackedEntrySize : (KeepsCounts() ? k + 8 : k + 4);
  if (Count * entrySize > kPageEntryArea) RaiseCorrupt();
  // Every byte of every slot is written below: an area that must grow is taken anew
  // rather than grown (the bytes of the page this object held before copied over and
  // the rest zero-filled, all to be overwritten), and only what lies past the slots is
  // zeroed. A page read in for a descent mostly takes such an object.
  if (const size_t grown = GrownSlotArea(Count); grown > 0) {
    entries_.Free();
    entries_.Renew(grown);
    const size_t used = static_cast<size_t>(Count) * SlotSize();
    std::memset(entries_.data() + used, 0, grown - used);
  }
  if (!IsCompressedLeaf()) {
    UnpackFixedEntries(area, entrySize);
    PackedSize = 0;
    return;
  }
  const uint8_t* in = area;
  const uint8_t* end = area + kPageEntryArea;
  const size_t slotSize = static_cast<size_t>(SlotSize());
  for (int i = 1; i <= Count; ++i) {
    uint8_t* key = Slot(i);
    const TPackedEntry entry = ParsePackedEntry(in, end, i == 1);
    RebuildKey(entry, key, key - slotSize);
    in = entry.Next;
    // The slot behind the key: the record slot, no count, and the lead kept in the
    // slot's lead byte until the packing is computed below (the bytes copied are shared
    // with the key before for certain).
    PutSlotInt(key + k + kLinkOffset, GetI32(in - 4));
    PutSlotInt(key + k + kCountOffset, 0);
    key[k + kLeadOffset] = static_cast<uint8_t>(entry.Lead);
    key[k + kTrailOffset] = 0;
  }
  // As ComputePackedSize, each key compared with the one before only past the bytes
  // its entry took from it (a leaf of one word in many records shares all but the
  // identifier).
  PackedSize = 0;
  for (int i = 1; i <= Count; ++i) {
    ComputeLeadTrail(i, Slot(i)[k + kLeadOffset]);
    PackedSize += PackedEntrySize(i);
  }
}

// A leaf read from its file is held as the packed entries it holds there, checked as
// UnpackEntries checks them: its cache unpacks it when a change or a walk needs slots.
bool TPage::LoadPacked(const uint8_t* area) {
  if (!IsCompressedLeaf() || Count <= 0 || Count * kMinPackedEntrySize > kPageEntryArea) return false;
  const uint8_t* in = area;
  const uint8_t* end = area + kPageEntryArea;
  for (int i = 1; i <= Count; ++i) in = ParsePackedEntry(in, end, i == 1).Next;
  PackedSize = static_cast<int32_t>(in - area);
  entries_.Free();
  entries_.Renew(static_cast<size_t>(PackedSize));
  std::memcpy(entries_.data(), area, static_cast<size_t>(PackedSize));
  heldPacked_ = true;
  return true;
}

bool TPage::AddPackedSlotsBetween(const uint8_t* low, bool lowIncluded, const uint8_t* limit, bool limitIncluded,
                                  const TKeyOrder& order, TRecordsBitmap& members, bool& pastLow) const {
  const int k = Format.KeyLength;
  if (k > kPageEntryArea) RaiseCorrupt();
  uint8_t key[kPageEntryArea];
  const uint8_t* in = entries_.data();
  const uint8_t* end = in + PackedSize;
  // How many leading bytes of the key before decided that it lies below `low` (inside
  // `limit`): a key that shares them lies there too, and its comparison is skipped (the
  // words of a text-index leaf come in runs of entries that differ in their identifiers).
  int belowLow = kIndexPageSize, insideLimit = kIndexPageSize;
  for (int i = 1; i <= Count; ++i) {
    const TPackedEntry entry = ParsePackedEntry(in, end, i == 1);
    RebuildKey(entry, key, key);
    in = entry.Next;
    if (low != nullptr) {
      if (entry.Lead >= belowLow) continue;
      const int c = order.CompareKeysDeciding(key, low, belowLow);
      if (lowIncluded ? c < 0 : c <= 0) continue;
      low = nullptr;
      pastLow = true;
    }
    if (entry.Lead < insideLimit) {
      const int c = order.CompareKeysDeciding(key, limit, insideLimit);
      if (limitIncluded ? c > 0 : c >= 0) return false;
    }
    members.IncludeRecord(GetI32(in - 4));
  }
  return true;
}

void TPage::RequireEntries() const {
  if (Count == 0) RaiseCorrupt();
}

void TPage::RaiseCorrupt() const { RaiseTableError(KORVEL_INDEXCORRUPT, TableName); }

}  // namespace korvel
