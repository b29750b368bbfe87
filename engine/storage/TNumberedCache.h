#pragma once
// TNumberedCache: the cache of numbered buffers that the data, index and blob files
// keep (records by slot, pages and blocks by number). It owns its objects by number,
// chains them from the most to the least recently used, and remembers which objects
// were touched (added or used) since the last flush.
//
// Finding, adding, using and removing an object cost the same whatever the cache
// holds; the search for a victim walks from the least recent end past dirty and
// pinned objects only, and a flush looks at the touched objects only.
//
// The search for a victim remembers how far from the least recent end every object
// it passed was dirty and unpinned (the dirty run), and starts the next search after
// it. Such an object becomes clean only when someone holding it cleans it, and
// holding it takes one of: using or touching it (it leaves the run for the front of
// the chain), a flush (CollectDirty, which forgets the run) or KeepTouched (which
// ends the run before the object, when the run holds it). So a cache whose objects
// are all dirty, as in a transaction, finds that it has no victim by looking at the
// objects added since the last search only.
//
// A reader that only copies an object out (UseToCopy) does not move it: it marks it
// copied, and the search for a victim gives a copied clean, unpinned object a second
// chance instead, moving it to the front of the chain as a use would have done then.
// So a walk that copies many cached objects pays no relinking per object, and an
// object that was copied since it reached its place is still never the victim.
//
// Flushing looks at the touched objects alone. An object becomes dirty or pinned only
// while someone holds it after fetching it through the cache, and every fetch touches
// it; an object that was clean and unpinned when a flush last looked at it, and has
// not been touched since, is still clean. So a flush keeps pinned and dirty objects in
// the touched list (a failed write leaves its objects dirty, and they are found again)
// and lets the clean unpinned ones go.
//
// Traits tell the cache about its objects:
//   static int32_t Number(const T&);  the object's number; fixed while it is cached
//   static bool Dirty(const T&);
//   static bool Pinned(const T&);
// `Owned` is how the cache owns an object: a unique pointer, whose deleter ends the
// object's life when the cache hands it back and nobody keeps it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/storage/TNumberPositions.h"

namespace korvel {

template <typename T, typename Traits, typename Owned = std::unique_ptr<T>>
class TNumberedCache {
 public:
  TNumberedCache() = default;
  ~TNumberedCache() {
    for (Entry& entry : entries_) Owned dropped(entry.object);
  }
  TNumberedCache(const TNumberedCache&) = delete;
  TNumberedCache& operator=(const TNumberedCache&) = delete;

  size_t Count() const { return positions_.Count(); }
  // What the cache spends on each object it holds beside the object itself: its entry,
  // its share of a row of positions and its place in the touched list.
  static constexpr size_t kEntryBytes = 48;

  // Exchanges everything two caches hold: for caches that follow the things they
  // cache for when these change places.
  void Swap(TNumberedCache& other) {
    std::swap(entries_, other.entries_);
    std::swap(positions_, other.positions_);
    std::swap(freeEntry_, other.freeEntry_);
    std::swap(newest_, other.newest_);
    std::swap(oldest_, other.oldest_);
    std::swap(touched_, other.touched_);
    std::swap(capacity_, other.capacity_);
    std::swap(dirtyRunEnd_, other.dirtyRunEnd_);
  }
  // Uses are numbered by a clock of the cache's own, or by one that several caches share
  // so that their objects' ages compare.
  void ShareClock(uint64_t* clock) { clock_ = clock; }
  // When the least recently used object was last used (copies aside); none cached: the
  // largest value.
  uint64_t OldestUse() const {
    return oldest_ == kNone ? std::numeric_limits<uint64_t>::max() : entries_[oldest_].usedAt;
  }

  // The number of objects the cache may hold before its owner takes one over.
  size_t Capacity() const { return capacity_; }
  void SetCapacity(size_t capacity) { capacity_ = capacity; }
  bool Full() const { return Count() >= capacity_; }

  // When a cached object last became the most recent one (copies aside).
  uint64_t UsedAt(const T* object) const {
    const uint32_t at = PositionOf(object);
    return at == kNone ? 0 : entries_[at].usedAt;
  }

  // The cached object numbered `number`, or nullptr; its place in the chain stays.
  T* Find(int32_t number) const {
    uint32_t at = positions_.Find(number);
    return at == kNone ? nullptr : entries_[at].object;
  }

  // Asks the memory for the entry of the object numbered `number`, when cached, ahead
  // of a Find of it: the entry holds where the object lies.
  void AskForEntry(int32_t number) const {
    const uint32_t at = positions_.Find(number);
    if (at != kNone) __builtin_prefetch(&entries_[at]);
  }

  // The cached object numbered `number` made the most recently used one, and
  // touched; nullptr when the number is not cached.
  T* Use(int32_t number) {
    uint32_t at = positions_.Find(number);
    if (at == kNone) return nullptr;
    MoveToFront(at);
    MarkTouched(at);
    return entries_[at].object;
  }

  // The cached object numbered `number` marked copied, not touched: for a caller that
  // only copies it and so cannot make it dirty or pin it. It keeps its place in the
  // chain until a search for a victim reaches it. nullptr when the number is not cached.
  T* UseToCopy(int32_t number) {
    uint32_t at = positions_.Find(number);
    if (at == kNone) return nullptr;
    entries_[at].copied = true;
    return entries_[at].object;
  }

  // Makes a cached object the most recently used one, and touched.
  void Touch(T* object) {
    uint32_t at = PositionOf(object);
    if (at == kNone) return;
    MoveToFront(at);
    MarkTouched(at);
  }

  // Marks a cached object touched without changing its place in the chain: for an
  // object pinned by a path that does not use it otherwise.
  void KeepTouched(T* object) {
    uint32_t at = PositionOf(object);
    if (at == kNone) return;
    MarkTouched(at);
    // Its holder may clean it where it stands: a dirty run that holds it ends before it.
    // The chain runs in the order of uses, so an object used after the run's end lies
    // beyond the run (as one just read in does).
    if (dirtyRunEnd_ != kNone && entries_[at].usedAt <= entries_[dirtyRunEnd_].usedAt) dirtyRunEnd_ = entries_[at].older;
  }

  // Takes the object in as the most recently used one, touched unless `touched` is
  // false, which only an object that is clean and unpinned may be: a flush has nothing
  // to look for in it until someone uses it. A number that is already cached keeps its
  // object: the new one is destroyed and the result is nullptr (only a damaged file's
  // counters can lead there).
  T* Insert(Owned object, bool touched = true) {
    uint32_t at = TakeFreeEntry();
    if (!positions_.Add(Traits::Number(*object), at)) {
      GiveBackEntry(at);
      return nullptr;
    }
    entries_[at].object = object.release();
    LinkFront(at);
    if (touched) MarkTouched(at);
    return entries_[at].object;
  }

  // Takes the object out of the cache (chain and touched list included) and hands it
  // back; nullptr when it is not this cache's object.
  Owned Remove(T* object) {
    uint32_t at = PositionOf(object);
    if (at == kNone) return nullptr;
    Unlink(at);
    Untouch(at);
    positions_.Erase(Traits::Number(*object));
    Owned owned(entries_[at].object);
    GiveBackEntry(at);
    return owned;
  }

  // The least recently used object that is neither dirty nor pinned, or nullptr. The
  // copied ones passed on the way move to the front.
  T* LeastRecentlyUsedClean() {
    bool inRun = true;
    uint32_t next = kNone;
    for (uint32_t at = dirtyRunEnd_ == kNone ? oldest_ : entries_[dirtyRunEnd_].newer; at != kNone; at = next) {
      next = entries_[at].newer;
      const T& object = *entries_[at].object;
      const bool pinned = Traits::Pinned(object);
      if (!Traits::Dirty(object)) {
        if (!pinned && !entries_[at].copied) return entries_[at].object;
        if (!pinned) {
          // Its second chance: it stands where its copy would have put it, after every
          // other object this walk reaches. A walk of copied objects only ends at the
          // first of them, which is the least recently moved one now.
          MoveToFront(at);
          if (next == kNone) next = at;
          continue;
        }
        inRun = false;
      } else if (pinned) {
        inRun = false;
      } else if (inRun) {
        dirtyRunEnd_ = at;
      }
    }
    return nullptr;
  }

  // Up to `count` objects that are dirty and unpinned, least recently used first: what
  // a transaction's cache, whose changes may not reach the file yet, moves elsewhere.
  std::vector<T*> OldestDirty(size_t count) const {
    std::vector<T*> objects;
    for (uint32_t at = oldest_; at != kNone && objects.size() < count; at = entries_[at].newer) {
      T* object = entries_[at].object;
      if (Traits::Dirty(*object) && !Traits::Pinned(*object)) objects.push_back(object);
    }
    return objects;
  }

  // The cached objects, most recently used first (copies aside).
  std::vector<T*> ByRecency() const {
    std::vector<T*> objects;
    objects.reserve(Count());
    for (uint32_t at = newest_; at != kNone; at = entries_[at].older) objects.push_back(entries_[at].object);
    return objects;
  }

  // The cached objects in number order.
  std::vector<T*> InNumberOrder() const {
    std::vector<T*> objects = ByRecency();
    SortByNumber(objects);
    return objects;
  }

  // Hands every object back, most recently used first, and leaves the cache empty.
  std::vector<Owned> TakeAll() {
    std::vector<Owned> all;
    all.reserve(Count());
    for (uint32_t at = newest_; at != kNone; at = entries_[at].older) all.push_back(Owned(entries_[at].object));
    entries_.clear();
    ForgetEntries();
    return all;
  }

  // Hands every object to `take`, in the order their entries lie in memory, and leaves
  // the cache empty: for an owner that lets them all go, to whom the order of use means
  // nothing. Objects cached in turn lie in turn (entries and, for the records, their
  // slab), so the walk goes forward through memory, asking ahead for the objects it is
  // about to reach, where following the chain of uses jumped from object to object:
  // emptying a cache of many thousands of records cost a cache miss or two each.
  // Should `take` throw, the objects not handed over yet are let go as the cache's own.
  template <typename Take>
  void TakeAllInPlace(Take take) {
    constexpr size_t kAhead = 8;
    std::vector<Entry> entries = std::exchange(entries_, {});
    ForgetEntries();
    size_t at = 0;
    try {
      for (; at < entries.size(); ++at) {
        if (at + kAhead < entries.size() && entries[at + kAhead].object != nullptr) {
          __builtin_prefetch(entries[at + kAhead].object);
        }
        if (T* object = std::exchange(entries[at].object, nullptr)) take(Owned(object));
      }
    } catch (...) {
      for (; at < entries.size(); ++at) Owned dropped(entries[at].object);
      throw;
    }
  }

  // Appends the touched objects that are dirty, unpinned and `writable` to `dirty`, in
  // no particular order. Touched objects found clean and unpinned leave the list.
  template <typename Writable>
  void CollectDirty(std::vector<T*>& dirty, Writable writable) {
    dirtyRunEnd_ = kNone;  // the objects handed out are about to be written
    size_t i = 0;
    while (i < touched_.size()) {
      const uint32_t at = touched_[i];
      T* object = entries_[at].object;
      if (Traits::Pinned(*object)) {
        ++i;
      } else if (!Traits::Dirty(*object)) {
        Untouch(at);  // the last touched entry takes place i
      } else {
        if (writable(*object)) dirty.push_back(object);
        ++i;
      }
    }
  }

  size_t TouchedCount() const { return touched_.size(); }

  // Objects touched in the order of their numbers, as appended blocks and records are,
  // are found in order by one look.
  static void SortByNumber(std::span<T*> objects) {
    const auto byNumber = [](const T* a, const T* b) { return Traits::Number(*a) < Traits::Number(*b); };
    if (!std::is_sorted(objects.begin(), objects.end(), byNumber)) std::sort(objects.begin(), objects.end(), byNumber);
  }

  // The most objects of `objectBytes` bytes that one write may carry: a run ends at
  // 1 MiB (at least one object). Longer writes save no calls worth counting, while the
  // buffer a run is gathered in, which the file keeps for its next flush, would grow to
  // the size of a whole transaction's appends.
  static size_t LongestRun(int64_t objectBytes) {
    constexpr int64_t kMaxRunBytes = int64_t{1} << 20;
    return static_cast<size_t>(std::max<int64_t>(kMaxRunBytes / std::max<int64_t>(objectBytes, 1), 1));
  }

  // Sorts the objects by number and hands them to `writeRun` in runs of consecutive
  // numbers, ascending, each run at most `longest` objects long. A run that fails
  // (throws) ends the writing; the runs after it are not tried.
  template <typename WriteRun>
  static void WriteInRuns(std::vector<T*>& objects, WriteRun writeRun,
                          size_t longest = std::numeric_limits<size_t>::max()) {
    SortByNumber(objects);
    size_t start = 0;
    while (start < objects.size()) {
      size_t end = start + 1;
      while (end < objects.size() && end - start < longest &&
             Traits::Number(*objects[end]) == Traits::Number(*objects[end - 1]) + 1) {
        ++end;
      }
      writeRun(std::span<T* const>(objects.data() + start, end - start));
      start = end;
    }
  }

 private:
  // What points into the entries, for a cache whose entries went.
  void ForgetEntries() {
    freeEntry_ = newest_ = oldest_ = dirtyRunEnd_ = kNone;
    positions_.Clear();
    touched_.clear();
  }

  static constexpr uint32_t kNone = TNumberPositions::kNone;

  // Entries live in one array and name each other by position, so that growing the
  // array moves nothing that is pointed at. A free entry heads the free list through
  // `newer`. An entry is plain data, so that growing the array is one copy of bytes:
  // the cache owns its objects through their pointers, handing each back as an `Owned`
  // when it leaves (and ending the life of those it holds when it ends).
  struct Entry {
    T* object = nullptr;
    uint32_t newer = kNone;
    uint32_t older = kNone;
    uint32_t touchedAt = kNone;  // place in touched_
    uint64_t usedAt = 0;         // the clock when it last became the most recent
    bool copied = false;         // copied out since it became the most recent
  };

  uint32_t PositionOf(const T* object) const {
    if (object == nullptr) return kNone;
    uint32_t at = positions_.Find(Traits::Number(*object));
    return at != kNone && entries_[at].object == object ? at : kNone;
  }

  uint32_t TakeFreeEntry() {
    if (freeEntry_ == kNone) {
      entries_.emplace_back();
      return static_cast<uint32_t>(entries_.size() - 1);
    }
    uint32_t at = freeEntry_;
    freeEntry_ = entries_[at].newer;
    entries_[at].newer = kNone;
    return at;
  }

  void GiveBackEntry(uint32_t at) {
    entries_[at] = Entry{};
    entries_[at].newer = freeEntry_;
    freeEntry_ = at;
  }

  void LinkFront(uint32_t at) {
    Entry& entry = entries_[at];
    entry.usedAt = ++(clock_ != nullptr ? *clock_ : ownClock_);
    entry.copied = false;
    entry.older = newest_;
    entry.newer = kNone;
    if (newest_ != kNone) entries_[newest_].newer = at;
    newest_ = at;
    if (oldest_ == kNone) oldest_ = at;
  }

  void Unlink(uint32_t at) {
    Entry& entry = entries_[at];
    // The rest of the dirty run stays one run from the least recent end.
    if (dirtyRunEnd_ == at) dirtyRunEnd_ = entry.older;
    if (entry.newer != kNone) entries_[entry.newer].older = entry.older;
    else newest_ = entry.older;
    if (entry.older != kNone) entries_[entry.older].newer = entry.newer;
    else oldest_ = entry.newer;
    entry.newer = entry.older = kNone;
  }

  // Also for the most recent entry: a holder leaves the dirty run through Unlink.
  void MoveToFront(uint32_t at) {
    Unlink(at);
    LinkFront(at);
  }

  void MarkTouched(uint32_t at) {
    if (entries_[at].touchedAt != kNone) return;
    entries_[at].touchedAt = static_cast<uint32_t>(touched_.size());
    touched_.push_back(at);
  }

  // Takes the entry out of the touched list; the last entry of the list fills its place.
  void Untouch(uint32_t at) {
    const uint32_t place = entries_[at].touchedAt;
    if (place == kNone) return;
    const uint32_t last = touched_.back();
    touched_[place] = last;
    entries_[last].touchedAt = place;
    touched_.pop_back();
    entries_[at].touchedAt = kNone;
  }

  static_assert(sizeof(Entry) + sizeof(uint32_t) * 2 <= kEntryBytes);

  std::vector<Entry> entries_;
  TNumberPositions positions_;
  uint32_t freeEntry_ = kNone;
  uint32_t newest_ = kNone;
  uint32_t oldest_ = kNone;
  std::vector<uint32_t> touched_;  // entry positions
  size_t capacity_ = 0;
  uint64_t ownClock_ = 0;
  uint64_t* clock_ = nullptr;
  // The newest entry of the run, from the least recent end, of entries that were dirty
  // and unpinned when a search for a victim passed them; kNone when there is none.
  mutable uint32_t dirtyRunEnd_ = kNone;
};

}  // namespace korvel
