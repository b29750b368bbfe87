#pragma once
// TOpenBlobList: the open blobs of a cursor. While a blob is open, the blob field of
// the record buffer holds the negated handle of its entry here (OpenBlobReference),
// a 32-bit number that keeps the record layout the same on every platform. Handles
// start at 1 and are not handed out again while the list lives, so a stale reference
// in some record buffer never names a blob opened later.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/TBlobBuffer.h"

namespace korvel {

class TOpenBlobList {
 public:
  // Takes the buffer over and returns its handle.
  int32_t Add(std::unique_ptr<TBlobBuffer> buffer);
  // The open blob with this handle, or nullptr.
  TBlobBuffer* Find(int32_t handle) const;
  // Frees the open blob with this handle; nothing when there is none. Its buffer is
  // emptied (TBlobBuffer::Reset) and kept as a spare (up to kMaxSpares of them).
  void Remove(int32_t handle);
  // A buffer freed before, ready for another blob, or
  // nullptr: a cursor that opens the blobs of record after record reuses the buffers
  // of the last one instead of allocating them and their bytes again. A spare serves
  // the blob cursor it was made for: one list belongs to one cursor.
  std::unique_ptr<TBlobBuffer> TakeSpare();

  // Entries in the order they were opened.
  size_t Count() const { return entries_.size() - first_; }
  int32_t HandleAt(size_t index) const { return entries_[first_ + index].handle; }
  TBlobBuffer& At(size_t index) const { return *entries_[first_ + index].buffer; }

  // As many as a cursor may have open at once.
  static constexpr size_t kMaxSpares = 128;

 private:
  struct Entry {
    int32_t handle;
    std::unique_ptr<TBlobBuffer> buffer;
  };
  int32_t NextHandle();
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // Where the entry of the handle lies among the open ones, or kNone.
  size_t IndexOf(int32_t handle) const;

  // Handles are handed out ascending, so the entries lie in handle order: the entry of
  // a handle lies no further from the first than their handles differ, and exactly
  // there while nothing between them was removed (a record's blobs, opened one after
  // another); otherwise it is found by bisection below that place. Once the numbers
  // have started again at 1 they are looked through one by one until the list is
  // empty. A record's blobs are freed in the order they were opened: the oldest entry
  // leaves by moving `first_` past it, without moving the others; the entries before
  // `first_` are dropped when the list empties or they are the larger part.
  bool inHandleOrder_ = true;
  std::vector<Entry> entries_;
  size_t first_ = 0;
  int32_t lastHandle_ = 0;
  std::vector<std::unique_ptr<TBlobBuffer>> spares_;
};

}  // namespace korvel
