#pragma once
// Compression front ends: one complete zlib stream, deflated at level 9.

#include <cstddef>
#include <cstdint>

#include "engine/base/ResizeBuffer.h"

namespace korvel {

// The data deflated into one complete zlib stream; any failure raises 15001
// KORVEL_COMPRESS.
ByteBuffer CompressBuffer(const uint8_t* data, size_t length);
// The data of one complete zlib stream inflated; a damaged, cut or trailing-garbage
// stream (or any other failure) raises 15002 KORVEL_UNCOMPRESS. So does a stream that
// inflates to more than `maxLength` bytes: data from outside cannot claim any memory.
ByteBuffer DecompressBuffer(const uint8_t* data, size_t length, size_t maxLength = SIZE_MAX);

}  // namespace korvel
