/*
 * Released bitmaps wait in a last-in, first-out vector behind one lock, and the free functions
 * pass owners to the process's instance, or to plain allocation while there is none.
 */
#include "engine/base/TRecordsBitmapStack.h"

#include "engine/base/PoolLock.h"

namespace korvel {
namespace {
std::unique_ptr<TRecordsBitmapStack> g_recordsBitmapStack;
}  // namespace

// With all 64 slots reserved here, the push in Release never reallocates under the lock.
TRecordsBitmapStack::TRecordsBitmapStack() { free_.reserve(kCapacity); }

std::unique_ptr<TRecordsBitmap> TRecordsBitmapStack::Acquire() {
  const auto guard = LockPool(lock_);
  if (free_.empty()) return std::make_unique<TRecordsBitmap>();
  std::unique_ptr<TRecordsBitmap> bitmap = std::move(free_.back());
  free_.pop_back();
  // Clearing on the way out, not in Release, spares bitmaps that are never taken again the writes.
  bitmap->ClearAll();
  return bitmap;
}

void TRecordsBitmapStack::Release(std::unique_ptr<TRecordsBitmap>& bitmap) {
  if (!bitmap) return;
  const auto guard = LockPool(lock_);
  if (free_.size() >= kCapacity)
    bitmap.reset();
  else
    free_.push_back(std::move(bitmap));
}

size_t TRecordsBitmapStack::Count() const {
  const auto guard = LockPool(lock_);
  return free_.size();
}

void CreateRecordsBitmapStack() {
  if (!g_recordsBitmapStack) g_recordsBitmapStack = std::make_unique<TRecordsBitmapStack>();
}

void FreeRecordsBitmapStack() { g_recordsBitmapStack.reset(); }

std::unique_ptr<TRecordsBitmap> AcquireRecordsBitmap() {
  if (!g_recordsBitmapStack) return std::make_unique<TRecordsBitmap>();
  return g_recordsBitmapStack->Acquire();
}

// A bitmap made before the pool existed may still be released into it.
void ReleaseRecordsBitmap(std::unique_ptr<TRecordsBitmap>& bitmap) {
  if (g_recordsBitmapStack)
    g_recordsBitmapStack->Release(bitmap);
  else
    bitmap.reset();
}

}  // namespace korvel
