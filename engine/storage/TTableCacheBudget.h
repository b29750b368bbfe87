#pragma once
// TTableCacheBudget: the memory that the caches of one open table (its records, index
// pages and blob blocks) may hold together. Each file's cache counts its objects at
// their size in memory (object, bytes and cache entry), not at their size on disk: a
// cached record of a few dozen bytes costs several times that.
//
// The budget is what the session gives the table's caches (the record buffer bytes
// and, with blob fields, the blob buffer bytes; index pages count against the record
// buffer bytes, which their own page limit has always been drawn from), and never less
// than kLeastBytes, so that under a session with small buffers each file's own limit
// binds first.
//
// A file about to take in one more object while the table's caches hold their budget
// takes over one of its own least recently used clean objects instead, as it would if
// its own cache were full; a file never gives up another file's objects, so that no
// object is taken from under a caller that holds it unpinned, as before. A file that
// holds nothing it may give up keeps to its own rules (it grows, flushes or, in a
// transaction, spills).
//
// Where a caller holds no object of the table's other files unpinned (a cursor reading
// a record between two steps of its walk, whose leaf is a copy, or reading a page of
// the index it descends, whose record is a copy), the other files give up their clean
// objects that are older than any of the asking file's, so that a file that went quiet
// (an index walked once, the records an append left) does not keep its share from the
// one in use.
// The files' caches number their uses by the budget's clock, so that ages compare.
//
// The budget is asked on every record fetched, so it reads what it adds up from plain
// figures: each file keeps its cached bytes as they change, and names the session
// setting that is its share, which is read as it stands.

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvel {

// One file's cache as the budget sees it.
class TTableCacheUser {
 public:
  // The bytes the file's cache holds now, each object at its size in memory, reckoned
  // from what it holds.
  virtual size_t CachedBytes() const = 0;
  // When the file's least recently used object was last used, by the budget's clock;
  // the largest value when it has none to give up.
  virtual uint64_t OldestUse() const { return UINT64_MAX; }
  // Gives up its least recently used clean, unpinned object if that was last used
  // before `usedBefore` (nothing is written); false when it holds none such.
  virtual bool GiveUpOldestClean(uint64_t /*usedBefore*/) { return false; }

 protected:
  ~TTableCacheUser() = default;
  // Set by the file whenever what its caches hold, or an object's size, changes.
  size_t countedBytes_ = 0;

 private:
  friend class TTableCacheBudget;
  // The session setting (bytes) the file brings into the budget, while `shareWhile_`,
  // when given, holds; none: it brings nothing.
  const int32_t* shareBytes_ = nullptr;
  const bool* shareWhile_ = nullptr;
};

class TTableCacheBudget {
 public:
  static constexpr size_t kLeastBytes = size_t{256} << 10;
  static constexpr size_t kUsers = 3;  // the data, index and blob file

  TTableCacheBudget() = default;
  TTableCacheBudget(const TTableCacheBudget&) = delete;
  TTableCacheBudget& operator=(const TTableCacheBudget&) = delete;

  // A file's cache counts against the budget from Join until Leave; it brings the
  // session's `shareBytes` (when given) into the budget while `shareWhile` (when
  // given) is true. Both must outlive the file's membership.
  void Join(TTableCacheUser& user, const int32_t* shareBytes = nullptr, const bool* shareWhile = nullptr);
  void Leave(TTableCacheUser& user);

  size_t Limit() const {
    size_t limit = 0;
    for (const TTableCacheUser* user : users_) {
      if (user != nullptr && user->shareBytes_ != nullptr && (user->shareWhile_ == nullptr || *user->shareWhile_) &&
          *user->shareBytes_ > 0) {
        limit += static_cast<size_t>(*user->shareBytes_);
      }
    }
    return limit > kLeastBytes ? limit : kLeastBytes;
  }
  size_t Used() const {
    size_t used = 0;
    for (const TTableCacheUser* user : users_) {
      if (user != nullptr) used += user->countedBytes_;
    }
    return used;
  }
  // What the caches hold, reckoned anew from each file's objects: Used keeps equal to it.
  size_t ReckonedUse() const;
  // The caches hold their budget: one more object should take a clean one's place.
  bool Spent() const { return Used() >= Limit(); }
  // Makes room for `bytes` more of `asking`'s objects from the other files' clean objects
  // older than any of `asking`'s, oldest first. Only for a caller that holds no object
  // of the other files unpinned.
  void TakeFromOthers(const TTableCacheUser& asking, size_t bytes);
  uint64_t* Clock() { return &clock_; }

 private:
  std::array<TTableCacheUser*, kUsers> users_{};
  uint64_t clock_ = 0;
};

}  // namespace korvel
