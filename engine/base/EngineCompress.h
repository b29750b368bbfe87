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
// stream (or any other failure) raises 15002 KORVEL_UNCOMPRESS.
ByteBuffer DecompressBuffer(const uint8_t* data, size_t length);

}  // namespace korvel
