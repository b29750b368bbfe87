/*
 * Writes bound parameter values into a request in two passes, first all descriptors, then the
 * values with their blobs. Offsets, handles and lengths are checked before the bytes they name are
 * read. An error can leave the request partly written.
 */
#include "engine/sql/RemoteParamBlock.h"

#include <algorithm>

#include "engine/base/EngineErrors.h"
#include "engine/base/FieldTypes.h"
#include "engine/storage/RemoteFrame.h"

namespace korvel {
namespace {

// Lowest byte first: 2C 01 00 00 reads as 300.
uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Length and handle of a blob value after the presence byte.
constexpr size_t kBlobSlotValueSize = 8;

}  // namespace

void RequireParamBytes(std::span<const uint8_t> values, size_t at, size_t count, size_t parameter) {
  // Compares with the bytes left instead of adding, so a huge count cannot wrap round. With 10
  // bytes, at 8 and count 3, 3 > 2 raises.
  if (at > values.size() || count > values.size() - at) {
    RaiseErrorWithContext(KORVEL_OUTOFRANGE, ErrorContext{.field = std::to_string(parameter + 1)});
  }
}

std::string_view BlobParamValue(std::span<const uint8_t> values, size_t at, size_t parameter,
                                const std::vector<std::string>& blobValues) {
  RequireParamBytes(values, at, kBlobSlotValueSize, parameter);
  const uint32_t length = ReadU32(values, at);
  const uint32_t handle = ReadU32(values, at + 4);
  // Handles count from 1: handle 1 is blobValues[0], and 0 names nothing.
  if (handle == 0 || handle > blobValues.size()) RaiseErrorWithContext(KORVEL_INVALIDBLOBHANDLE, ErrorContext{});
  const std::string& bytes = blobValues[handle - 1];
  if (length > bytes.size()) RaiseErrorWithContext(KORVEL_INVALIDBLOBLEN, ErrorContext{});
  // The view points into blobValues and holds only as long as that string is unchanged.
  return std::string_view(bytes).substr(0, length);
}

void WriteRemoteParamBlock(TRemoteFrame& request, uint16_t count, std::span<const TFieldDescriptor> descriptors,
                           std::span<const uint8_t> values, const std::vector<std::string>& blobValues) {
  const uint16_t n = static_cast<uint16_t>(std::min<size_t>(count, descriptors.size()));
  request.WriteNumber<uint16_t>(n);
  for (size_t i = 0; i < n; ++i) {
    uint8_t image[kFieldDescriptorSize];
    descriptors[i].SaveToImage(image);
    request.WriteField(image, sizeof image);
  }
  for (size_t i = 0; i < n; ++i) {
    const TFieldDescriptor& descriptor = descriptors[i];
    const size_t at = descriptor.Offset;
    RequireParamBytes(values, at, size_t{1} + descriptor.PhysicalSize, i);
    request.WriteField(values.data() + at, size_t{1} + descriptor.PhysicalSize);
    if (descriptor.FieldType != edtBlob) continue;
    // For NULL the length and handle are not looked at, but an empty field is still written to
    // keep the layout.
    const std::string_view blob = values[at] != 0 ? BlobParamValue(values, at + 1, i, blobValues) : std::string_view();
    request.WriteField(blob.data(), blob.size());
  }
}

}  // namespace korvel
