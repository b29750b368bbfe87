#include "engine/base/EngineCompress.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "engine/base/EngineErrors.h"

namespace korvel {

namespace {

[[noreturn]] void RaiseCodecError(uint16_t code) { RaiseErrorWithContext(code, ErrorContext{}); }

// One level-9 deflate state per thread, reset for each buffer. Its tables take a few
// hundred kilobytes: made and freed for every message (a remote session compresses
// each request), they cost far more than compressing a small message does.
class ThreadDeflater {
 public:
  ~ThreadDeflater() {
    if (ready_) deflateEnd(&stream_);
  }
  z_stream* Reset() {
    const int status = ready_ ? deflateReset(&stream_) : deflateInit(&stream_, 9);
    if (status != Z_OK) RaiseCodecError(KORVEL_COMPRESS);
    ready_ = true;
    return &stream_;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

ByteBuffer CompressBuffer(const uint8_t* data, size_t length) {
  if (length > std::numeric_limits<uInt>::max() / 2) RaiseCodecError(KORVEL_COMPRESS);
  thread_local ThreadDeflater deflater;
  z_stream* stream = deflater.Reset();
  ByteBuffer result(deflateBound(stream, static_cast<uLong>(length)));
  stream->next_in = const_cast<Bytef*>(data);
  stream->avail_in = static_cast<uInt>(length);
  stream->next_out = result.data();
  stream->avail_out = static_cast<uInt>(result.size());
  // The output has room for the whole stream: one call finishes it.
  if (deflate(stream, Z_FINISH) != Z_STREAM_END) RaiseCodecError(KORVEL_COMPRESS);
  result.resize(stream->total_out);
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
