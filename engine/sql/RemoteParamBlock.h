#pragma once
// The parameter block of a remote statement's requests: the values a statement binds
// to its "?" parameters, as the engine server reads them.
//
//   u16                 parameter count n
//   n x 768 bytes       field descriptors (type, subtype, size, scale, offset)
//   per parameter       one field of size + 1 bytes from the value buffer at the
//                       descriptor's offset: the presence byte (1 when a value
//                       follows) and the value;
//                       a blob's field holds the presence byte, the u32 length and
//                       the u32 handle of the statement's blob value, and a second
//                       field follows with the blob's bytes (empty for NULL).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/base/TFieldDescriptor.h"

namespace korvel {

class TRemoteFrame;

// Writes the block's fields for the first `count` descriptors (at most as many as
// given). A value that would lie outside `values` raises the out-of-range error naming the parameter's
// number; a blob handle the statement does not keep, or a length beyond its value,
// raises the blob handle or blob length error.
void WriteRemoteParamBlock(TRemoteFrame& request, uint16_t count, std::span<const TFieldDescriptor> descriptors,
                           std::span<const uint8_t> values, const std::vector<std::string>& blobValues);

// The bytes of a parameter's value lie within the buffer; else the out-of-range error with its number.
void RequireParamBytes(std::span<const uint8_t> values, size_t at, size_t count, size_t parameter);

// The blob value a bound blob parameter names by its length and handle.
std::string_view BlobParamValue(std::span<const uint8_t> values, size_t at, size_t parameter,
                                const std::vector<std::string>& blobValues);

}  // namespace korvel
