#pragma once
// Little-endian values in record buffers: the stored forms of integers, booleans,
// dates, times and doubles.

#include <bit>
#include <cstdint>
#include <cstring>

namespace platform {

static_assert(std::endian::native == std::endian::little, "stored forms are little-endian");

template <typename T>
T LoadStored(const void* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
void StoreStored(void* bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}

}  // namespace platform
