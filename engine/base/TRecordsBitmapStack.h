#pragma once
// TRecordsBitmapStack: the process-wide pool of record bitmaps. Filters, cursors and
// tables make and drop bitmaps often; the pool keeps up to 64 released ones, with
// their buffers, for the next owner. One instance exists per process, made when the
// engine starts and freed (with every pooled bitmap) when it ends.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/TRecordsBitmap.h"

namespace korvel {

class TRecordsBitmapStack {
 public:
  static constexpr size_t kCapacity = 64;

  TRecordsBitmapStack();
  TRecordsBitmapStack(const TRecordsBitmapStack&) = delete;
  TRecordsBitmapStack& operator=(const TRecordsBitmapStack&) = delete;

  // The last pooled bitmap with all its bits cleared (its buffer size and record
  // count kept), or a new empty one when the pool holds none.
  std::unique_ptr<TRecordsBitmap> Acquire();
  // Pools the bitmap, or frees it when the pool already holds 64; the variable
  // becomes empty. An empty variable is ignored.
  void Release(std::unique_ptr<TRecordsBitmap>& bitmap);
  // Bitmaps waiting in the pool.
  size_t Count() const;

 private:
  // Taken only in a process that runs threads (PoolLock.h).
  mutable std::recursive_mutex lock_;
  std::vector<std::unique_ptr<TRecordsBitmap>> free_;
};

// Make and free the process's pool; the engine start and finish call them.
// A second make keeps the pool there is.
void CreateRecordsBitmapStack();
void FreeRecordsBitmapStack();

// Through the process's pool. While no pool exists a bitmap is simply made and freed.
// A bitmap taken from the pool is sized by its new owner with SetRecordCount.
std::unique_ptr<TRecordsBitmap> AcquireRecordsBitmap();
void ReleaseRecordsBitmap(std::unique_ptr<TRecordsBitmap>& bitmap);

}  // namespace korvel
