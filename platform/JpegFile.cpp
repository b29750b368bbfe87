#include "platform/JpegFile.h"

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

[[noreturn]] void JumpBack(j_common_ptr info) { std::longjmp(static_cast<JumpingErrors*>(info->err)->start, 1); }

// The encoded bytes in a buffer from malloc (the caller frees it), false on an error.
bool Encode(const RgbImage& image, int quality, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct info{};
  JumpingErrors errors;
  info.err = jpeg_std_error(&errors);
  errors.error_exit = JumpBack;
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
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(image.width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality) {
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
