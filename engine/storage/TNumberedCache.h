#pragma once
// TNumberedCache: the cache of numbered buffers that the data, index and blob files
// keep (records by slot, pages and blocks by number). It owns its objects by number,
// chains them from the most to the least recently used, and remembers which objects
// were touched (added or used) since the last flush.
//
// Every operation costs the same whatever the cache holds, except the search for a
// victim, which walks from the least recent end past dirty and pinned objects only.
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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace korvel {

template <typename T, typename Traits>
class TNumberedCache {
 public:
  TNumberedCache() = default;
  TNumberedCache(const TNumberedCache&) = delete;
  TNumberedCache& operator=(const TNumberedCache&) = delete;

  size_t Count() const { return entries_.size(); }
  // The number of objects the cache may hold before its owner takes one over.
  size_t Capacity() const { return capacity_; }
  void SetCapacity(size_t capacity) { capacity_ = capacity; }
  bool Full() const { return entries_.size() >= capacity_; }

  // The cached object numbered `number`, or nullptr; its place in the chain stays.
  T* Find(int32_t number) const {
    auto it = entries_.find(number);
    return it == entries_.end() ? nullptr : it->second.object.get();
  }

  // Makes a cached object the most recently used one, and touched.
  void Touch(T* object) {
    if (Entry* entry = EntryOf(object)) {
      MoveToFront(*entry);
      MarkTouched(*entry);
    }
  }

  // Marks a cached object touched without changing its place in the chain: for an
  // object pinned by a path that does not use it otherwise.
  void KeepTouched(T* object) {
    if (Entry* entry = EntryOf(object)) MarkTouched(*entry);
  }

  // Takes the object in as the most recently used one, touched. A number that is
  // already cached keeps its object: the new one is destroyed and the result is
  // nullptr (only a damaged file's counters can lead there).
  T* Insert(std::unique_ptr<T> object) {
    auto [it, inserted] = entries_.try_emplace(Traits::Number(*object));
    if (!inserted) return nullptr;
    Entry& entry = it->second;
    entry.object = std::move(object);
    LinkFront(entry);
    MarkTouched(entry);
    return entry.object.get();
  }

  // Takes the object out of the cache (chain and touched list included) and hands it
  // back; nullptr when it is not this cache's object.
  std::unique_ptr<T> Remove(T* object) {
    auto it = object == nullptr ? entries_.end() : entries_.find(Traits::Number(*object));
    if (it == entries_.end() || it->second.object.get() != object) return nullptr;
    Entry& entry = it->second;
    Unlink(entry);
    Untouch(entry);
    std::unique_ptr<T> owned = std::move(entry.object);
    entries_.erase(it);
    return owned;
  }

  // The least recently used object that is neither dirty nor pinned, or nullptr.
  T* LeastRecentlyUsedClean() const {
    for (Entry* entry = oldest_; entry != nullptr; entry = entry->newer) {
      const T& object = *entry->object;
      if (!Traits::Dirty(object) && !Traits::Pinned(object)) return entry->object.get();
    }
    return nullptr;
  }

  // The cached objects, most recently used first.
  std::vector<T*> ByRecency() const {
    std::vector<T*> objects;
    objects.reserve(entries_.size());
    for (Entry* entry = newest_; entry != nullptr; entry = entry->older) objects.push_back(entry->object.get());
    return objects;
  }

  // The cached objects in number order.
  std::vector<T*> InNumberOrder() const {
    std::vector<T*> objects = ByRecency();
    SortByNumber(objects);
    return objects;
  }

  // Hands every object back, most recently used first, and leaves the cache empty.
  std::vector<std::unique_ptr<T>> TakeAll() {
    std::vector<std::unique_ptr<T>> all;
    all.reserve(entries_.size());
    for (Entry* entry = newest_; entry != nullptr; entry = entry->older) all.push_back(std::move(entry->object));
    entries_.clear();
    touched_.clear();
    newest_ = oldest_ = nullptr;
    return all;
  }

  // Appends the touched objects that are dirty, unpinned and `writable` to `dirty`, in
  // no particular order. Touched objects found clean and unpinned leave the list.
  template <typename Writable>
  void CollectDirty(std::vector<T*>& dirty, Writable writable) {
    size_t i = 0;
    while (i < touched_.size()) {
      Entry& entry = *touched_[i];
      const T& object = *entry.object;
      if (Traits::Pinned(object)) {
        ++i;
      } else if (!Traits::Dirty(object)) {
        Untouch(entry);  // the last touched entry takes place i
      } else {
        if (writable(object)) dirty.push_back(entry.object.get());
        ++i;
      }
    }
  }

  size_t TouchedCount() const { return touched_.size(); }

  static void SortByNumber(std::span<T*> objects) {
    std::sort(objects.begin(), objects.end(),
              [](const T* a, const T* b) { return Traits::Number(*a) < Traits::Number(*b); });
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
  static constexpr size_t kNotTouched = std::numeric_limits<size_t>::max();

  struct Entry {
    std::unique_ptr<T> object;
    Entry* newer = nullptr;
    Entry* older = nullptr;
    size_t touchedAt = kNotTouched;  // place in touched_
  };

  Entry* EntryOf(const T* object) {
    if (object == nullptr) return nullptr;
    auto it = entries_.find(Traits::Number(*object));
    return it != entries_.end() && it->second.object.get() == object ? &it->second : nullptr;
  }

  void LinkFront(Entry& entry) {
    entry.older = newest_;
    entry.newer = nullptr;
    if (newest_ != nullptr) newest_->newer = &entry;
    newest_ = &entry;
    if (oldest_ == nullptr) oldest_ = &entry;
  }

  void Unlink(Entry& entry) {
    if (entry.newer != nullptr) entry.newer->older = entry.older;
    else newest_ = entry.older;
    if (entry.older != nullptr) entry.older->newer = entry.newer;
    else oldest_ = entry.newer;
    entry.newer = entry.older = nullptr;
  }

  void MoveToFront(Entry& entry) {
    if (newest_ == &entry) return;
    Unlink(entry);
    LinkFront(entry);
  }

  void MarkTouched(Entry& entry) {
    if (entry.touchedAt != kNotTouched) return;
    entry.touchedAt = touched_.size();
    touched_.push_back(&entry);
  }

  // Takes the entry out of the touched list; the last entry of the list fills its place.
  void Untouch(Entry& entry) {
    if (entry.touchedAt == kNotTouched) return;
    Entry* last = touched_.back();
    touched_[entry.touchedAt] = last;
    last->touchedAt = entry.touchedAt;
    touched_.pop_back();
    entry.touchedAt = kNotTouched;
  }

  // Nodes keep their addresses while the map grows, so the chain and the touched list
  // point at them directly.
  std::unordered_map<int32_t, Entry> entries_;
  Entry* newest_ = nullptr;
  Entry* oldest_ = nullptr;
  std::vector<Entry*> touched_;
  size_t capacity_ = 0;
};

}  // namespace korvel
