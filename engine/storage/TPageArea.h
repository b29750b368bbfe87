#pragma once
// TPageArea: the entry area of an index page in memory, taken from the process's page
// area pool (TPageAreaPool.h). It grows zero-filled and copies with memcpy and memset:
// a std::vector over the pool's allocator filled, copied and moved its bytes one at a
// time (the library's block copies serve its own allocator only), which made every
// copy of a page (a walk or a descent copies a leaf at every step) and every growth
// cost a loop per byte.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/storage/TPageAreaPool.h"

namespace korvel {

class TPageArea {
 public:
  TPageArea() = default;
  TPageArea(const TPageArea& other) {
    if (other.size_ == 0) return;
    Take(other.size_);
    std::memcpy(data_, other.data_, size_);
  }
  TPageArea(TPageArea&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  TPageArea& operator=(TPageArea other) noexcept {
    swap(other);
    return *this;
  }
  ~TPageArea() { Free(); }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

  // At least `size` bytes: a smaller area moves into one of exactly `size` bytes, the
  // added ones zero.
  void Grow(size_t size) {
    if (size <= size_) return;
    TPageArea grown;
    grown.Take(size);
    if (size_ > 0) std::memcpy(grown.data_, data_, size_);
    std::memset(grown.data_ + size_, 0, size - size_);
    swap(grown);
  }
  // At least `size` bytes whose contents are not kept: a smaller area is given back and
  // one of exactly `size` bytes taken, not yet set (for a caller that overwrites them).
  void Renew(size_t size) {
    if (size <= size_) return;
    Free();
    Take(size);
  }
  // Keeps the first `size` bytes in an area of just that size.
  void Shrink(size_t size) {
    if (size >= size_) return;
    TPageArea smaller;
    if (size > 0) {
      smaller.Take(size);
      std::memcpy(smaller.data_, data_, size);
    }
    swap(smaller);
  }
  void Free() noexcept {
    if (data_ != nullptr) TPageAreaPool::Shared().Free(data_, size_);
    data_ = nullptr;
    size_ = 0;
  }
  void swap(TPageArea& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

 private:
  // An empty area takes `size` bytes, not yet set.
  void Take(size_t size) {
    data_ = TPageAreaPool::Shared().Allocate(size);
    size_ = size;
  }

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace korvel
