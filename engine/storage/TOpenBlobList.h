#pragma once
// TOpenBlobList: the open blobs of a cursor. While a blob is open, the blob field of
// the record buffer holds the negated handle of its entry here (OpenBlobReference),
// a 32-bit number that keeps the record layout the same on every platform. Handles
// start at 1 and are not handed out again while the list lives, so a stale reference
// in some record buffer never names a blob opened later.

#include <cstdint>
#include <deque>
#include <memory>

#include "engine/storage/TBlobBuffer.h"

namespace korvel {

class TOpenBlobList {
 public:
  // Takes the buffer over and returns its handle.
  int32_t Add(std::unique_ptr<TBlobBuffer> buffer);
  // The open blob with this handle, or nullptr.
  TBlobBuffer* Find(int32_t handle) const;
  // Frees the open blob with this handle; nothing when there is none.
  void Remove(int32_t handle);

  // Entries in the order they were opened.
  size_t Count() const { return entries_.size(); }
  int32_t HandleAt(size_t index) const { return entries_[index].handle; }
  TBlobBuffer& At(size_t index) const { return *entries_[index].buffer; }

 private:
  struct Entry {
    int32_t handle;
    std::unique_ptr<TBlobBuffer> buffer;
  };
  int32_t NextHandle();
  std::deque<Entry>::const_iterator Position(int32_t handle) const;

  // Handles are handed out ascending, so the entries lie in handle order and are found
  // by bisection (a record may have many blob fields open); once the numbers have
  // started again at 1 they are looked through one by one until the list is empty.
  // A record's blobs are freed in the order they were opened: a deque takes the
  // oldest entry off without moving the others.
  bool inHandleOrder_ = true;
  std::deque<Entry> entries_;
  int32_t lastHandle_ = 0;
};

}  // namespace korvel
