/*
 * Encodes and decodes JPEG data in memory through libjpeg. The public functions check their input
 * and own the results, while Encode and Decode hold the libjpeg calls, which must run in a fixed
 * order: error handler, jump target, create, settings, start, rows, finish, destroy. An error
 * inside libjpeg jumps back to the setjmp of the running function, which destroys the libjpeg
 * object and returns false.
 */
#include "platform/documents/JpegFile.h"

#include <csetjmp>
#include <cstdlib>

// jpeglib.h needs FILE declared before it.
#include <cstdio>
#include <jpeglib.h>

namespace platform {
namespace {

// libjpeg reports an error through a callback that must not return: it jumps back to
// the encoder's start, whose frame holds nothing with a destructor.
struct JumpingErrors : jpeg_error_mgr {
  std::jmp_buf start;
};

// The downcast holds because Encode and Decode both point info.err at a JumpingErrors. The value 1
// makes setjmp return nonzero, which selects the failure branch.
[[noreturn]] void JumpBack(j_common_ptr info) { std::longjmp(static_cast<JumpingErrors*>(info->err)->start, 1); }

// The encoded bytes in a buffer from malloc (the caller frees it), false on an error.
bool Encode(const RgbImage& image, int quality, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct info{};
  JumpingErrors errors;
  info.err = jpeg_std_error(&errors);
  errors.error_exit = JumpBack;
  // Set before the first call that can report an error, creation included, since a jump needs a
  // filled jmp_buf.
  if (setjmp(errors.start)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before; the quality comes after,
  // because the defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(image.width) * 3;
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// A warning (libjpeg goes on with made-up data) ends the decoding as an error does.
void WarningEndsDecoding(j_common_ptr info, int level) {
  // libjpeg gives warnings a negative level; trace messages have levels from 0 up and are ignored.
  if (level < 0) JumpBack(info);
}

bool Decode(const std::vector<uint8_t>& bytes, RgbImage& image, JpegFacts& facts) {
  jpeg_decompress_struct info{};
  JumpingErrors errors;
  info.err = jpeg_std_error(&errors);
  errors.error_exit = JumpBack;
  // Replaced after jpeg_std_error, which fills in all the callbacks and would undo it.
  errors.emit_message = WarningEndsDecoding;
  if (setjmp(errors.start)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  facts.components = info.num_components;
  facts.progressive = info.progressive_mode;
  // Set between reading the header, which chooses a default, and starting the decompression, which
  // fixes the conversion. Grey files thus also yield three bytes per pixel.
  info.out_color_space = JCS_RGB;
  const int64_t pixels = static_cast<int64_t>(info.image_width) * info.image_height;
  // Both limits matter: 10000 × 10000 passes per side but exceeds the 67108864 pixels allowed,
  // while 32768 × 2048 is exactly at the limit and accepted. The product is taken in 64 bits so
  // that it cannot overflow before the check.
  if (info.image_width > kMaxJpegSide || info.image_height > kMaxJpegSide || pixels > kMaxJpegPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.pixels.data() + static_cast<size_t>(info.output_scanline) * image.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool DecodeJpeg(const std::vector<uint8_t>& bytes, RgbImage& image, JpegFacts* facts) {
  JpegFacts read;
  image = RgbImage{};
  if (bytes.empty() || !Decode(bytes, image, read)) {
    // Decoding may have failed after some rows were written, so the partial image is dropped;
    // `facts` is left untouched on failure.
    image = RgbImage{};
    return false;
  }
  if (facts != nullptr) *facts = read;
  return true;
}

std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality) {
  // Encode reads the rows by pointer without further checks, so the pixel count must match
  // exactly: 2 × 2 pixels need 12 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3)
    return {};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> encoded;
  if (Encode(image, quality, &buffer, &size) && buffer) encoded.assign(buffer, buffer + size);
  std::free(buffer);
  return encoded;
}

}  // namespace platform
