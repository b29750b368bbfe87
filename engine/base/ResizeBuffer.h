#pragma once
// Buffer growth used by every engine class: buffers grow zero-filled in steps of a
// block size and keep their capacity until freed (they never shrink). The vector's
// size is the buffer's capacity.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace korvel {

using ByteBuffer = std::vector<uint8_t>;

// newSize < 1 frees the buffer (capacity 0). Otherwise newSize is rounded up to a
// multiple of blockSize; a buffer already that large is left alone, a smaller one
// grows to the rounded size with the added bytes zero.
template <typename Allocator>
inline void ResizeBuffer(int64_t newSize, int64_t blockSize, std::vector<uint8_t, Allocator>& buffer) {
  if (newSize < 1) {
    std::vector<uint8_t, Allocator>().swap(buffer);
    return;
  }
  if (blockSize < 1) blockSize = 1;
  int64_t rounded = ((newSize + blockSize - 1) / blockSize) * blockSize;
  if (static_cast<int64_t>(buffer.size()) >= rounded) return;
  buffer.resize(static_cast<size_t>(rounded), 0);
}

// Frees a buffer (or list) that a large write grew past what everyday writes need, so
// that a large transaction's commit does not leave megabytes behind in every file and
// journal until the next one; a small one keeps its memory for the next write.
inline constexpr size_t kGivenBackAbove = size_t{64} << 10;

template <typename T, typename Allocator>
inline void GiveBackIfLarge(std::vector<T, Allocator>& buffer) {
  if (buffer.capacity() * sizeof(T) > kGivenBackAbove) std::vector<T, Allocator>().swap(buffer);
}

// The same for a buffer held as its bytes and their count.
inline void GiveBackIfLarge(std::unique_ptr<uint8_t[]>& buffer, size_t& bytes) {
  if (bytes <= kGivenBackAbove) return;
  buffer.reset();
  bytes = 0;
}

}  // namespace korvel
