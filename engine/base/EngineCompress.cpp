#include "engine/base/EngineCompress.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "engine/base/EngineErrors.h"

namespace korvel {

namespace {

[[noreturn]] void RaiseCodecError(uint16_t code) { RaiseErrorWithContext(code, ErrorContext{}); }

}  // namespace

ByteBuffer CompressBuffer(const uint8_t* data, size_t length) {
  if (length > std::numeric_limits<uLong>::max() / 2) RaiseCodecError(KORVEL_COMPRESS);
  uLongf size = compressBound(static_cast<uLong>(length));
  ByteBuffer result(size);
  if (compress2(result.data(), &size, data, static_cast<uLong>(length), 9) != Z_OK) RaiseCodecError(KORVEL_COMPRESS);
  result.resize(size);
  return result;
}

ByteBuffer DecompressBuffer(const uint8_t* data, size_t length, size_t maxLength) {
  if (length > std::numeric_limits<uInt>::max()) RaiseCodecError(KORVEL_UNCOMPRESS);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) RaiseCodecError(KORVEL_UNCOMPRESS);
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(length);
  ByteBuffer result(std::min<size_t>(length < 64 ? 256 : length * 4, std::max<size_t>(maxLength, 1)));
  int status = Z_OK;
  bool tooLong = false;
  while (status == Z_OK) {
    if (stream.total_out == result.size()) {
      if (result.size() > maxLength) {
        tooLong = true;
        break;
      }
      // One byte past the limit tells a stream of exactly the limit from a longer one.
      result.resize(std::min<size_t>(result.size() * 2, maxLength == SIZE_MAX ? SIZE_MAX : maxLength + 1));
    }
    stream.next_out = result.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(std::min<size_t>(result.size() - stream.total_out,
                                                          std::numeric_limits<uInt>::max()));
    status = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR with input left only means the output was full: grow and go on.
    if (status == Z_BUF_ERROR && stream.avail_out == 0) status = Z_OK;
  }
  const bool complete = !tooLong && status == Z_STREAM_END && stream.avail_in == 0 && stream.total_out <= maxLength;
  result.resize(stream.total_out);
  inflateEnd(&stream);
  if (!complete) RaiseCodecError(KORVEL_UNCOMPRESS);
  return result;
}

}  // namespace korvel
